#!/usr/bin/env python3
"""Start points per second against the cell enumeration's rate.

usage: PYTHONPATH=build/python bench/start_points.py [--affine] [FAMILY:N ...]

For each system: the CPU seconds of the enumeration alone (mixed_cells),
then of the whole start system (start_system: the same enumeration and
coefficients) with every cell's start solutions formed and dropped one
cell at a time; the start points, their rate, and the ratio of the
solutions' own time to the enumeration's (the issue: at most 2).
Default: cyclic:7..10, katsura:8, katsura:10, noon:8, random:5 (12 points
per support in [0, 4]^5) and simplex:5 (five copies of 10 times the
standard simplex: start points 10^5).

--affine: the same for the roots in C^n: the stable cells alone
(stable_cells) against affine_start_system with every cell's start points
(solutions and affine points) formed.
"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import systems  # noqa: E402

import numpy  # noqa: E402,F401 (loaded before the first timing)

import brevanto  # noqa: E402

def scaled_simplices(n, d=10):
    """n copies of d times the standard simplex: mixed volume d^n."""
    corners = [tuple([0] * n)] + [tuple(d if j == i else 0 for j in range(n))
                                  for i in range(n)]
    return [list(corners) for _ in range(n)]


FAMILIES = {"cyclic": systems.cyclic, "katsura": systems.katsura,
            "noon": systems.noon, "eco": systems.eco,
            "random": lambda n: systems.rand_system(n, 12, 4, 5),
            "simplex": scaled_simplices}


def cpu():
    return time.process_time()


def affine(names):
    print("| system | stable cells | start points | stable cells s | affine"
          " start system s | points s | points/s | points / cells |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|")
    for name in names:
        family, n = name.split(":")
        supports = [list(s) for s in FAMILIES[family](int(n))]
        t0 = cpu()
        cells = brevanto.stable_cells(supports, seed=1)
        t1 = cpu()
        system = brevanto.affine_start_system(supports, seed=1)
        t2 = cpu()
        points = 0
        for cell in system.cells:
            points += len(cell.affine_points)
            assert cell.certified, cell.problem
        t3 = cpu()
        assert points == cells.stable_mixed_volume
        enum, whole, sol = t1 - t0, t3 - t1, t3 - t2
        print(f"| {name} | {len(cells)} | {points} | {enum:.3f} | {whole:.3f}"
              f" | {sol:.3f} | {points / sol:,.0f} | {sol / enum:.2f} |")
        sys.stdout.flush()


def main(argv):
    if argv[:1] == ["--affine"]:
        affine(argv[1:] or ["cyclic:8", "cyclic:9", "katsura:8",
                            "katsura:10", "noon:6", "eco:10", "random:5"])
        return
    names = argv or ["cyclic:7", "cyclic:8", "cyclic:9", "cyclic:10",
                     "katsura:8", "katsura:10", "noon:8", "random:5", "simplex:5"]
    print("| system | cells | start points | enumeration s | start system s"
          " | solutions s | points/s | solutions / enumeration |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|")
    for name in names:
        family, n = name.split(":")
        supports = [list(s) for s in FAMILIES[family](int(n))]
        t0 = cpu()
        cells = brevanto.mixed_cells(supports, seed=1)
        t1 = cpu()
        system = brevanto.start_system(supports, seed=1)
        t2 = cpu()
        points = 0
        worst = 0.0
        for cell in system.cells:
            points += len(cell.solutions)
            worst = max(worst, cell.max_residual)
            assert cell.certified, cell.problem
        t3 = cpu()
        assert points == cells.mixed_volume == system.mixed_volume
        enum, whole, sol = t1 - t0, t3 - t1, t3 - t2
        print(f"| {name} | {len(cells)} | {points} | {enum:.3f} | {whole:.3f}"
              f" | {sol:.3f} | {points / sol:,.0f} | {sol / enum:.2f} |")
        sys.stdout.flush()


if __name__ == "__main__":
    main(sys.argv[1:])
