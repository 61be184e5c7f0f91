"""Roots in C^n: the stable mixed volume, the root counts and the stable
cells against the brute force of stable_brute.py and against Singular's
count of the roots of random systems over a prime field."""
import os
import random
import shutil
import subprocess
import sys
from fractions import Fraction

import pytest

import brevanto

sys.path.insert(0, os.path.dirname(__file__))
import stable_brute  # noqa: E402


# The prototype's table, and one system more whose hull vertex (0, 1) of
# the second support is no vertex once the origin is added.
TABLE = [
    ([[(3, 5), (0, 2), (2, 1)], [(1, 1), (2, 0), (0, 0)]], 8, 10, 10),
    ([[(2, 0), (1, 0)], [(0, 2), (0, 1)]], 1, 4, 4),
    ([[(2, 0, 0), (1, 0, 0)], [(0, 2, 0), (0, 1, 0)],
      [(0, 0, 2), (0, 0, 1)]], 1, 8, 8),
    ([[(3, 0), (1, 0)], [(0, 2), (0, 1), (1, 1)]], 2, 6, 6),
    ([[(0, 0), (2, 0), (2, 3), (3, 2)], [(0, 1), (0, 3)]], 6, 8, 9),
    # dense of degrees 2 and 3: Bezout
    ([[(0, 0), (2, 0), (0, 2)], [(0, 0), (3, 0), (0, 3), (1, 1)]], 6, 6, 6),
]


@pytest.mark.parametrize("supports,torus,affine,shifted", TABLE)
def test_table(supports, torus, affine, shifted):
    counts = brevanto.root_counts(supports)
    assert (counts.torus, counts.affine, counts.shifted) == (torus, affine,
                                                             shifted)
    assert brevanto.stable_mixed_volume(supports) == affine


def augmented(supports):
    """Every support with the origin (marked -1) where it lacks it, with
    the heights: 1 at an added origin, 0 elsewhere."""
    n = len(supports)
    origin = tuple([0] * n)
    out = []
    for s in supports:
        points = [(j, tuple(p), 0) for j, p in enumerate(s)]
        if origin not in [tuple(p) for p in s]:
            points.append((-1, origin, 1))
        out.append(points)
    return out


def det(rows):
    m = [[Fraction(x) for x in r] for r in rows]
    n = len(m)
    d = Fraction(1)
    for c in range(n):
        p = next((r for r in range(c, n) if m[r][c] != 0), None)
        if p is None:
            return Fraction(0)
        if p != c:
            m[c], m[p] = m[p], m[c]
            d = -d
        d *= m[c][c]
        for r in range(c + 1, n):
            f = m[r][c] / m[c][c]
            m[r] = [x - f * y for x, y in zip(m[r], m[c])]
    return d


def check_stable_cells(supports, result):
    """Every cell lies in the coarse cell of its normal g >= 0 (its two
    points of each support are lowest there under <a, g> + height among all
    the support's points and the added origin), its volume is |det| of its
    edges, and the volumes add up."""
    n = len(supports)
    aug = augmented(supports)
    total = 0
    for cell in result.cells:
        assert cell.denominator > 0 and len(cell.normal) == n
        assert all(v >= 0 for v in cell.normal)
        g = [Fraction(v, cell.denominator) for v in cell.normal]
        edges = []
        for i, (p, q) in enumerate(cell.points):
            assert p < q
            by_index = {j: (a, h) for j, a, h in aug[i]}
            assert p in by_index and q in by_index
            (ap, hp), (aq, hq) = by_index[p], by_index[q]
            edges.append([x - y for x, y in zip(ap, aq)])

            def value(a, h):
                return sum(c * x for c, x in zip(a, g)) + h
            low = min(value(a, h) for _, a, h in aug[i])
            assert value(ap, hp) == low and value(aq, hq) == low
        assert cell.volume == abs(det(edges)) > 0
        total += cell.volume
    assert total == result.stable_mixed_volume


def random_support(rng, n, top, kind):
    m = rng.randint(2, 4 if n < 4 else 3)
    if kind == "collinear":
        base = [rng.randint(0, top) for _ in range(n)]
        step = [rng.randint(0, 1) for _ in range(n)]
        if not any(step):
            step[rng.randrange(n)] = 1
        return [tuple(b + t * s for b, s in zip(base, step))
                for t in rng.sample(range(4), min(m, 4))]
    points = [tuple(rng.randint(0, top) for _ in range(n)) for _ in range(m)]
    if kind == "repeated":
        points.insert(rng.randrange(len(points) + 1), rng.choice(points))
    if kind == "origin" or rng.random() < 0.25:
        points.insert(rng.randrange(len(points) + 1), tuple([0] * n))
    return points


def random_system(rng, n, top=3):
    return [random_support(rng, n, top,
                           rng.choice(["plain", "collinear", "repeated",
                                       "origin"]))
            for _ in range(n)]


@pytest.mark.parametrize("n,count", [(2, 160), (3, 100), (4, 40)])
def test_random_systems_against_brute_force(n, count):
    rng = random.Random(1000 + n)
    nonzero = 0
    for _ in range(count):
        supports = random_system(rng, n)
        smv, shifted = stable_brute.stable_mv(supports)
        counts = brevanto.root_counts(supports)
        assert (counts.affine, counts.shifted) == (smv, shifted), supports
        assert counts.torus == brevanto.mixed_volume(supports)
        assert counts.torus <= counts.affine <= counts.shifted
        for seed in (0, 12345):
            cells = brevanto.stable_cells(supports, seed=seed)
            assert cells.stable_mixed_volume == smv, (supports, seed)
            assert cells.shifted_mixed_volume == shifted
            check_stable_cells(supports, cells)
        nonzero += smv > counts.torus
    assert nonzero > count // 4  # the systems do have roots off the torus


# Coordinates in the thousands, and in the millions: in three dimensions
# the bound on the circuits then passes 2^62, and the search lifts by GMP
# integers (the lifting reported for start systems is the heights alone).
@pytest.mark.parametrize("n,count,top", [(2, 30, 3000), (3, 20, 3000),
                                         (3, 12, 2000000)])
def test_large_coordinates_against_brute_force(n, count, top):
    rng = random.Random(77 + n + top)
    wide = 0
    for _ in range(count):
        supports = random_system(rng, n, top=top)
        lifting = brevanto.affine_start_system(supports).lifting
        wide += all(w in (0, 1) for row in lifting for w in row
                    if w is not None)
        smv, shifted = stable_brute.stable_mv(supports,
                                              e=Fraction(1, 10 ** 60))
        counts = brevanto.root_counts(supports)
        assert (counts.affine, counts.shifted) == (smv, shifted), supports
        cells = brevanto.stable_cells(supports, seed=3)
        check_stable_cells(supports, cells)
    if top > 10 ** 6:
        assert wide > count // 2


def test_origin_in_every_support_counts_the_torus():
    rng = random.Random(5)
    for n in (2, 3, 4):
        for _ in range(10):
            supports = [s + [tuple([0] * n)] for s in random_system(rng, n)]
            counts = brevanto.root_counts(supports)
            assert counts.torus == counts.affine == counts.shifted
            for cell in brevanto.stable_cells(supports):
                assert cell.normal == [0] * n and cell.denominator == 1


def test_normals_say_which_coordinates_vanish():
    # x_i^2 - x_i: one root for every subset of coordinates that vanish.
    n = 4
    supports = [[tuple(2 if a == i else 0 for a in range(n)),
                 tuple(1 if a == i else 0 for a in range(n))]
                for i in range(n)]
    result = brevanto.stable_cells(supports)
    assert result.stable_mixed_volume == 2 ** n
    patterns = set()
    for cell in result.cells:
        assert cell.volume == 1
        patterns.add(tuple(v > 0 for v in cell.normal))
        for i, (p, q) in enumerate(cell.points):
            # the added origin is in the cell exactly where x_i vanishes
            assert (p == -1) == (cell.normal[i] > 0)
    assert len(patterns) == 2 ** n


def test_errors():
    with pytest.raises(brevanto.Error) as error:
        brevanto.stable_mixed_volume([[(0, 0), (1, 0)], [(0, 1), (2, -3)]])
    assert error.value.number == 95
    assert str(error.value) == ("point 2 of support 2 has the negative "
                                "exponent -3: roots in C^n have no count")
    with pytest.raises(brevanto.Error) as error:
        brevanto.root_counts([[(0, 0), (1, 0)], [(0, 1), (2, 0)]], threads=-1)
    assert str(error.value) == ("threads -1 is not a thread count (0 for all "
                                "processors, or 1 to 1024)")
    with pytest.raises(ValueError):
        brevanto.stable_cells([[(0, 0), (1, 0)], [(0, 1), (2, 0)]], seed=-1)


# The independent oracle: the dimension of the quotient by a standard basis
# of a system with random coefficients over Z/32003 is its number of roots
# in C^n with multiplicity (zero-dimensional systems only).
SINGULAR = shutil.which("Singular")


def singular_counts(systems, rng):
    script = []
    for supports in systems:
        n = len(supports)
        script.append("ring r = 32003, (x(1..%d)), dp;" % n)
        polys = []
        for support in supports:
            terms = []
            for point in dict.fromkeys(tuple(p) for p in support):
                monomial = "*".join("x(%d)^%d" % (a + 1, e)
                                    for a, e in enumerate(point) if e)
                c = str(rng.randint(1, 32002))
                terms.append(c + ("*" + monomial if monomial else ""))
            polys.append(" + ".join(terms))
        script.append("ideal I = " + ", ".join(polys) + ";")
        script.append("ideal J = std(I);")
        script.append('if (dim(J) == 0) { print(vdim(J)); } '
                      'else { print("-1"); }')
        script.append("kill r;")
    script.append("quit;")
    out = subprocess.run([SINGULAR, "-q"], input="\n".join(script) + "\n",
                         capture_output=True, text=True, timeout=300,
                         check=True).stdout.split()
    return [int(v) for v in out]


@pytest.mark.skipif(SINGULAR is None, reason="Singular is not installed")
def test_random_systems_against_singular():
    rng = random.Random(2024)
    systems = []
    for _ in range(90):
        n = rng.choice((2, 2, 3))
        systems.append([random_support(rng, n, 3,
                                       rng.choice(["plain", "repeated",
                                                   "collinear"]))
                        for _ in range(n)])
    counts = singular_counts(systems, rng)
    assert len(counts) == len(systems)
    compared = off_torus = 0
    for supports, count in zip(systems, counts):
        if count < 0:
            continue
        compared += 1
        c = brevanto.root_counts(supports)
        assert c.affine == count, supports
        off_torus += c.affine > c.torus
    assert compared >= 30 and off_torus >= 10


def test_threads_and_seeds_agree():
    rng = random.Random(9)
    supports = random_system(rng, 4)
    supports = [s + [(2, 1, 0, 1), (0, 3, 1, 0)] for s in supports]
    counts = brevanto.root_counts(supports)
    for threads in (0, 3):
        assert brevanto.root_counts(supports, threads=threads).affine == \
            counts.affine
        assert brevanto.stable_mixed_volume(supports, threads) == counts.affine
    one = brevanto.stable_cells(supports, seed=4)
    many = brevanto.stable_cells(supports, seed=4, threads=4)
    assert [repr(c) for c in one] == [repr(c) for c in many]
    for seed in (1, 2, 3):
        assert brevanto.stable_cells(supports, seed=seed).stable_mixed_volume \
            == counts.affine
