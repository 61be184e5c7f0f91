#!/usr/bin/env python3
"""Stress of the floating kernels: inputs whose large coordinates the lattice
reduction cannot take away, run with the pinned binary, one row per family
and magnitude M counting right / wrong volumes and stops by exit status.

Families (random small systems n = 2..5, coordinates 0..4, as in
bench/metamorphic.py):
  own      every support sheared by its OWN random unimodular map (elementary
           shears until its largest coordinate reaches about M), then
           translated: the mixed volume changes, so the expected volume is
           gfan's on the image itself; where gfan gives none (it aborts on
           many of these, from M = 100 on) the homotopy search's, which is
           exact (integer arithmetic, a stop rather than an unchecked
           result), taken twice (two liftings, with and without the
           reduction) and only when both runs agree; every answer of gfan
           and of the two homotopy runs must agree (column `ref!=`).
  two      supports 1..n-1 under one common map, support n under another:
           the expected volume as for `own`.
  common   one shear common to all supports (bench/metamorphic.py's images,
           the volume known from gfan on the small system, times s^n for the
           scaled ones); with --no-reduction the floating
           kernels see the large coordinates.
A family name with the suffix -nr runs with --no-reduction (own-nr, two-nr,
common-nr: the same images as without it); `common` alone is the control
(bench/metamorphic.py's sweep: the reduction takes the coordinates away).
Columns: runs, right, wrong (a printed volume other than the expected one),
s97 (the reference search's second-lifting guard), raw (runs whose first
lifting gives a wrong volume: the wrong ones and the 97 stops whose first
volume is wrong, i.e. the wrong count without the guard), other stops as
status:count, `sig` (killed by a signal or past --timeout), `noref` (images
with no expected volume, not run), `hom` (images whose expected volume is
the homotopy search's alone), `ref!=` (images where the answers of gfan and
the two homotopy runs differ; not run).

usage: bench/stress_kernels.py PINNED_BINARY [--families own,two-nr,...]
       [--engine reference] [--systems K] [--pins P] [--magnitudes ...]
       [--seed S] [--jobs J] [--timeout SEC] [--keep-failures DIR]
"""
import argparse
import collections
import concurrent.futures as cf
import os
import random
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from metamorphic import (random_system, sheared_image,  # noqa: E402
                         write_num)


def gfan_or_none(eqs, timeout):
    text = "{" + ",".join("{" + ",".join("(" + ",".join(map(str, p)) + ")"
                                         for p in e) + "}" for e in eqs) + "}"
    try:
        p = subprocess.run(["gfan", "_mixedvolume", "--vectorinput"],
                           input=text, capture_output=True, text=True,
                           timeout=timeout)
        if p.returncode != 0:
            return None
        return int(p.stdout.strip().split()[-1])
    except (subprocess.TimeoutExpired, ValueError, IndexError):
        return None


def run_pinned(binary, eqs, wall, extra, timeout):
    """(status, volume or None); status -1: a signal or the timeout. On a
    97 stop the volume is the first lifting's, from the diagnostic."""
    with tempfile.TemporaryDirectory() as d:
        os.mkdir(os.path.join(d, "bin"))
        with open(os.path.join(d, "bin", "input.num"), "w") as f:
            f.write(write_num(eqs))
        try:
            p = subprocess.run([binary, f"--wall={wall}", "--elapsed=0",
                                "--cpu=0"] + extra, cwd=d,
                               capture_output=True, text=True, timeout=timeout)
        except subprocess.TimeoutExpired:
            return -1, None
        if p.returncode < 0:
            return -1, None
        # The reference search's volume: "... gives A, the exact search B"
        # or "... two liftings give A and B".
        first = re.search(r" gives? (\d+)", p.stderr)
        if p.returncode == 97 and first:
            return 97, int(first.group(1))
        for line in p.stdout.splitlines():
            if "The mixed volume =" in line:
                return p.returncode, int(
                    line.split("=")[1].strip().rstrip("."))
        return p.returncode, None


def shear_group(r, group, n, target):
    """The supports of `group` (points in Z^n) under one common product of
    random elementary shears, until their largest coordinate reaches about
    target; then each support translated."""
    return sheared_image(r, group, target, n)


def own_sheared_image(r, eqs, target):
    """Each support under its own map (shear_group of one support)."""
    n = len(eqs)
    return [shear_group(r, [e], n, target)[0] for e in eqs]


def two_map_image(r, eqs, target):
    """Supports 1..n-1 under one common map, support n under another."""
    n = len(eqs)
    return (shear_group(r, eqs[:-1], n, target) +
            shear_group(r, eqs[-1:], n, target))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binary")
    ap.add_argument("--families",
                    default="own,own-nr,two,two-nr,common,common-nr")
    ap.add_argument("--engine", default="reference",
                    choices=["reference", "homotopy"])
    ap.add_argument("--systems", type=int, default=60)
    ap.add_argument("--pins", type=int, default=4)
    ap.add_argument("--magnitudes",
                    default="100,300,1000,3000,10000,100000,1000000")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--jobs", type=int, default=6)
    ap.add_argument("--timeout", type=float, default=120)
    ap.add_argument("--keep-failures")
    a = ap.parse_args()
    a.binary = os.path.abspath(a.binary)
    r = random.Random(a.seed)
    base = []
    for k in range(a.systems):
        eqs = random_system(r, 2 + k % 4)
        base.append((eqs, gfan_or_none(eqs, a.timeout)))
    print(f"{'family':>7} {'M':>8} {'runs':>5} {'right':>5} {'wrong':>5} "
          f"{'s97':>4} {'raw':>4} {'sig':>4} {'noref':>5} {'hom':>4} {'ref!=':>5}  "
          "other stops",
          flush=True)
    ex = cf.ThreadPoolExecutor(a.jobs)
    for family in a.families.split(","):
        extra = [f"--engine={a.engine}"]
        shape, _, mode = family.partition("-")
        if shape not in ("own", "two", "common") or mode not in ("", "nr"):
            sys.exit(f"unknown family {family}")
        if mode == "nr":
            extra.append("--no-reduction")
        fr = random.Random(f"{a.seed}-{shape}")  # same images with -nr
        for m in (int(x) for x in a.magnitudes.split(",")):
            images = []
            for k, (eqs, vol) in enumerate(base):
                if shape == "common":
                    img = sheared_image(fr, eqs, m)
                    scale = 1
                    if k % 5 == 4:  # some images also scaled
                        scale = fr.randint(2, 3)
                        img = [[tuple(scale * c for c in p) for p in e]
                               for e in img]
                    images.append((k, img, vol * scale ** len(eqs)))
                elif shape == "own":
                    images.append((k, own_sheared_image(fr, eqs, m), None))
                else:
                    images.append((k, two_map_image(fr, eqs, m), None))
            disagree = 0
            noref = 0
            from_homotopy = 0
            if shape != "common":
                # gfan on every image; the homotopy search (exact) twice,
                # under two liftings, with and without the reduction: where
                # gfan gives none, the two must agree; where it gives one,
                # both must equal it.
                g = list(ex.map(lambda t: gfan_or_none(t[1], a.timeout),
                                images))
                h = [list(ex.map(lambda t: run_pinned(
                    a.binary, t[1], wall, ["--engine=homotopy"] + more,
                    a.timeout), images))
                     for wall, more in ((1262304000, []),
                                        (1262304001, ["--no-reduction"]))]
                filled = []
                for (k, img, _), gv, h1, h2 in zip(images, g, h[0], h[1]):
                    hv = [v for st, v in (h1, h2) if st == 0]
                    known = hv + ([gv] if gv is not None else [])
                    if len(set(known)) > 1:
                        disagree += 1
                        want = None
                    elif gv is not None:
                        want = gv
                    elif len(hv) == 2:
                        want = hv[0]
                        from_homotopy += 1
                    else:
                        want = None
                    if want is None:
                        noref += 1
                        continue
                    filled.append((k, img, want))
                images = filled
            jobs = [(k, img, want, 1000000000 + 7919 * (k * a.pins + q))
                    for k, img, want in images for q in range(a.pins)]
            got = list(ex.map(lambda j: run_pinned(a.binary, j[1], j[3],
                                                   extra, a.timeout), jobs))
            right = wrong = s97 = sig = raw = 0
            other = collections.Counter()
            for (k, img, want, wall), (status, vol) in zip(jobs, got):
                if status == 0 and vol == want:
                    right += 1
                    continue
                if status == 0:
                    wrong += 1
                    kind = f"got{vol}"
                elif status == 97:
                    s97 += 1
                    raw += vol != want
                    kind = "s97"
                elif status == -1:
                    sig += 1
                    kind = "sig"
                else:
                    other[status] += 1
                    kind = f"s{status}"
                if a.keep_failures:
                    os.makedirs(a.keep_failures, exist_ok=True)
                    name = (f"{family}-M{m}-n{len(img)}-sys{k}-w{wall}-"
                            f"want{want}-{kind}.num")
                    with open(os.path.join(a.keep_failures, name), "w") as f:
                        f.write(write_num(img))
            stops = " ".join(f"{s}:{c}" for s, c in sorted(other.items()))
            print(f"{family:>7} {m:>8} {len(jobs):>5} {right:>5} {wrong:>5} "
                  f"{s97:>4} {wrong + raw:>4} {sig:>4} {noref:>5} {from_homotopy:>4} "
                  f"{disagree:>5}  {stops}",
                  flush=True)
    ex.shutdown()


if __name__ == "__main__":
    main()
