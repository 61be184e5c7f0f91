"""Start systems: every start solution checked by evaluating its binomial
start system directly (numpy powers of the returned complex numbers), the
count of each cell against its volume, the solutions of a cell distinct."""
import warnings

import numpy as np
import pytest

import brevanto


def cyclic(n):
    supports = []
    for k in range(1, n):
        support = []
        for i in range(n):
            p = [0] * n
            for j in range(k):
                p[(i + j) % n] = 1
            support.append(p)
        supports.append(support)
    supports.append([[1] * n, [0] * n])
    return supports


def monomials(x, exponents):
    """x^e for every solution row of x and exponent vector e (numpy)."""
    return np.prod(x[:, None, :] ** np.asarray(exponents)[None, :, :], axis=2)


@pytest.mark.parametrize("n, volume", [(5, 70), (6, 156)])
def test_every_start_point_solves_its_cells_start_system(n, volume):
    supports = cyclic(n)
    system = brevanto.start_system(supports, seed=9)
    total = 0
    for cell in system.cells:
        x = cell.solutions
        assert x.shape == (cell.volume, n)
        assert cell.certified and cell.max_residual < 1e-12
        total += cell.volume
        for i, (a, b) in enumerate(cell.points):
            ca, cb = system.coefficients[i][a], system.coefficients[i][b]
            ta = ca * monomials(x, [supports[i][a]])[:, 0]
            tb = cb * monomials(x, [supports[i][b]])[:, 0]
            assert np.max(np.abs(ta + tb) / np.abs(ta)) < 1e-12
        if cell.volume > 1:
            d = np.abs(x[:, None, :] - x[None, :, :]).max(axis=2)
            d[np.diag_indices(len(x))] = np.inf
            assert d.min() > 1e-8
    assert total == volume == system.mixed_volume
    assert len(system.coefficients) == n
    for c, s in zip(system.coefficients, supports):
        assert len(c) == len(s)
        assert np.allclose(np.abs(c), 1.0)


def test_binomial_solutions_are_all_the_solutions():
    e = [[3, 1, 0], [0, 2, -1], [1, 0, 2]]       # det 11
    beta = [2 + 1j, -0.5, 1j]
    result = brevanto.binomial_solutions(e, beta)
    x = result.solutions
    assert len(result) == 11 and x.shape == (11, 3) and result.certified
    assert np.max(np.abs(monomials(x, e) / np.asarray(beta) - 1)) < 1e-12
    d = np.abs(x[:, None, :] - x[None, :, :]).max(axis=2)
    d[np.diag_indices(11)] = np.inf
    assert d.min() > 1e-6


def test_the_callers_lifting_and_coefficients():
    supports = [[(0, 0), (1, 0), (0, 1)], [(0, 0), (2, 0), (0, 2)]]
    lifting = brevanto.mixed_cells(supports, seed=3).lifting
    coefficients = [[1, 2, 1j], [3, -1, 0.5]]
    system = brevanto.start_system(supports, lifting=lifting,
                                   coefficients=coefficients)
    assert [list(c) for c in system.coefficients] == [[1, 2, 1j], [3, -1, 0.5]]
    assert sum(len(c.solutions) for c in system.cells) == 2
    with pytest.raises(TypeError):
        brevanto.start_system(supports, lifting=lifting)


@pytest.mark.parametrize("exponents, beta, message", [
    ([[2, 4], [1, 2]], [1, 1],
     "the exponent matrix is singular or has more than 2^50 solutions"),
    ([[1, 0], [0, 1]], [1, 0], "value 2 is zero or not finite"),
])
def test_bad_binomial_systems(exponents, beta, message):
    with pytest.raises(brevanto.Error) as error:
        brevanto.binomial_solutions(exponents, beta)
    assert error.value.number == 95 and str(error.value) == message


def test_uncertified_solutions_warn():
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        result = brevanto.binomial_solutions([[1, 1], [1, 2]],
                                             [np.exp(700.0), np.exp(-700.0)])
    assert not result.certified and result.problem
    assert [w.category for w in caught] == [RuntimeWarning]


def test_polynomial_systems_in_the_root_and_start_calls():
    text = "x^3*y^5 + y^2 + x^2*y; x*y + x^2 - 1"
    assert brevanto.stable_mixed_volume(text) == 10
    counts = brevanto.root_counts([text.split(";")[0], text.split(";")[1]])
    assert (counts.torus, counts.affine) == (8, 10)
    assert sum(c.volume for c in brevanto.stable_cells(text).cells) == 10
    system = brevanto.start_system(text, seed=2)
    assert sum(len(c.solutions) for c in system.cells) == 8
