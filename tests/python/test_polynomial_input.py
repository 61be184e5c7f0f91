"""brevanto --json FILE on polynomial systems: products, powers, terms that
cancel, comments, decimals and rationals, against gfan's mixed volume of
the same polynomials expanded here (by an expander of this test's own, in
exact fractions)."""
import itertools
import json
import os
import random
import shutil
import subprocess
from fractions import Fraction

import pytest

PROGRAM = os.environ.get("BREVANTO_PROGRAM", "brevanto")
GFAN = shutil.which("gfan")


class Poly:
    """A Laurent polynomial: {exponent tuple: Fraction}, zero terms gone."""

    def __init__(self, n, terms=None):
        self.n = n
        self.terms = {e: c for e, c in (terms or {}).items() if c != 0}

    @staticmethod
    def constant(n, c):
        return Poly(n, {(0,) * n: Fraction(c)})

    @staticmethod
    def variable(n, i):
        return Poly(n, {tuple(1 if a == i else 0 for a in range(n)): 1})

    def __add__(self, other):
        t = dict(self.terms)
        for e, c in other.terms.items():
            t[e] = t.get(e, 0) + c
        return Poly(self.n, t)

    def __neg__(self):
        return Poly(self.n, {e: -c for e, c in self.terms.items()})

    def __sub__(self, other):
        return self + (-other)

    def __mul__(self, other):
        t = {}
        for (e, c), (f, d) in itertools.product(self.terms.items(),
                                                other.terms.items()):
            g = tuple(a + b for a, b in zip(e, f))
            t[g] = t.get(g, 0) + c * d
        return Poly(self.n, t)

    def __pow__(self, k):
        r = Poly.constant(self.n, 1)
        for _ in range(k):
            r = r * self
        return r


def random_factor(rng, names):
    """A small factor as (text, Poly): a binomial or trinomial with decimal
    or rational coefficients, or a monomial."""
    n = len(names)
    kind = rng.randrange(3)
    if kind == 0:
        i, j = rng.sample(range(n), 2) if n > 1 else (0, 0)
        c = Fraction(rng.randint(1, 9), rng.choice([1, 2, 4]))
        text = "(%s - %s/%s*%s)" % (names[i], c.numerator, c.denominator,
                                    names[j])
        return text, Poly.variable(n, i) - Poly.constant(n, c) * \
            Poly.variable(n, j)
    if kind == 1:
        i = rng.randrange(n)
        text = "(1.5*%s + 2e-1 - %s^2)" % (names[i], names[i])
        x = Poly.variable(n, i)
        return text, Poly.constant(n, Fraction(3, 2)) * x + \
            Poly.constant(n, Fraction(1, 5)) - x ** 2
    i = rng.randrange(n)
    k = rng.randint(1, 3)
    return "%s**%d" % (names[i], k), Poly.variable(n, i) ** k


def random_equation(rng, names):
    """Text and expansion of a sum of products and powers, with a part that
    cancels exactly."""
    n = len(names)
    texts, total = [], Poly(n)
    for _ in range(rng.randint(2, 3)):
        ft, fp = random_factor(rng, names)
        gt, gp = random_factor(rng, names)
        k = rng.randint(1, 2)
        texts.append("%s*(%s)^%d" % (ft, gt, k))
        total = total + fp * gp ** k
    # (a + b)^2 - a^2 - 2*a*b leaves b^2 alone: the other terms cancel.
    a, b = rng.sample(names, 2) if n > 1 else (names[0], names[0])
    texts.append("(%s + %s)^2 - %s^2 - 2*%s*%s" % (a, b, a, a, b))
    pa = Poly.variable(n, names.index(a))
    pb = Poly.variable(n, names.index(b))
    total = total + (pa + pb) ** 2 - pa ** 2 - Poly.constant(n, 2) * pa * pb
    texts.append("1")
    total = total + Poly.constant(n, 1)
    return " + ".join(texts), total


def gfan_volume(supports):
    text = "{" + ",".join(
        "{" + ",".join("(" + ",".join(str(c) for c in p) + ")" for p in s) +
        "}" for s in supports) + "}"
    done = subprocess.run([GFAN, "_mixedvolume", "--vectorinput"], input=text,
                          capture_output=True, text=True, check=True)
    return int(done.stdout.split()[-1])


@pytest.mark.skipif(GFAN is None, reason="gfan is not installed")
@pytest.mark.parametrize("n, seed", [(2, 1), (2, 2), (3, 3), (3, 4), (4, 5)])
def test_polynomial_file_against_gfan(tmp_path, n, seed):
    rng = random.Random(seed)
    names = ["x", "y", "z", "w"][:n]
    lines = ["# a system of %d equations" % n]
    expanded = []
    for k in range(n):
        text, poly = random_equation(rng, names)
        lines.append("%s;   # equation %d" % (text, k + 1))
        expanded.append(poly)
    path = tmp_path / "system.txt"
    path.write_text("\n".join(lines) + "\n")
    done = subprocess.run([PROGRAM, "--json", "--with-cells", "--seed", "5",
                           str(path)], capture_output=True, text=True,
                          check=False)
    assert done.returncode == 0, done.stderr
    result = json.loads(done.stdout)
    order = [names.index(v) for v in result["variables"]]
    assert sorted(order) == list(range(n))
    supports = [sorted(tuple(e[i] for i in order) for e in p.terms)
                for p in expanded]
    assert [sorted(map(tuple, s)) for s in result["supports"]] == supports
    assert result["mixed_volume"] == gfan_volume(supports)
    assert result["cells"] == len(result["mixed_cells"])


def test_polynomial_errors_name_their_place(tmp_path):
    path = tmp_path / "bad.txt"
    path.write_text("x + y;\n2x - 1;\n")
    done = subprocess.run([PROGRAM, str(path)], capture_output=True,
                          text=True, check=False)
    assert done.returncode == 59 and done.stdout == ""
    assert done.stderr.startswith("brevanto: %s:2:2: severe (59): " % path)
