#!/usr/bin/env python3
"""Caller liftings against the mixed volume: random supports (n = 2..5,
coordinates up to a magnitude M), one lifting family at a time, through the
Python module. Per family and magnitude a row: trials, right (the cells'
volumes add up to brevanto.mixed_volume and every cell checks out exactly),
wrong, stops by error number, generic results, and on the small supports the
generic flag against a brute force.

Every check is exact, in Fractions (a double is the dyadic rational it is):
- a cell's normal v solves <a - b, v> = w(b) - w(a) for its pair (a, b) of
  every support; each support's pair is lowest, <c, v> + w(c) >= <a, v> +
  w(a) for every hull vertex c (a finite value in .lifting); the cell's
  .normal is v rounded to the nearest doubles (+-inf past their range); its
  volume is |det| of its edges; no cell twice;
- .generic is True exactly when no other hull vertex is level with a cell's
  pair (the cells' own test), and, on small supports, exactly when the brute
  force finds no n-tuple of pairs (independent edges) whose normal has every
  pair among its support's lowest points and some support with a third.

Families: random (uniform [0, 1)), tied (integers 0..2), zero (all 0), tiny
(uniform (-1, 1) times 1e-300), huge (times 1e300), integer (|w| < 2^31),
extreme (values from 0, +-1, +-1e-300, +-1e300, +-1e308 mixed).

usage: bench/lifting_trials.py [--trials 1000] [--families random,tied,...]
       [--magnitudes 10,10000,10000000,2147483647] [--seed 1]
       [--brute-points 4]
"""
import argparse
import itertools
import math
import random
import sys
import time
from fractions import Fraction

import brevanto

FAMILIES = {
    "random": lambda r: r.random(),
    "tied": lambda r: float(r.randint(0, 2)),
    "zero": lambda r: 0.0,
    "tiny": lambda r: r.uniform(-1.0, 1.0) * 1e-300,
    "huge": lambda r: r.uniform(-1.0, 1.0) * 1e300,
    "integer": lambda r: float(r.randint(-2**31 + 1, 2**31 - 1)),
    "extreme": lambda r: r.choice([0.0, 1.0, -1.0, 1e-300, -1e-300, 1e300,
                                   -1e300, 1e308, -1e308]),
}


def random_supports(r, n, magnitude, most_points):
    """n supports of 2..most_points points in [-magnitude, magnitude]^n."""
    return [[tuple(r.randint(-magnitude, magnitude) for _ in range(n))
             for _ in range(r.randint(2, most_points))] for _ in range(n)]


def solve(rows, rhs):
    """The solution of rows x = rhs in Fractions, None when singular."""
    n = len(rows)
    m = [[Fraction(v) for v in row] + [Fraction(b)]
         for row, b in zip(rows, rhs)]
    for c in range(n):
        p = next((i for i in range(c, n) if m[i][c] != 0), None)
        if p is None:
            return None
        m[c], m[p] = m[p], m[c]
        for i in range(n):
            if i != c and m[i][c] != 0:
                f = m[i][c] / m[c][c]
                m[i] = [a - f * b for a, b in zip(m[i], m[c])]
    return [m[i][n] / m[i][i] for i in range(n)]


def determinant(rows):
    n = len(rows)
    m = [[Fraction(v) for v in row] for row in rows]
    det = Fraction(1)
    for c in range(n):
        p = next((i for i in range(c, n) if m[i][c] != 0), None)
        if p is None:
            return 0
        if p != c:
            m[c], m[p] = m[p], m[c]
            det = -det
        det *= m[c][c]
        for i in range(c + 1, n):
            f = m[i][c] / m[c][c]
            m[i] = [a - f * b for a, b in zip(m[i], m[c])]
    return int(det)


def rounded(q):
    """The nearest double of a Fraction, +-inf past the double range."""
    try:
        return float(q)
    except OverflowError:
        return math.inf if q > 0 else -math.inf


def level(point, v, w):
    return sum(Fraction(c) * x for c, x in zip(point, v)) + w


def vertices_of(result):
    """Per support the indices of the points the search used (hull
    vertices: a finite value in .lifting)."""
    return [[j for j, w in enumerate(ws) if not math.isnan(w)]
            for ws in result.lifting]


def check_result(supports, result):
    """"" when every cell is genuine under result.lifting (exactly), the
    volumes add up and .generic is the cells' own tie test; else the fault.
    """
    n = len(supports)
    lifting = [[Fraction(w) if not math.isnan(w) else None for w in ws]
               for ws in result.lifting]
    vertices = vertices_of(result)
    seen = set()
    total = 0
    tied = False
    for k, cell in enumerate(result.cells):
        key = tuple(cell.points)
        if key in seen:
            return f"cell {k} twice"
        seen.add(key)
        rows, rhs = [], []
        for i, (a, b) in enumerate(cell.points):
            if not (a < b and lifting[i][a] is not None
                    and lifting[i][b] is not None):
                return f"cell {k}: pair {i} ({a}, {b}) not two vertices"
            rows.append([x - y for x, y in zip(supports[i][a], supports[i][b])])
            rhs.append(lifting[i][b] - lifting[i][a])
        v = solve(rows, rhs)
        if v is None:
            return f"cell {k}: dependent edges"
        if abs(determinant(rows)) != cell.volume:
            return f"cell {k}: volume {cell.volume}"
        if [rounded(x) for x in v] != list(cell.normal):
            return f"cell {k}: normal {cell.normal} is not the exact one"
        for i, (a, b) in enumerate(cell.points):
            low = level(supports[i][a], v, lifting[i][a])
            if level(supports[i][b], v, lifting[i][b]) != low:
                return f"cell {k}: pair {i} not level"
            for c in vertices[i]:
                if c in (a, b):
                    continue
                here = level(supports[i][c], v, lifting[i][c])
                if here < low:
                    return f"cell {k}: point {c} of support {i} lies lower"
                tied = tied or here == low
        total += cell.volume
    if total != result.mixed_volume:
        return f"volumes add up to {total}, not {result.mixed_volume}"
    if result.generic == tied:
        return f"generic {result.generic} but ties at the cells: {tied}"
    return ""


def brute_generic(supports, result):
    """Generic by brute force over every n-tuple of pairs of hull vertices:
    False when some tuple with independent edges has a normal at which each
    pair is among its support's lowest and some support has a third lowest
    point."""
    n = len(supports)
    vertices = vertices_of(result)
    lifting = [[Fraction(w) if not math.isnan(w) else None for w in ws]
               for ws in result.lifting]
    pairs = [list(itertools.combinations(vs, 2)) for vs in vertices]
    for choice in itertools.product(*pairs):
        rows = [[x - y for x, y in zip(supports[i][a], supports[i][b])]
                for i, (a, b) in enumerate(choice)]
        rhs = [lifting[i][b] - lifting[i][a] for i, (a, b) in enumerate(choice)]
        v = solve(rows, rhs)
        if v is None:
            continue
        third = False
        lowest = True
        for i, (a, b) in enumerate(choice):
            low = level(supports[i][a], v, lifting[i][a])
            for c in vertices[i]:
                if c in (a, b):
                    continue
                here = level(supports[i][c], v, lifting[i][c])
                lowest = lowest and here >= low
                third = third or here == low
        if lowest and third:
            return False
    return True


def one_trial(r, family, magnitude, n, brute_points):
    """(outcome, generic, brute) of one trial: outcome "right", "wrong: ..."
    or "stop N"; brute is None when the supports are too large for it."""
    most = brute_points if n <= 3 and r.random() < 0.5 else n + 3
    supports = random_supports(r, n, magnitude, most)
    make = FAMILIES[family]
    lifting = [[make(r) for _ in s] for s in supports]
    try:
        expected = brevanto.mixed_volume(supports)
        result = brevanto.mixed_cells(supports, lifting=lifting)
    except brevanto.Error as error:
        return f"stop {error.number}", None, None
    if result.mixed_volume != expected:
        return (f"wrong: volume {result.mixed_volume}, expected {expected}",
                result.generic, None)
    fault = check_result(supports, result)
    if fault:
        return f"wrong: {fault}", result.generic, None
    brute = None
    if n <= 3 and max(len(s) for s in supports) <= brute_points:
        brute = brute_generic(supports, result)
    return "right", result.generic, brute


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--trials", type=int, default=1000)
    ap.add_argument("--families", default=",".join(FAMILIES))
    ap.add_argument("--magnitudes", default="10,10000,10000000,2147483647")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--brute-points", type=int, default=4)
    ap.add_argument("--show", type=int, default=3,
                    help="wrong trials to print per row")
    a = ap.parse_args()
    print(f"{'family':>8} {'M':>10} {'trials':>6} {'right':>6} {'wrong':>5} "
          f"{'generic':>7} {'brute':>5} {'brute!=':>7} {'secs':>6}  stops")
    bad = 0
    for family in a.families.split(","):
        for magnitude in (int(m) for m in a.magnitudes.split(",")):
            r = random.Random(f"{a.seed}-{family}-{magnitude}")
            counts = {"right": 0, "wrong": 0, "generic": 0, "brute": 0,
                      "brute!=": 0}
            stops = {}
            shown = 0
            start = time.time()
            for t in range(a.trials):
                n = 2 + t % 4
                outcome, generic, brute = one_trial(r, family, magnitude, n,
                                                    a.brute_points)
                if outcome.startswith("stop"):
                    stops[outcome] = stops.get(outcome, 0) + 1
                    continue
                if outcome == "right":
                    counts["right"] += 1
                else:
                    counts["wrong"] += 1
                    if shown < a.show:
                        print(f"  {family} M={magnitude} trial {t}: {outcome}",
                              file=sys.stderr)
                        shown += 1
                counts["generic"] += bool(generic)
                if brute is not None:
                    counts["brute"] += 1
                    counts["brute!="] += brute != generic
            bad += counts["wrong"] + counts["brute!="]
            stop_text = " ".join(f"{k}:{v}" for k, v in sorted(stops.items()))
            print(f"{family:>8} {magnitude:>10} {a.trials:>6} "
                  f"{counts['right']:>6} {counts['wrong']:>5} "
                  f"{counts['generic']:>7} {counts['brute']:>5} "
                  f"{counts['brute!=']:>7} {time.time() - start:>6.1f}  "
                  f"{stop_text}", flush=True)
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
