#!/usr/bin/env python3
"""Dense random systems, one thread, side by side with gfan _mixedvolume -j 1.

The systems: seeded draws of n in 5..8, 15..60 points per support and
coordinates in 0..R with R in 3..30 (bench/systems.py random), the first
COUNT that gfan solves (it aborts on many larger ones; those are counted
and skipped, at most 20 COUNT draws). Every program runs REPEAT times per
system, interleaved; the time is whole-process CPU (user + system of the
reaped child, from getrusage), the median.
Brevanto runs with the wall clock pinned (the same lifting in every run).
Prints a markdown table: per system the volumes, gfan's time, each binary's
time and its ratio to gfan (below 1: Brevanto is faster), and the median
ratio per binary. A system that passes TIMEOUT seconds is listed and left
out of the medians.

With --systems "cyclic:11 noon:14 ..." (FAMILY:N of bench/systems.py) it
measures those systems instead of the dense draws.

usage: bench/dense_vs_gfan.py [--count 33] [--seed 2027] [--repeat 3]
           [--timeout 120] [--keep DIR] [--systems LIST] BINARY [BINARY ...]
(BINARY: a brevanto program, e.g. build/tests/brevanto_pinned)
"""
import argparse
import os
import random
import resource
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SYSTEMS = os.path.join(ROOT, "bench", "systems.py")


def draws(count, seed):
    r = random.Random(seed)
    return [(r.randint(5, 8), r.randint(15, 60), r.randint(3, 30),
             r.randint(1, 10**6)) for _ in range(count)]


def cpu_run(argv, cwd, stdin_path, timeout):
    """(exit status, stdout) of one run, or (None, '') past the timeout."""
    stdin = open(stdin_path) if stdin_path else subprocess.DEVNULL
    try:
        proc = subprocess.Popen(argv, cwd=cwd, stdin=stdin,
                                stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL)
        try:
            out, _ = proc.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.communicate()
            return None, ""
        return proc.returncode, out.decode(errors="replace")
    finally:
        if stdin_path:
            stdin.close()


def timed(argv, cwd, stdin_path, timeout):
    """(CPU seconds of the reaped child, stdout), or (None, stdout)."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    code, out = cpu_run(argv, cwd, stdin_path, timeout)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime +
           after.ru_stime - before.ru_stime)
    if code is None or code != 0:
        return None, out
    return cpu, out


def volume_of_brevanto(out):
    for line in out.splitlines():
        if "The mixed volume =" in line:
            return line.split("=")[1].strip().rstrip(".")
    return None


def volume_of_gfan(out):
    lines = [x.strip() for x in out.splitlines() if x.strip()]
    return lines[-1] if lines else None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binaries", nargs="+")
    ap.add_argument("--count", type=int, default=33)
    ap.add_argument("--seed", type=int, default=2027)
    ap.add_argument("--repeat", type=int, default=3)
    ap.add_argument("--timeout", type=float, default=120)
    ap.add_argument("--keep")
    ap.add_argument("--systems")
    a = ap.parse_args()
    bins = [os.path.abspath(b) for b in a.binaries]
    work = a.keep or tempfile.mkdtemp()
    header = ["system", "mixed volume", "gfan -j 1 (s)"]
    for k in range(len(bins)):
        header += ["bin %d (s)" % (k + 1), "bin %d / gfan" % (k + 1)]
    header.append("volumes equal")
    print("| " + " | ".join(header) + " |")
    print("|---" * len(header) + "|")
    ratios = [[] for _ in bins]
    if a.systems:
        chosen = [(fam, int(n)) for fam, n in
                  (x.split(":") for x in a.systems.split())]
    else:
        chosen = [("random-%d-%d-%d-%d" % d, d) for d in
                  draws(20 * a.count, a.seed)]
    measured = 0
    skipped = 0
    for (name, what) in chosen:
        if measured == a.count:
            break
        if a.systems:
            args = [sys.executable, SYSTEMS, name, str(what)]
            name = "%s-%d" % (name, what)
        else:
            n, points, rng, seed = what
            args = [sys.executable, SYSTEMS, "random", str(n), "--points",
                    str(points), "--range", str(rng), "--seed", str(seed)]
        d = os.path.join(work, name)
        os.makedirs(os.path.join(d, "bin"), exist_ok=True)
        with open(os.path.join(d, "bin", "input.num"), "w") as f:
            subprocess.run(args, stdout=f, check=True)
        gfan_in = os.path.join(d, "gfan.txt")
        with open(gfan_in, "w") as f:
            subprocess.run(args + ["--gfan"], stdout=f, check=True)
        times = [[] for _ in range(len(bins) + 1)]
        volumes = [None] * (len(bins) + 1)
        failed = [False] * (len(bins) + 1)
        for _ in range(a.repeat):
            for k in range(len(bins) + 1):
                if failed[k]:
                    continue
                if k == 0:
                    t, out = timed(["gfan", "_mixedvolume", "-j", "1",
                                    "--vectorinput"], d, gfan_in, a.timeout)
                    v = volume_of_gfan(out) if t is not None else None
                else:
                    t, out = timed([bins[k - 1], "--wall=1262304000",
                                    "--elapsed=0"], d, None, a.timeout)
                    v = volume_of_brevanto(out) if t is not None else None
                if t is None or v is None:
                    failed[k] = True
                    if k == 0 and not a.systems:
                        break
                    continue
                times[k].append(t)
                volumes[k] = v
            if failed[0] and not a.systems:
                break
        if failed[0] and not a.systems:
            skipped += 1
            continue
        measured += 1
        med = [statistics.median(x) if x and not failed[k] else None
               for k, x in enumerate(times)]
        row = [name, volumes[1] or "-",
               "%.4f" % med[0] if med[0] is not None else "failed"]
        for k in range(1, len(bins) + 1):
            if med[k] is None:
                row += ["failed", "-"]
                continue
            row.append("%.4f" % med[k])
            if med[0] is not None and med[0] > 0:
                ratio = med[k] / med[0]
                ratios[k - 1].append(ratio)
                row.append("%.2f" % ratio)
            else:
                row.append("-")
        same = (volumes[0] is not None and
                all(v == volumes[0] for v in volumes[1:]))
        row.append("yes" if same else ("gfan failed" if failed[0] else "NO"))
        print("| " + " | ".join(row) + " |", flush=True)
    if not a.systems:
        print("\n%d systems measured; %d draws skipped (gfan failed)" %
              (measured, skipped))
    for k, r in enumerate(ratios):
        if r:
            print("\nbin %d (%s): median ratio %.2f over %d systems "
                  "(min %.2f, max %.2f)" % (k + 1, a.binaries[k],
                                            statistics.median(r), len(r),
                                            min(r), max(r)))


if __name__ == "__main__":
    main()
