"""Types of the compiled extension brevanto._brevanto."""
from typing import (Callable, Iterable, Iterator, List, Optional,
                    SupportsIndex, Tuple)

Point = Iterable[SupportsIndex]
Support = Iterable[Point]
Supports = Iterable[Support]
Lifting = Iterable[Iterable[float]]

__version__: str

class Error(ValueError):
    number: int

class Cell:
    @property
    def points(self) -> List[Tuple[int, int]]: ...
    @property
    def normal(self) -> List[float]: ...
    @property
    def volume(self) -> int: ...

class MixedCells:
    @property
    def cells(self) -> List[Cell]: ...
    @property
    def mixed_volume(self) -> int: ...
    @property
    def lifting(self) -> List[List[float]]: ...
    def __len__(self) -> int: ...
    def __iter__(self) -> Iterator[Cell]: ...
    def __getitem__(self, index: int) -> Cell: ...

Progress = Callable[[int, int], object]  # (cells so far, their volume)

def mixed_volume(supports: Supports, *,
                 progress: Optional[Progress] = None) -> int: ...
def mixed_cells(supports: Supports, lifting: Optional[Lifting] = None,
                seed: Optional[SupportsIndex] = None, *,
                progress: Optional[Progress] = None) -> MixedCells: ...
def hull_vertices(supports: Supports) -> List[List[int]]: ...

class CellFileCell:
    @property
    def rows(self) -> List[Tuple[int, int]]: ...
    @property
    def points(self) -> List[Tuple[int, int]]: ...

class CellFile:
    n: int
    cell_count: int
    @property
    def mixed_volume(self) -> int: ...
    cells: List[CellFileCell]
    @property
    def points(self) -> List[Tuple[int, ...]]: ...
    @property
    def labels(self) -> List[Tuple[int, int]]: ...
    blocks: List[int]
    first_labels: List[int]
    def __len__(self) -> int: ...

def read_cell_file(path: str,
                   supports: Optional[Supports] = None) -> CellFile: ...
