"""Polynomial systems in the Python module: parse_system's values and errors,
polynomial arguments of the calls (strings, lists of strings, sympy), and
random systems against two oracles: sympy's expansion (terms and exact
coefficients) and gfan's mixed volume of the expanded supports."""
import os
import random
import re
import shutil
import subprocess
from fractions import Fraction

import numpy as np
import pytest

import brevanto
from test_brevanto import check_cells


def cyclic_text(n):
    """cyclic-n: sum over i of x_i ... x_{i+k-1}, k = 1 .. n-1; prod - 1."""
    names = ["x%d" % i for i in range(n)]
    equations = []
    for k in range(1, n):
        equations.append(" + ".join(
            "*".join(names[(i + a) % n] for a in range(k)) for i in range(n)))
    equations.append("*".join(names) + " - 1")
    return ";\n".join(equations)


def test_parse_system_values():
    s = brevanto.parse_system(
        "variables y, x;  # declared order\n"
        "x^2 + 3/4*x*y - 1.5;\n"
        "(x - y)**2 - x^2 + 2e-3*I/y")
    assert s.variables == ["y", "x"]
    assert s.supports == [[(0, 2), (1, 1), (0, 0)],
                          [(1, 1), (2, 0), (-1, 0)]]
    F = Fraction
    assert s.coefficients == [
        [(F(1), F(0)), (F(3, 4), F(0)), (F(-3, 2), F(0))],
        [(F(-2), F(0)), (F(1), F(0)), (F(0), F(1, 500))]]


@pytest.mark.parametrize("text, number, line, column, fault", [
    ("x + 2y; y", 59, 1, 6,
     "missing operator before 'y' (a product needs '*')"),
    ("x;\n(y", 59, 2, 3, "'(' at line 2, column 1 is not closed"),
    ("x^4294967296; y", 64, 1, 2,
     "power 4294967296 out of the 32-bit range"),
    ("x; y;\nx*y", 95, 2, 1, "3 equations in 2 variables (x, y): a system "
     "needs as many equations as variables"),
    ("x/(x - 1); y", 95, 1, 2,
     "division by a polynomial of 2 terms (only a monomial divides)"),
])
def test_parse_errors_carry_number_and_place(text, number, line, column,
                                             fault):
    with pytest.raises(brevanto.ParseError) as caught:
        brevanto.parse_system(text)
    e = caught.value
    assert isinstance(e, brevanto.Error) and isinstance(e, ValueError)
    assert (e.number, e.line, e.column, e.fault) == (number, line, column,
                                                     fault)
    assert str(e) == "line %d, column %d: %s" % (line, column, fault)


@pytest.mark.parametrize("n, expected", [(3, 6), (4, 16), (5, 70), (6, 156)])
def test_cyclic_systems_as_text(n, expected):
    assert brevanto.mixed_volume(cyclic_text(n)) == expected


def test_a_list_of_strings_is_one_equation_per_string():
    equations = cyclic_text(5).split(";\n")
    assert brevanto.mixed_volume(equations) == 70
    assert brevanto.mixed_volume(tuple(equations)) == 70
    # A comment in a string ends with the string; string k starts line k
    # of the text that errors point into.
    assert brevanto.mixed_volume(["x + y  # first", "x - y + 1"]) == 1
    with pytest.raises(brevanto.ParseError) as caught:
        brevanto.mixed_volume(["x + y", "x - (y"])
    assert (caught.value.line, caught.value.column) == (2, 7)


def test_cells_of_a_text_index_its_terms():
    text = "x^3 + y^2 - x*y + 1; (x + 2)*(y - 1) - 7/2"
    supports = brevanto.parse_system(text).supports
    result = brevanto.mixed_cells(text, seed=11)
    assert result.mixed_volume == brevanto.mixed_volume(supports)
    check_cells(supports, result)
    assert brevanto.hull_vertices(text) == brevanto.hull_vertices(supports)
    system = brevanto.parse_system(text)
    assert brevanto.mixed_volume(system) == result.mixed_volume


def test_normals_and_liftings_are_numpy_arrays():
    result = brevanto.mixed_cells(cyclic_text(4), seed=5)
    normal = result[0].normal
    assert isinstance(normal, np.ndarray) and normal.dtype == np.float64
    assert normal.shape == (4,)
    assert all(isinstance(w, np.ndarray) and w.dtype == np.float64
               for w in result.lifting)
    assert [w.shape for w in result.lifting] == [(4,), (4,), (4,), (2,)]


def test_sympy_expressions_equations_and_polys():
    sympy = pytest.importorskip("sympy")
    x, y, z = sympy.symbols("x y z")
    assert brevanto.mixed_volume(
        [x + y + z, x*y + y*z + z*x, sympy.Eq(x*y*z, 1)]) == 6
    # Poly terms as they are; a number that sympy made a generator
    # (sqrt(2)) goes back to the coefficients.
    assert brevanto.mixed_volume(
        [sympy.Poly(x + y + z), sympy.Poly(x*y + y*z + z*x, x, y, z),
         sympy.Poly(sympy.sqrt(2)*x*y*z - 1)]) == 6
    # Mixed with strings; exact rationals, floats, I, Laurent terms.
    s = brevanto.parse_system(
        [x / y + sympy.Rational(3, 4) * y - sympy.Float("1.5"),
         "(x - y)^2 - x^2 + 2*I*x"])
    assert s.supports == [[(1, -1), (0, 1), (0, 0)],
                          [(1, 1), (0, 2), (1, 0)]]
    assert s.coefficients[0][2] == (Fraction(-3, 2), Fraction(0))
    assert s.coefficients[1][2] == (Fraction(0), Fraction(2))
    # Symbols the reader could not name are renamed.
    odd = sympy.Symbol("x[0]")
    assert brevanto.parse_system([odd + y, odd - y]).variables == ["_s0", "y"]
    # A single expression is a system of one equation.
    assert brevanto.mixed_volume((x - 1)**3 * (x + 2)) == 4


@pytest.mark.parametrize("make", [
    lambda s, x: s.sin(x) + 1,
    lambda s, x: s.sqrt(x) - 2,
    lambda s, x: s.sqrt(2) * x - 2,
    lambda s, x: s.pi * x - 1,
])
def test_sympy_non_polynomials_raise_type_error(make):
    sympy = pytest.importorskip("sympy")
    x = sympy.Symbol("x")
    with pytest.raises(TypeError, match="not a Laurent polynomial"):
        brevanto.mixed_volume([make(sympy, x)])


# ---- Random systems against sympy and gfan ----

NAMES = ["x", "y", "z", "w", "i", "a1", "x_2", "Q", "e"]


class Writer:
    """One random expression written twice: for brevanto (decimals, ^ or **,
    comments, line breaks) and for sympy (exact rationals, **)."""

    def __init__(self, rng, names):
        self.rng = rng
        self.names = names

    def number(self):
        r = self.rng
        kind = r.randrange(5)
        if kind == 0:
            v = r.randint(1, 9)
            return str(v), str(v)
        if kind == 1:
            p, q = r.randint(1, 20), r.randint(2, 9)
            return "%d/%d" % (p, q), "(%d/%d)" % (p, q)
        if kind == 2:
            digits = r.randint(1, 999)
            return "%d.%02d" % (digits // 100, digits % 100), \
                "(%d/100)" % digits
        if kind == 3:
            m, e = r.randint(1, 99), r.randint(-3, 2)
            b = "%de%d" % (m, e)
            s = "(%d*10**%d)" % (m, e) if e >= 0 else \
                "(%d/10**%d)" % (m, -e)
            return b, s
        return "I", "I"

    def power(self):
        return "^" if self.rng.random() < 0.5 else "**"

    def monomial(self, laurent):
        r = self.rng
        b, s = [], []
        for name in r.sample(self.names, r.randint(1, 2)):
            e = r.randint(1, 3)
            if laurent and r.random() < 0.2:
                e = -e
            if e == 1:
                b.append(name)
                s.append(name)
            else:
                op = self.power()
                b.append("%s%s%s" % (name, op, e if e > 0 else "(%d)" % e))
                s.append("%s**(%d)" % (name, e))
        return "*".join(b), "*".join(s)

    def term(self):
        cb, cs = self.number()
        mb, ms = self.monomial(laurent=True)
        return cb + "*" + mb, cs + "*" + ms

    def small_sum(self):
        parts = [self.term() for _ in range(self.rng.randint(2, 3))]
        if self.rng.random() < 0.5:
            parts.append(self.number())
        return ("(" + " - ".join(p[0] for p in parts) + ")",
                "(" + " - ".join(p[1] for p in parts) + ")")

    def chunk(self):
        r = self.rng
        kind = r.randrange(6)
        if kind == 0:
            return self.term()
        if kind == 1:  # a product of sums
            a, b = self.small_sum(), self.small_sum()
            return a[0] + "*" + b[0], a[1] + "*" + b[1]
        if kind == 2:  # a power of a sum
            a = self.small_sum()
            e = r.randint(2, 3)
            return a[0] + self.power() + str(e), a[1] + "**" + str(e)
        if kind == 3:  # terms that cancel: (a + b)^2 against its expansion
            a, b = self.term(), self.term()
            return ("((%s + %s)^2 - (%s)^2 - 2*(%s)*(%s) - (%s)**2)" %
                    (a[0], b[0], a[0], a[0], b[0], b[0]),
                    "0")
        if kind == 4:  # division by a monomial
            a = self.small_sum()
            cb, cs = self.number()
            mb, ms = self.monomial(laurent=False)
            return ("%s/(%s*%s)" % (a[0], cb, mb),
                    "%s/(%s*%s)" % (a[1], cs, ms))
        # a sum that comes back to one term
        a = self.term()
        return ("((%s + 1) - 1)" % a[0], a[1])

    def equation(self):
        b, s = [], []
        for k in range(self.rng.randint(2, 4)):
            cb, cs = self.chunk()
            sign = " - " if k and self.rng.random() < 0.4 else " + "
            b.append((sign if k else "") + cb)
            s.append((sign if k else "") + "(" + cs + ")")
            if self.rng.random() < 0.3:
                b.append("  # a comment: ; + ^ (\n   ")
        return "".join(b), "".join(s)


def sympy_terms(expression, symbols):
    """The expanded Laurent polynomial as {exponent tuple: (re, im)}."""
    import sympy
    sums = {}
    for term in sympy.Add.make_args(sympy.expand(expression)):
        if term == 0:
            continue
        # sympy keeps the real and the imaginary part of a coefficient in
        # two terms of the same monomial.
        coefficient, monomial = term.as_independent(*symbols)
        powers = monomial.as_powers_dict()
        key = tuple(int(powers.get(s, 0)) for s in symbols)
        sums[key] = sums.get(key, 0) + coefficient
    terms = {}
    for key, coefficient in sums.items():
        re, im = coefficient.as_real_imag()
        if re != 0 or im != 0:
            terms[key] = (Fraction(int(re.p), int(re.q)),
                          Fraction(int(im.p), int(im.q)))
    return terms


def gfan_mixed_volume(supports):
    text = "{" + ",".join(
        "{" + ",".join("(" + ",".join(map(str, p)) + ")" for p in support) +
        "}" for support in supports) + "}"
    out = subprocess.run(["gfan", "_mixedvolume", "--vectorinput"],
                         input=text, capture_output=True, text=True,
                         check=True)
    return int(out.stdout.split()[-1])


def random_system(rng):
    """A random square text and its sympy equations over the same names:
    variables in the order of first appearance where every name appears,
    else (and at random) declared, or in gfan's form."""
    n = rng.randint(2, 4)
    names = rng.sample(NAMES, n)
    writer = Writer(rng, names)
    texts, sympy_texts = [], []
    for _ in range(n):
        b, s = writer.equation()
        texts.append(b)
        sympy_texts.append(s)
    used = set(re.findall(r"[A-Za-z_][A-Za-z0-9_]*", " ".join(texts)))
    form = rng.randrange(3) if used.issuperset(names) else rng.randrange(1, 3)
    if form == 0:
        text = "# a random system\n" + ";\n".join(texts) + "\n"
    elif form == 1:
        text = "variables %s;  # declared\n%s;" % (", ".join(names),
                                                   ";\n".join(texts))
    else:
        text = "Q[%s]\n{%s}\n" % (",".join(names), ",\n".join(texts))
    return text, names, sympy_texts


def test_random_systems_agree_with_sympy_and_gfan():
    sympy = pytest.importorskip("sympy")
    if shutil.which("gfan") is None:
        pytest.skip("gfan is not installed")
    rng = random.Random(20261230)
    systems = int(os.environ.get("BREVANTO_RANDOM_POLYNOMIAL_SYSTEMS", "40"))
    checked = 0
    while checked < systems:
        text, names, sympy_texts = random_system(rng)
        symbols = sympy.symbols(names)
        local = dict(zip(names, symbols))
        local["I"] = sympy.I
        expected = [sympy_terms(sympy.sympify(s, locals=local), symbols)
                    for s in sympy_texts]
        if any(not terms for terms in expected):
            with pytest.raises(brevanto.ParseError, match="identically zero"):
                brevanto.parse_system(text)
            continue
        system = brevanto.parse_system(text)
        order = [system.variables.index(name) for name in names]
        for k, terms in enumerate(expected):
            got = {tuple(p[v] for v in order): c for p, c in
                   zip(system.supports[k], system.coefficients[k])}
            assert got == terms, "equation %d of\n%s" % (k + 1, text)
        # gfan on sympy's supports, shifted to non-negative exponents.
        supports = []
        for terms in expected:
            points = list(terms)
            low = [min(p[v] for p in points) for v in range(len(names))]
            supports.append([[p[v] - low[v] for v in range(len(names))]
                             for p in points])
        assert brevanto.mixed_volume(text) == gfan_mixed_volume(supports), \
            text
        checked += 1
