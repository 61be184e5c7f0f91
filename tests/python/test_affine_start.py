"""Affine start systems: the start points of the stable cells against the
stable mixed volume and Singular's count of roots in C^n; every solution
evaluated in its binomial system; every cell a lower facet of the reported
lifting (exact rationals); and per zero pattern, the cells' parts on the
coordinate subspace are the mixed cells of the system restricted to it."""
import os
import random
import sys
from fractions import Fraction

import numpy as np
import pytest

import brevanto

sys.path.insert(0, os.path.dirname(__file__))
from test_stable import (SINGULAR, random_support,  # noqa: E402
                         singular_counts)


def katsura(n):
    v = n + 1

    def unit(*idx):
        p = [0] * v
        for i in idx:
            p[i] += 1
        return tuple(p)
    eqs = []
    for m in range(n):
        pts = {unit(abs(l), abs(m - l)) for l in range(-n, n + 1)
               if abs(l) <= n and abs(m - l) <= n}
        pts.add(unit(m))
        eqs.append(sorted(pts))
    eqs.append(sorted({unit(i) for i in range(v)} | {unit()}))
    return eqs


def squares(n):
    return [[tuple(2 if k == i else 0 for k in range(n)),
             tuple(1 if k == i else 0 for k in range(n))] for i in range(n)]


TABLE = [
    ("published", [[(3, 5), (0, 2), (2, 1)], [(1, 1), (2, 0), (0, 0)]], 10),
    ("squares4", squares(4), 16),
    ("cubic", [[(3, 0), (1, 0)], [(0, 2), (0, 1), (1, 1)]], 6),
    ("inner_vertex", [[(0, 0), (2, 0), (2, 3), (3, 2)], [(0, 1), (0, 3)]], 8),
    # x^2 + y, y + x y: the origin is a double root, one more in the torus
    ("double_root", [[(2, 0), (0, 1)], [(0, 1), (1, 1)]], 3),
    ("katsura6", katsura(6), 64),
    # every support holds the origin: the torus cells, nothing vanishes
    ("dense", [[(0, 0), (2, 0), (0, 2)], [(0, 0), (3, 0), (0, 3), (1, 1)]], 6),
]


def point(supports, i, p):
    return (0,) * len(supports) if p == -1 else tuple(supports[i][p])


def monomial(x, e):
    return np.prod(x ** np.asarray(e), axis=1)


def check_cell(supports, system, cell):
    n = len(supports)
    y, a = cell.solutions, cell.affine_points
    assert y.shape == a.shape == (cell.volume, n)
    assert cell.certified and cell.max_residual < 1e-12, cell.problem
    for i, (p, q) in enumerate(cell.points):
        c = system.coefficients[i]
        tp = c[p] * monomial(y, point(supports, i, p))
        tq = c[q] * monomial(y, point(supports, i, q))
        assert np.max(np.abs(tp + tq) / np.abs(tp)) < 1e-12
    if cell.volume > 1:
        d = np.abs(y[:, None, :] - y[None, :, :]).max(axis=2)
        d[np.diag_indices(len(y))] = np.inf
        assert d.min() > 1e-8
    v = cell.vanishing
    assert list(v) == [g > 0 for g in cell.normal]
    assert np.array_equal(a[:, ~v], y[:, ~v]) and not a[:, v].any()


@pytest.mark.parametrize("name,supports,affine", TABLE)
def test_start_points_add_up_to_the_stable_mixed_volume(name, supports,
                                                        affine):
    system = brevanto.affine_start_system(supports, seed=5)
    assert system.stable_mixed_volume == affine
    n = len(supports)
    origin = (0,) * n
    for i, (c, s) in enumerate(zip(system.coefficients, supports)):
        added = origin not in [tuple(p) for p in s]
        assert len(c) == len(system.lifting[i]) == len(s) + added
        assert np.allclose(np.abs(c), 1.0)
    total = 0
    for cell in system.cells:
        check_cell(supports, system, cell)
        total += len(cell.solutions)
    assert total == affine
    if name == "dense":
        assert all(not c.vanishing.any() and -1 not in sum(c.points, ())
                   for c in system.cells)
        assert system.lifting == brevanto.affine_start_system(
            supports, seed=5).lifting


def test_double_root_is_two_rows():
    supports = [[(2, 0), (0, 1)], [(0, 1), (1, 1)]]
    system = brevanto.affine_start_system(supports, seed=1)
    rows = np.concatenate([c.affine_points for c in system.cells])
    assert len(rows) == 3
    assert sum(1 for r in rows if not r.any()) == 2
    # the one torus root: x = -c/d of y + d/c x y, y from x^2 + y
    x, y = next(r for r in rows if r.all())
    c = system.coefficients
    assert abs(c[0][0] * x * x + c[0][1] * y) < 1e-12
    assert abs(c[1][0] * y + c[1][1] * x * y) < 1e-12


def solve(rows, rhs):
    """The solution of rows v = rhs in rationals (rows nonsingular)."""
    n = len(rows)
    m = [[Fraction(x) for x in r] + [Fraction(b)] for r, b in zip(rows, rhs)]
    for c in range(n):
        p = next(r for r in range(c, n) if m[r][c] != 0)
        m[c], m[p] = m[p], m[c]
        for r in range(n):
            if r != c and m[r][c] != 0:
                f = m[r][c] / m[c][c]
                m[r] = [a - f * b for a, b in zip(m[r], m[c])]
    return [m[r][n] / m[r][r] for r in range(n)]


def det(rows):
    m = [[Fraction(x) for x in r] for r in rows]
    n, d = len(m), Fraction(1)
    for c in range(n):
        p = next((r for r in range(c, n) if m[r][c] != 0), None)
        if p is None:
            return 0
        if p != c:
            m[c], m[p], d = m[p], m[c], -d
        d *= m[c][c]
        for r in range(c + 1, n):
            f = m[r][c] / m[c][c]
            m[r] = [a - f * b for a, b in zip(m[r], m[c])]
    return d


def check_lifting_and_faces(supports, system):
    """Every cell a lower facet of the lifting. On the coordinate subspace
    of a cell's zero pattern at most as many equations as variables are not
    identically zero; where as many, the cells' parts there add up to the
    mixed volume of the system restricted to it, and each of these parts
    is in cells whose volumes add up to the same multiple of its volume
    (every start point there starts as many rows). Returns the number of
    cells with fewer (their subspace is a set of roots)."""
    n = len(supports)
    faces = {}
    underdetermined = 0
    for cell in system.cells:
        rows, rhs = [], []
        for i, (p, q) in enumerate(cell.points):
            a, b = point(supports, i, p), point(supports, i, q)
            rows.append([x - y for x, y in zip(a, b)])
            rhs.append(system.lifting[i][q] - system.lifting[i][p])
        v = solve(rows, rhs)
        def lifted(i, k, w):
            return sum(Fraction(x) * g
                       for x, g in zip(point(supports, i, k), v)) + w
        strict = True
        for i, (p, q) in enumerate(cell.points):
            low = lifted(i, p, system.lifting[i][p])
            assert lifted(i, q, system.lifting[i][q]) == low
            for j, w in enumerate(system.lifting[i]):
                k = -1 if j == len(supports[i]) else j
                if w is not None and k not in (p, q):
                    assert lifted(i, k, w) >= low
                    strict = strict and lifted(i, k, w) > low
        assert cell.strict == strict
        assert np.allclose(cell.lifted_normal, [float(g) for g in v],
                           rtol=1e-15, atol=0)
        vanish = cell.vanishing
        live = [i for i in range(n)
                if any(not any(x and z for x, z in zip(a, vanish))
                       for a in supports[i])]
        kept = [k for k in range(n) if not vanish[k]]
        assert len(live) <= len(kept)
        if len(live) < len(kept):  # the subspace is a set of roots
            underdetermined += 1
            continue
        part = tuple(cell.points[i] for i in live)
        volume = abs(det([[point(supports, i, cell.points[i][0])[k] -
                           point(supports, i, cell.points[i][1])[k]
                           for k in kept] for i in live])) if kept else 1
        face = faces.setdefault(tuple(vanish), {})
        paths = face.get(part, (volume, 0))[1] + cell.volume // volume
        face[part] = (volume, paths)
    for vanish, parts in faces.items():
        # every start point on the subspace starts as many rows (paths)
        assert len({paths for _, paths in parts.values()}) == 1, vanish
        parts = {part: volume for part, (volume, _) in parts.items()}
        kept = [k for k in range(n) if not vanish[k]]
        if not kept:
            assert sum(parts.values()) == 1
            continue
        live = [i for i in range(n)
                if any(not any(x and z for x, z in zip(a, vanish))
                       for a in supports[i])]
        face = [[tuple(a[k] for k in kept) for a in supports[i]
                 if not any(x and z for x, z in zip(a, vanish))]
                for i in live]
        assert sum(parts.values()) == brevanto.mixed_volume(face), vanish
    return underdetermined


@pytest.mark.parametrize("name,supports,affine", TABLE)
def test_cells_are_facets_of_the_lifting(name, supports, affine):
    system = brevanto.affine_start_system(supports, seed=2)
    assert check_lifting_and_faces(supports, system) == 0


def test_random_systems_lifting_and_faces():
    rng = random.Random(77)
    underdetermined = 0
    for _ in range(150):
        n = rng.choice((2, 2, 3, 3, 4))
        supports = [random_support(rng, n, 3, rng.choice(
            ["plain", "collinear", "repeated", "origin"])) for _ in range(n)]
        system = brevanto.affine_start_system(supports, seed=rng.randrange(9))
        underdetermined += check_lifting_and_faces(supports, system) > 0
        for cell in system.cells:
            check_cell(supports, system, cell)
    assert underdetermined > 0


@pytest.mark.skipif(SINGULAR is None, reason="Singular is not installed")
def test_random_systems_against_singular():
    rng = random.Random(31)
    systems = []
    for _ in range(60):
        n = rng.choice((2, 2, 3))
        systems.append([random_support(rng, n, 3, rng.choice(
            ["plain", "repeated", "collinear"])) for _ in range(n)])
    counts = singular_counts(systems, rng)
    compared = off_torus = 0
    for supports, count in zip(systems, counts):
        if count < 0:
            continue
        compared += 1
        system = brevanto.affine_start_system(supports, seed=3)
        rows = sum(len(cell.affine_points) for cell in system.cells)
        assert rows == count, supports
        # finitely many roots: every subspace as many equations as variables
        assert check_lifting_and_faces(supports, system) == 0
        off_torus += any(cell.vanishing.any() for cell in system.cells)
    assert compared >= 20 and off_torus >= 5


def test_errors():
    with pytest.raises(brevanto.Error) as error:
        brevanto.affine_start_system([[(0, 0), (1, 0)], [(0, 1), (2, -3)]])
    assert error.value.number == 95
    assert str(error.value) == ("point 2 of support 2 has the negative "
                                "exponent -3: roots in C^n have no count")
    with pytest.raises(ValueError):
        brevanto.affine_start_system([[(0, 0), (1, 0)], [(0, 1), (2, 0)]],
                                     seed=-1)
    system = brevanto.affine_start_system(["x^2 - x", "y^2 - y"])
    assert len(system.cells) == 4
    with pytest.raises(IndexError):
        system.cells[4]


def test_a_subspace_of_roots():
    # Every monomial holds x or z: the line x = z = 0 solves the system for
    # any coefficients, and its stable cells have no equation left there
    # for y. Two roots are isolated (in the torus); the count is 6.
    supports = [[(1, 1, 0), (2, 3, 1)], [(1, 1, 3), (1, 2, 2), (0, 0, 2)],
                [(1, 0, 0), (1, 2, 0)]]
    system = brevanto.affine_start_system(supports, seed=3)
    assert system.stable_mixed_volume == 6
    assert check_lifting_and_faces(supports, system) > 0
    torus = sum(len(c.solutions) for c in system.cells
                if not c.vanishing.any())
    assert torus == brevanto.mixed_volume(supports) == 2


def test_a_lifting_that_ties():
    # The point 160 e_1 in dimension 8 leaves the secondary lifting no
    # room (its range is 0: the bound on the circuits, 18 * 160^8, passes
    # 2^62): the lifting is the heights alone, the search's perturbation
    # picks the cells, and they are not strict; the start points still hold.
    n = 8
    unit = [tuple(int(a == i) for a in range(n)) for i in range(n)]
    supports = [[unit[i], unit[i + 1]] for i in range(n - 1)]
    supports.append([unit[n - 1], (160,) + (0,) * (n - 1), (1,) * n])
    system = brevanto.affine_start_system(supports)
    assert system.lifting == [[0, 0, 1]] * (n - 1) + [[0, 0, 0, 1]]
    assert system.stable_mixed_volume == 160
    assert check_lifting_and_faces(supports, system) == 0
    cells = list(system.cells)
    assert not any(cell.strict for cell in cells)
    for cell in cells:
        check_cell(supports, system, cell)
