"""The Python module: volumes, cells, the vertex filter and errors, with
points given as lists, tuples or numpy arrays."""
import itertools
import math
import random
import threading
from fractions import Fraction

import numpy as np
import pytest

import brevanto

TRIANGLES = [[(0, 0), (1, 0), (0, 1)], [(0, 0), (1, 0), (0, 1)]]


def cyclic(n):
    """Supports of the cyclic-n system."""
    supports = []
    for k in range(1, n):
        support = []
        for i in range(n):
            p = [0] * n
            for a in range(k):
                p[(i + a) % n] = 1
            support.append(p)
        supports.append(support)
    supports.append([[1] * n, [0] * n])
    return supports


def scaled_simplices(n, d):
    return [[[0] * n] + [[d if a == i else 0 for a in range(n)]
                         for i in range(n)] for _ in range(n)]


def check_cells(supports, result):
    """Every cell genuine in the caller's indices; volumes add up."""
    n = len(supports)
    total = 0
    for cell in result.cells:
        assert len(cell.points) == n and len(cell.normal) == n
        edges = []
        for i, (p, q) in enumerate(cell.points):
            assert 0 <= p < q < len(supports[i])
            edges.append([supports[i][p][r] - supports[i][q][r]
                          for r in range(n)])
        assert cell.volume == round(abs(np.linalg.det(np.array(edges,
                                                               float))))
        for i, (p, q) in enumerate(cell.points):
            w = result.lifting[i]

            def lifted(j):
                return w[j] + sum(c * v for c, v in
                                  zip(supports[i][j], cell.normal))
            assert lifted(q) == pytest.approx(lifted(p), abs=1e-9)
            for j in range(len(supports[i])):
                if not math.isnan(w[j]):
                    assert lifted(j) >= lifted(p) - 1e-9
        total += cell.volume
    assert total == result.mixed_volume


def exact_solve(rows, rhs):
    """|det(rows)| and the solution of rows x = rhs, in fractions."""
    n = len(rows)
    a = [[Fraction(x) for x in row] + [Fraction(b)]
         for row, b in zip(rows, rhs)]
    det = Fraction(1)
    for k in range(n):
        p = next((r for r in range(k, n) if a[r][k] != 0), None)
        if p is None:
            return 0, None
        a[k], a[p] = a[p], a[k]
        det *= a[k][k]
        for r in range(k + 1, n):
            f = a[r][k] / a[k][k]
            a[r] = [x - f * y for x, y in zip(a[r], a[k])]
    x = [Fraction(0)] * n
    for k in reversed(range(n)):
        x[k] = (a[k][n] - sum(a[k][c] * x[c] for c in range(k + 1, n))) \
            / a[k][k]
    return abs(int(det)), x


def check_cells_exactly(supports, result):
    """check_cells without rounding: volumes of any size, and the normal
    solved from the lifting values (exact binary fractions) makes each
    cell's pair the lowest of its support's lifted points."""
    n = len(supports)
    total = 0
    for cell in result.cells:
        rows, rhs = [], []
        for i, (p, q) in enumerate(cell.points):
            assert 0 <= p < q < len(supports[i])
            w = result.lifting[i]
            assert not math.isnan(w[p]) and not math.isnan(w[q])
            rows.append([supports[i][p][r] - supports[i][q][r]
                         for r in range(n)])
            rhs.append(Fraction(w[q]) - Fraction(w[p]))
        volume, v = exact_solve(rows, rhs)
        assert volume != 0 and cell.volume == volume
        for i, (p, q) in enumerate(cell.points):
            w = result.lifting[i]

            def lifted(j):
                return Fraction(w[j]) + sum(c * x for c, x in
                                            zip(supports[i][j], v))
            for j in range(len(supports[i])):
                if not math.isnan(w[j]):
                    assert lifted(j) >= lifted(p)
        total += cell.volume
    assert total == result.mixed_volume


C = 2 ** 31 - 1
HADAMARD = [(1, 1, 1, 1), (1, -1, 1, -1), (1, 1, -1, -1), (1, -1, -1, 1)]


def segments(directions, c):
    return [[[-c * x for x in a], [c * x for x in a]] for a in directions]


def box_copies(n, lo, hi):
    return [[list(p) for p in itertools.product((lo, hi), repeat=n)]] * n


def simplex_copies(n, c):
    corner = [-c] * n
    return [[corner] + [[c if a == i else -c for a in range(n)]
                        for i in range(n)]] * n


# Closed forms: n segments give |det| of their edges, n copies of one box
# n! times its volume, n copies of 2c times the unit simplex (2c)^n.
@pytest.mark.parametrize("supports, volume", [
    (segments(np.eye(4, dtype=int).tolist(), C), (2 * C) ** 4),
    (simplex_copies(4, C), (2 * C) ** 4),
    (segments(HADAMARD, C), 16 * (2 * C) ** 4),
    (box_copies(4, -C, C), 24 * (2 * C) ** 4),
    (box_copies(4, 0, 2 * 10 ** 9), 24 * (2 * 10 ** 9) ** 4),
    (scaled_simplices(5, 2 ** 30), 2 ** 150),
], ids=["cell in [2^127, 2^128)", "simplex copies", "cell past 2^128",
        "cube copies past 2^128", "boxes [0, 2e9]^4", "simplices 2^30"])
def test_volumes_of_any_size_are_exact_ints(supports, volume):
    assert volume > 2 ** 127
    got = brevanto.mixed_volume(supports)
    assert type(got) is int and got == volume
    for seed in (0, 5, 1262304000):
        result = brevanto.mixed_cells(supports, seed=seed)
        assert result.mixed_volume == volume
        check_cells_exactly(supports, result)


def segments_with_a_repeat(rng, n, top, spread):
    supports, first = [], []
    for _ in range(n):
        p = [rng.randint(top - spread, top) for _ in range(n)]
        q = [rng.randint(top - spread, top) for _ in range(n)]
        support = [p, q, q]
        rng.shuffle(support)
        supports.append(support)
        first.append(sorted({support.index(p), support.index(q)}))
    return supports, first


def simplices_with_repeats(rng, n, top):
    """Every vertex of a translated unit simplex 4 to 6 times, shuffled:
    more than 16 points a support."""
    supports, first = [], []
    for _ in range(n):
        b = [top - 1 - rng.randint(0, 2 ** 20) for _ in range(n)]
        corners = [b] + [[x + (a == i) for a, x in enumerate(b)]
                         for i in range(n)]
        support = [list(v) for v in corners for _ in range(rng.randint(4, 6))]
        rng.shuffle(support)
        supports.append(support)
        first.append(sorted(support.index(v) for v in corners))
    return supports, first


@pytest.mark.parametrize("n", [2, 3, 4, 5, 6])
@pytest.mark.parametrize("top", [4096, 10 ** 6, 10 ** 9, C, -10 ** 9])
def test_repeated_points_keep_their_first_copy(n, top):
    rng = random.Random(n * 7919 + top)
    for supports, first in (
            segments_with_a_repeat(rng, n, top, 2 ** 20),
            simplices_with_repeats(rng, n, top)):
        assert brevanto.hull_vertices(supports) == first
        for seed in (0, 3):
            result = brevanto.mixed_cells(supports, seed=seed)
            assert [[j for j, w in enumerate(values) if not math.isnan(w)]
                    for values in result.lifting] == first
            check_cells_exactly(supports, result)


def test_the_unit_triangles_have_mixed_volume_one():
    volume = brevanto.mixed_volume(TRIANGLES)
    assert volume == 1 and type(volume) is int


@pytest.mark.parametrize("n, expected", [(5, 70), (6, 156), (7, 924)])
def test_cyclic_systems(n, expected):
    assert brevanto.mixed_volume(cyclic(n)) == expected


@pytest.mark.parametrize("shape", [
    lambda s: s,
    lambda s: tuple(tuple(tuple(p) for p in support) for support in s),
    lambda s: [np.array(support, dtype=np.int64) for support in s],
    lambda s: [np.array(support, dtype=np.int32) for support in s],
    lambda s: [[np.array(p, dtype=np.int16) for p in support]
               for support in s],
])
def test_points_as_lists_tuples_or_numpy_arrays(shape):
    supports = cyclic(5)
    assert brevanto.mixed_volume(shape(supports)) == 70
    expected = brevanto.mixed_cells(supports, seed=11)
    got = brevanto.mixed_cells(shape(supports), seed=11)
    assert [c.points for c in got] == [c.points for c in expected]


def test_one_numpy_array_for_all_supports():
    assert brevanto.mixed_volume(np.array(TRIANGLES)) == 1


def test_volumes_past_64_bits_are_exact_ints():
    assert brevanto.mixed_volume(scaled_simplices(4, 70001)) == 70001 ** 4


@pytest.mark.parametrize("seed", [0, 1, 2 ** 32 - 1])
def test_seeded_cells_are_genuine(seed):
    supports = cyclic(5)
    result = brevanto.mixed_cells(supports, seed=seed)
    assert len(result) == len(result.cells) > 0
    assert result.mixed_volume == 70
    check_cells(supports, result)
    assert all(isinstance(p, tuple) for p in result[0].points)
    assert all(isinstance(v, float) for v in result[-1].normal)


def test_default_lifting_is_seed_zero():
    a = brevanto.mixed_cells(cyclic(5))
    b = brevanto.mixed_cells(cyclic(5), seed=0)
    assert [c.points for c in a] == [c.points for c in b]


def test_callers_lifting_reproduces_the_seeded_cells():
    supports = [[(0, 0), (2, 0), (0, 2), (1, 1)], [(0, 0), (1, 0), (1, 1)]]
    seeded = brevanto.mixed_cells(supports, seed=7)
    lifting = [[0.0 if math.isnan(w) else w for w in values]
               for values in seeded.lifting]
    given = brevanto.mixed_cells(supports, lifting=lifting)
    assert [(c.points, c.normal.tolist(), c.volume) for c in given] == \
        [(c.points, c.normal.tolist(), c.volume) for c in seeded]
    check_cells(supports, given)
    # The inner point (1, 1) of the first support is not a vertex.
    assert math.isnan(seeded.lifting[0][3])


def test_callers_lifting_as_numpy_arrays():
    supports = [np.array([[0], [1], [3]])]
    result = brevanto.mixed_cells(supports, lifting=[np.array([0.0, -9.0,
                                                               5.0])])
    assert [c.points for c in result] == [[(0, 2)]]
    assert result[0].volume == 3
    assert result[0].normal == pytest.approx([-5.0 / 3.0])


def test_hull_vertices():
    supports = [[(0, 0), (2, 0), (0, 2), (1, 0), (1, 1)],
                [(1, 0), (0, 1), (1, 0), (0, 0), (0, 1)]]
    assert brevanto.hull_vertices(supports) == [[0, 1, 2], [0, 1, 3]]


@pytest.mark.parametrize("supports, number, message", [
    ([], 95, "dimension 0 is not positive"),
    ([[(0, 0), (1, 0)], []], 95,
     "count 0 of support 2 leaves the support empty"),
    ([[(0, 0), (1, 0)], [(0, 0), (1,)]], 95,
     "point 2 of support 2 has 1 coordinates, not 2"),
    ([[(0,), (2 ** 31,)]], 64, "input conversion error"),
    ([[(0,), (-2 ** 31 - 1,)]], 64, "input conversion error"),
])
def test_bad_supports_raise_value_error_with_the_programs_message(
        supports, number, message):
    for call in (brevanto.mixed_volume, brevanto.mixed_cells,
                 brevanto.hull_vertices):
        with pytest.raises(ValueError) as raised:
            call(supports)
        assert str(raised.value) == message
        assert raised.value.number == number
        assert isinstance(raised.value, brevanto.Error)


@pytest.mark.parametrize("lifting, message", [
    ([[0.1, 0.2, 0.3]], "lifting has 1 supports, not 2"),
    ([[0.1, 0.2, 0.3], [0.1, 0.2]], "lifting of support 2 has 2 values, not 3"),
    ([[0.1, math.inf, 0.3], [0.1, 0.2, 0.3]],
     "lifting value 2 of support 1 is not finite"),
    ([[0.1, 0.2, 0.3], [0.1, 0.2, math.nan]],
     "lifting value 3 of support 2 is not finite"),
])
def test_bad_lifting_raises_value_error(lifting, message):
    with pytest.raises(brevanto.Error, match="^" + message + "$") as raised:
        brevanto.mixed_cells(TRIANGLES, lifting=lifting)
    assert raised.value.number == 95


@pytest.mark.parametrize("supports", [
    [[(0, 0), (1.5, 0)], [(0, 0), (0, 1)]],
    [[(0, 0), ("1", 0)], [(0, 0), (0, 1)]],
    [[(0, 0), (1, 0)], "ab"],
    5,
])
def test_non_integer_points_raise_type_error(supports):
    with pytest.raises(TypeError):
        brevanto.mixed_volume(supports)


@pytest.mark.parametrize("seed, error", [(-1, ValueError),
                                         (2 ** 32, ValueError),
                                         (1.0, TypeError)])
def test_seeds_outside_32_bits_are_refused(seed, error):
    with pytest.raises(error):
        brevanto.mixed_cells(TRIANGLES, seed=seed)


def test_lifting_and_seed_together_raise_type_error():
    with pytest.raises(TypeError):
        brevanto.mixed_cells(TRIANGLES, lifting=[[0, 0, 0], [0, 0, 0]], seed=1)


def test_two_threads_at_once_match_one_at_a_time():
    jobs = [(cyclic(6), 3), (cyclic(5), 4)]
    alone = [brevanto.mixed_cells(s, seed=t) for s, t in jobs]
    together = [None, None]

    def run(k):
        together[k] = brevanto.mixed_cells(jobs[k][0], seed=jobs[k][1])
    threads = [threading.Thread(target=run, args=(k,)) for k in range(2)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for a, b in zip(alone, together):
        assert [(c.points, c.normal.tolist(), c.volume) for c in a] == \
            [(c.points, c.normal.tolist(), c.volume) for c in b]
