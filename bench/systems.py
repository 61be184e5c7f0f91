#!/usr/bin/env python3
"""Supports of well-known polynomial systems, written as Brevanto input
(bin/input.num) or as gfan --vectorinput.

usage: systems.py FAMILY N [--gfan]   FAMILY: cyclic noon katsura eco chandra
                                      random dup
       systems.py random N --points K --range R --seed S [--gfan]
       systems.py dup N --seed S [--gfan]
"""
import argparse
import random


def unit(n, *idx):
    v = [0] * n
    for i in idx:
        v[i] += 1
    return tuple(v)


def cyclic(n):
    eqs = []
    for k in range(1, n):
        eqs.append([unit(n, *[(i + j) % n for j in range(k)]) for i in range(n)])
    eqs.append([tuple([1] * n), tuple([0] * n)])
    return eqs


def noon(n):
    eqs = []
    for i in range(n):
        pts = [unit(n, i, j, j) for j in range(n) if j != i]
        pts += [unit(n, i), tuple([0] * n)]
        eqs.append(pts)
    return eqs


def katsura(n):
    # variables u_0..u_n
    v = n + 1
    eqs = []
    for m in range(n):
        pts = set()
        for l in range(-n, n + 1):
            a, b = abs(l), abs(m - l)
            if a <= n and b <= n:
                pts.add(unit(v, a, b))
        pts.add(unit(v, m))
        eqs.append(sorted(pts))
    eqs.append(sorted({unit(v, i) for i in range(v)} | {tuple([0] * v)}))
    return eqs


def eco(n):
    eqs = []
    for k in range(1, n):
        pts = {unit(n, k - 1, n - 1)}
        for i in range(1, n - k):
            pts.add(unit(n, i - 1, i + k - 1, n - 1))
        pts.add(tuple([0] * n))
        eqs.append(sorted(pts))
    eqs.append(sorted({unit(n, i) for i in range(n - 1)} | {tuple([0] * n)}))
    return eqs


def chandra(n):
    # Chandrasekhar's H-equation, discretised: equation i holds h_i, every
    # h_i h_j (j = 1..n, so also h_i^2) and the constant.
    eqs = []
    for i in range(n):
        pts = {unit(n, i), tuple([0] * n)}
        for j in range(n):
            pts.add(unit(n, i, j))
        eqs.append(sorted(pts))
    return eqs


def rand_system(n, points, rng, seed):
    r = random.Random(seed)
    return [[tuple(r.randint(0, rng) for _ in range(n)) for _ in range(points)]
            for _ in range(n)]


def dup_system(n, seed):
    # Random supports, each with repeated vertices, a centroid-ish interior
    # point and a repeated interior point added.
    r = random.Random(seed)
    eqs = []
    for _ in range(n):
        pts = [tuple(r.randint(0, 4) for _ in range(n)) for _ in range(8)]
        pts += [pts[r.randrange(len(pts))] for _ in range(3)]
        lo = [min(p[a] for p in pts) for a in range(n)]
        hi = [max(p[a] for p in pts) for a in range(n)]
        mid = tuple((lo[a] + hi[a]) // 2 for a in range(n))
        pts += [mid, mid]
        r.shuffle(pts)
        eqs.append(pts)
    return eqs


def write_num(eqs):
    n = len(eqs)
    lines = [str(n)] + [str(len(e)) for e in eqs]
    for e in eqs:
        lines += [" ".join(str(c) for c in p) for p in e]
    return "\n".join(lines) + "\n"


def write_gfan(eqs):
    return "{" + ",\n".join(
        "{" + ",".join("(" + ",".join(str(c) for c in p) + ")" for p in e) + "}"
        for e in eqs) + "}\n"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("family")
    ap.add_argument("n", type=int)
    ap.add_argument("--gfan", action="store_true")
    ap.add_argument("--points", type=int, default=6)
    ap.add_argument("--range", type=int, default=4)
    ap.add_argument("--seed", type=int, default=1)
    a = ap.parse_args()
    fam = {"cyclic": cyclic, "noon": noon, "katsura": katsura, "eco": eco,
           "chandra": chandra}
    if a.family == "random":
        eqs = rand_system(a.n, a.points, a.range, a.seed)
    elif a.family == "dup":
        eqs = dup_system(a.n, a.seed)
    else:
        eqs = fam[a.family](a.n)
    print((write_gfan if a.gfan else write_num)(eqs), end="")


if __name__ == "__main__":
    main()
