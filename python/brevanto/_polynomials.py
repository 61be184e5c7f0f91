"""Polynomial systems wherever the calls take supports.

``mixed_volume``, ``mixed_cells``, ``hull_vertices``, the root counts in
C^n (``stable_mixed_volume``, ``root_counts``, ``stable_cells``),
``start_system`` and ``affine_start_system`` take, besides supports, a
polynomial system:

- a string, read by :func:`parse_system`;
- a list (or tuple) of strings, one polynomial per string, read as the
  strings joined by ``";\\n"`` (so that string k, from 1, starts line k of
  the text that errors point into; a string that holds ``#`` is given one
  more line, so that its comment ends with it);
- a :class:`PolynomialSystem` (its supports);
- when sympy is installed (it is never required): a sympy expression, an
  equation ``sympy.Eq(lhs, rhs)`` (lhs - rhs) or a ``sympy.Poly``, or a list
  of them (strings may be mixed in). Expressions are printed by sympy and
  read by :func:`parse_system`, so they must be Laurent polynomials with
  rational, decimal or complex rational coefficients; a ``Poly`` gives its
  terms as they are (a coefficient that is not a rational number counts as
  1: a Poly's terms are never zero). Symbols whose names are not
  identifiers are renamed.

Anything else is taken as supports.
"""
import re
from typing import Any, Callable, List, Optional, Sequence

from . import _brevanto

_IDENTIFIER = re.compile(r"[A-Za-z_][A-Za-z0-9_]*\Z")


def _is_sympy(value: Any) -> bool:
    return type(value).__module__.split(".")[0] == "sympy"


def _safe_name(name: str, taken: set) -> str:
    """``name`` if the reader takes it as a variable, else a fresh one."""
    if _IDENTIFIER.match(name) and name not in ("I", "variables", "Q"):
        return name
    k = 0
    while "_s%d" % k in taken:
        k += 1
    return "_s%d" % k


def _sympy_text(value: Any) -> str:
    """The text of one sympy equation: an expression, Eq or Poly."""
    import sympy

    if isinstance(value, sympy.Poly):
        # A generator that is a number (sympy makes sqrt(2) one) belongs to
        # the coefficients.
        numbers = [g for g in value.gens if g.is_number]
        if numbers:
            value = sympy.Poly(value.as_expr(),
                               *[g for g in value.gens if not g.is_number])
        names = {}
        taken = set()
        for gen in value.gens:
            names[gen] = _safe_name(str(gen), taken)
            taken.add(names[gen])
        terms = []
        for monomial, coefficient in value.terms():
            factors = []
            if coefficient.is_Rational:
                factors.append("(%s)" % sympy.sstr(coefficient))
            for gen, e in zip(value.gens, monomial):
                if e:
                    factors.append("%s^%d" % (names[gen], e))
            terms.append("*".join(factors) if factors else "1")
        return " + ".join(terms) if terms else "0"
    if isinstance(value, sympy.Equality):
        value = value.lhs - value.rhs
    if not isinstance(value, sympy.Basic):
        raise TypeError("not a sympy expression: %r" % (value,))
    value = sympy.sympify(value)
    for node in sympy.preorder_traversal(value):
        if node.is_Atom:
            bad = not (node.is_Symbol or node.is_Rational or node.is_Float or
                       node == sympy.I)
        else:
            bad = not (node.is_Add or node.is_Mul or
                       (node.is_Pow and node.exp.is_Integer))
        if bad:
            raise TypeError("not a Laurent polynomial with rational "
                            "coefficients: %s (in %s)" % (node, value))
    renames = {}
    taken = {str(s) for s in value.free_symbols}
    for symbol in sorted(value.free_symbols, key=str):
        name = _safe_name(str(symbol), taken)
        if name != str(symbol):
            renames[symbol] = sympy.Symbol(name)
            taken.add(name)
    if renames:
        value = value.xreplace(renames)
    return sympy.sstr(value)


def _equation_text(value: Any) -> str:
    return value if isinstance(value, str) else _sympy_text(value)


def system_text(system: Any) -> Optional[str]:
    """The text of a polynomial system given in any of the forms above;
    None for anything that is not one (supports)."""
    if isinstance(system, str):
        return system
    if _is_sympy(system):
        return _sympy_text(system)
    if isinstance(system, (list, tuple)) and system and all(
            isinstance(e, str) or _is_sympy(e) for e in system):
        text = ""
        for e in system:
            part = _equation_text(e)
            text += part + ("\n;\n" if "#" in part else ";\n")
        return text
    return None


def as_supports(system: Any) -> Any:
    """Supports for the extension's calls: those of a polynomial system in
    any form above, else ``system`` itself."""
    if isinstance(system, _brevanto.PolynomialSystem):
        return system.supports
    text = system_text(system)
    if text is None:
        return system
    return _brevanto.parse_system(text).supports


def parse_system(text: Any) -> "_brevanto.PolynomialSystem":
    """parse_system(text) -> PolynomialSystem

    Reads a square polynomial system and expands it exactly (see the
    README's "Polynomial systems"): one polynomial per equation, separated
    by ``;``, ``#`` comments, ``+ - * / ^ **``, parentheses, integers,
    decimals (``1.5``, ``2e-3``) and quotients (``3/4``), ``I`` the
    imaginary unit, ``lhs = rhs``, division by monomials (negative
    exponents). ``text`` may also be any other form of a system that the
    calls take (a list of strings, sympy objects). Raises
    :class:`ParseError` (``.line``, ``.column``, ``.fault``, ``.number``)."""
    if isinstance(text, str):
        return _brevanto.parse_system(text)
    joined = system_text(text)
    if joined is None:
        raise TypeError("not a polynomial system: %r" % (text,))
    return _brevanto.parse_system(joined)


Progress = Callable[[int, int], object]


def mixed_volume(system: Any, *, progress: Optional[Progress] = None) -> int:
    """mixed_volume(system, *, progress=None) -> int

    The mixed volume (an exact int) of n supports of integer points in Z^n
    (lists, tuples or numpy arrays), or of the supports of a polynomial
    system (a string, a list of strings, a PolynomialSystem, sympy
    objects): the BKK bound on its isolated roots in the torus.
    progress(cells, volume), when given, is called about 20 times a second
    with the cells found so far and the exact sum of their volumes."""
    return _brevanto.mixed_volume(as_supports(system), progress=progress)


def mixed_cells(system: Any, lifting: Optional[Sequence[Sequence[float]]]
                = None, seed: Optional[int] = None, *,
                progress: Optional[Progress] = None) -> "_brevanto.MixedCells":
    """mixed_cells(system, lifting=None, seed=None, *, progress=None)
    -> MixedCells

    The mixed cells of the caller's lifting (one real per point, shaped like
    the supports) or of the lifting drawn from seed (0 to 2^32 - 1, default
    0), which the program draws when its clocks add up to it. ``system``:
    supports, or a polynomial system in any form that mixed_volume takes
    (the cells' point indices then index its terms, in parse_system's
    order). progress as for mixed_volume."""
    return _brevanto.mixed_cells(as_supports(system), lifting=lifting,
                                 seed=seed, progress=progress)


def hull_vertices(system: Any) -> List[List[int]]:
    """hull_vertices(system) -> list[list[int]]

    For every support the indices (increasing) of the vertices of its convex
    hull; of repeated points the first. ``system``: supports, or a
    polynomial system in any form that mixed_volume takes."""
    return _brevanto.hull_vertices(as_supports(system))


def stable_mixed_volume(system: Any, threads: int = 1, *,
                        progress: Optional[Progress] = None) -> int:
    """stable_mixed_volume(system, threads=1, *, progress=None) -> int

    The number of roots in C^n of a generic system with these supports
    (nonnegative exponents) when it has finitely many; else a bound on its
    isolated roots. ``system``: supports, or a polynomial
    system in any form that mixed_volume takes. progress(cells, volume):
    the stable cells found so far and the sum of their volumes."""
    return _brevanto.stable_mixed_volume(as_supports(system), threads=threads,
                                         progress=progress)


def root_counts(system: Any, threads: int = 1, *,
                progress: Optional[Progress] = None) -> "_brevanto.RootCounts":
    """root_counts(system, threads=1, *, progress=None) -> RootCounts

    The roots in the torus (the mixed volume), in C^n (the stable mixed
    volume) and the shifted bound (the origin added to every support).
    ``system`` and progress as for stable_mixed_volume."""
    return _brevanto.root_counts(as_supports(system), threads=threads,
                                 progress=progress)


def stable_cells(system: Any, seed: int = 0, threads: int = 1, *,
                 progress: Optional[Progress] = None
                 ) -> "_brevanto.StableCells":
    """stable_cells(system, seed=0, threads=1, *, progress=None)
    -> StableCells

    The stable mixed cells of the augmented supports. ``system`` and
    progress as for stable_mixed_volume; point indices index its terms in
    parse_system's order."""
    return _brevanto.stable_cells(as_supports(system), seed=seed,
                                  threads=threads, progress=progress)


def start_system(system: Any, seed: Optional[int] = None,
                 lifting: Optional[Sequence[Sequence[float]]] = None,
                 coefficients: Optional[Sequence[Sequence[complex]]] = None
                 ) -> "_brevanto.StartSystem":
    """start_system(system, seed=None, lifting=None, coefficients=None)
    -> StartSystem

    The start system of a polyhedral homotopy: the mixed cells of the
    lifting drawn from seed (default 0) with unit-circle coefficients drawn
    from seed too, or of the caller's lifting and coefficients (shaped like
    the supports). Iterate ``.cells`` for each cell's start solutions.
    ``system``: supports, or a polynomial system in any form that
    mixed_volume takes (its terms in parse_system's order)."""
    return _brevanto.start_system(as_supports(system), seed=seed,
                                  lifting=lifting, coefficients=coefficients)


def affine_start_system(system: Any, seed: int = 0,
                        threads: int = 1) -> "_brevanto.AffineStartSystem":
    """affine_start_system(system, seed=0, threads=1) -> AffineStartSystem

    The start points in C^n: the stable cells of seed with coefficients
    drawn from seed, the added origins' after the points'. Iterate
    ``.cells`` for each cell's solutions, vanishing coordinates and affine
    points. ``system`` as for stable_mixed_volume."""
    return _brevanto.affine_start_system(as_supports(system), seed=seed,
                                         threads=threads)
