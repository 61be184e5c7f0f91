"""Mixed volumes and mixed cells of lattice supports (BKK root counts).

The calls are those of the compiled extension ``brevanto._brevanto``, given
here under the package's name: ``mixed_volume``, ``mixed_cells``,
``hull_vertices`` (on supports or polynomial systems: strings, lists of
strings, sympy objects), ``parse_system``, the roots in C^n
(``stable_mixed_volume``, ``root_counts``, ``stable_cells``), the start
points of a polyhedral homotopy (``start_system``, ``binomial_solutions``,
``affine_start_system`` for the roots in C^n)
and the exceptions ``Error`` (a ``ValueError`` with the program's error
number in ``.number``) and ``ParseError`` (an ``Error`` with ``.line`` and
``.column``). ``python3 -m brevanto`` runs the command line.
"""
from . import _brevanto
from ._brevanto import *  # noqa: F401,F403 (every public binding)
# The calls that take supports take polynomial systems too.
from ._polynomials import (hull_vertices, mixed_cells, mixed_volume,  # noqa
                           parse_system, root_counts, stable_cells,
                           stable_mixed_volume, start_system)
from ._polynomials import affine_start_system  # noqa: F401

__version__ = _brevanto.__version__
__all__ = [name for name in dir(_brevanto) if not name.startswith("_")]

# Classes and the exception show as brevanto.Cell, brevanto.Error, ... in
# reprs and tracebacks, the names a user imports them by.
for _name in __all__:
    _value = getattr(_brevanto, _name)
    if isinstance(_value, type):
        _value.__module__ = __name__
del _name, _value
