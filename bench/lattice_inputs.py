#!/usr/bin/env python3
"""Large-support inputs for the lattice map, written as Brevanto input
(bin/input.num) or as gfan --vectorinput.

usage: lattice_inputs.py box DIM POINTS RANGE [--shift S] [--seed S] [--gfan]
  One support of POINTS random points in [0, RANGE]^DIM (every coordinate
  moved by S) plus DIM-1 unit simplices.
"""
import argparse
import random
import sys


def box(dim, points, span, shift, seed):
    rng = random.Random(seed)
    big = [tuple(rng.randint(0, span) + shift for _ in range(dim))
           for _ in range(points)]
    simplex = [tuple(0 for _ in range(dim))]
    for i in range(dim):
        simplex.append(tuple(1 if a == i else 0 for a in range(dim)))
    return [big] + [list(simplex) for _ in range(dim - 1)]


def write_num(supports, out):
    out.write("%d\n" % len(supports))
    for s in supports:
        out.write("%d\n" % len(s))
    for s in supports:
        for p in s:
            out.write(" ".join(str(x) for x in p) + "\n")


def write_gfan(supports, out):
    out.write("[" + ",\n".join(
        "[" + ",".join("(" + ",".join(str(x) for x in p) + ")" for p in s) + "]"
        for s in supports) + "]\n")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("kind", choices=["box"])
    ap.add_argument("dim", type=int)
    ap.add_argument("points", type=int)
    ap.add_argument("range", type=int)
    ap.add_argument("--shift", type=int, default=0)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--gfan", action="store_true")
    a = ap.parse_args()
    supports = box(a.dim, a.points, a.range, a.shift, a.seed)
    (write_gfan if a.gfan else write_num)(supports, sys.stdout)


if __name__ == "__main__":
    main()
