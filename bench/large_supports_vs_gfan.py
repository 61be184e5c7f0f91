#!/usr/bin/env python3
"""Large supports against gfan, side by side in one run.

Whole-process CPU (getrusage of the reaped child, median of --repeat runs,
interleaved) of `gfan _mixedvolume --vectorinput -j 1`, of `brevanto -q`
(the volume alone) and of the full report (`--seed 1`, which counts the
cells of the vertex-filtered supports), with the ratios brevanto / gfan
(below 1: Brevanto is faster). Equal volumes are checked.

usage: large_supports_vs_gfan.py [--repeat R] [--inputs INPUT ...]
                                 [--no-full] [--no-gfan] [BREVANTO]
  INPUT is box:DIM:POINTS:RANGE[:SHIFT] (bench/lattice_inputs.py).
"""
import argparse
import os
import resource
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEFAULT_INPUTS = ["box:6:30000:1000", "box:6:100000:1000",
                  "box:5:100000:1000", "box:4:300000:1000",
                  "box:3:1000000:100", "box:3:1000000:100:100"]


def timed(argv, stdin_path=None):
    """(CPU seconds of the child, stdout)."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    with open(stdin_path) if stdin_path else open(os.devnull) as stdin:
        out = subprocess.run(argv, stdin=stdin, stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, check=True).stdout
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return (after.ru_utime - before.ru_utime + after.ru_stime -
            before.ru_stime), out.decode()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("brevanto", nargs="?",
                    default=os.path.join(ROOT, "build", "brevanto"))
    ap.add_argument("--repeat", type=int, default=3)
    ap.add_argument("--inputs", nargs="+", default=DEFAULT_INPUTS)
    ap.add_argument("--no-full", action="store_true")
    ap.add_argument("--no-gfan", action="store_true")
    a = ap.parse_args()
    print("| input | volume | gfan -j 1 s | -q s | -q / gfan | full s | "
          "full / gfan |")
    print("|---|---:|---:|---:|---:|---:|---:|")
    with tempfile.TemporaryDirectory() as work:
        for given in a.inputs:
            kind, dim, points, span, *rest = given.split(":")
            shift = rest[0] if rest else "0"
            gen = [sys.executable, os.path.join(ROOT, "bench",
                                                "lattice_inputs.py"),
                   kind, dim, points, span, "--shift", shift]
            num, gfan_in = (os.path.join(work, f) for f in ("in.num",
                                                            "in.gfan"))
            with open(num, "w") as f:
                subprocess.run(gen, stdout=f, check=True)
            with open(gfan_in, "w") as f:
                subprocess.run(gen + ["--gfan"], stdout=f, check=True)
            times = {"gfan": [], "quiet": [], "full": []}
            volumes = {}
            for _ in range(a.repeat):
                t, out = timed([a.brevanto, "-q", "--seed", "1", num])
                times["quiet"].append(t)
                volumes["quiet"] = out.strip()
                if not a.no_full:
                    t, out = timed([a.brevanto, "--seed", "1", num])
                    times["full"].append(t)
                    volumes["full"] = next(
                        line.split(": ")[1] for line in out.splitlines()
                        if line.startswith("mixed volume: "))
                if not a.no_gfan:
                    t, out = timed(["gfan", "_mixedvolume", "--vectorinput",
                                    "-j", "1"], gfan_in)
                    times["gfan"].append(t)
                    volumes["gfan"] = out.strip().splitlines()[-1]
            if len(set(volumes.values())) != 1:
                sys.exit("volumes differ on %s: %s" % (given, volumes))
            med = {k: statistics.median(v) if v else None
                   for k, v in times.items()}

            def cell(k):
                return "-" if med[k] is None else "%.3f" % med[k]

            def ratio(k):
                if med[k] is None or med["gfan"] is None:
                    return "-"
                return "%.2f" % (med[k] / med["gfan"])
            label = "%s %s %s %s%s" % (kind, dim, points, span,
                                       "" if shift == "0" else " +" + shift)
            print("| %s | %s | %s | %s | %s | %s | %s |" % (
                label, volumes["quiet"], cell("gfan"), cell("quiet"),
                ratio("quiet"), cell("full"), ratio("full")), flush=True)


if __name__ == "__main__":
    main()
