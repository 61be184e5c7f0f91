// The cell store: n rows, two columns per mixed cell, growing on demand.
//
// Mixed cell k (1-based, in the order found) occupies columns 2k-1 and 2k;
// row L holds the two point labels of the edge taken at search level L, the
// smaller label first. The store starts with room for kInitialCellCapacity
// cells, taken as zero pages, and doubles whenever a run finds more.
//
// A store with a sink holds a window of cells only: whenever the window is
// full its cells are handed to the sink, in cell order, and the store keeps
// the cells after them, so that its memory does not grow with the count.
#pragma once

#include <cstdint>

#include "common/arrays.hpp"
#include "common/mixed_volume.hpp"
#include "common/table.hpp"

namespace brevanto {

// What a sink worked out for a block of cells before it takes them.
struct PreparedCells {
  bool ready = false;
  MixedVolume volume;  // the sum of the block's cell volumes
  // Checks of the block's cells that a sink may make (true: none failed).
  bool lowest = true;
  bool generic = true;
};

// Where a store's cells go as the search finds them.
class CellSink {
 public:
  virtual ~CellSink() = default;
  // Any thread, while the search runs: the work on a block of cells (n rows,
  // cell c in columns 2c-1 and 2c) that does not depend on its place in the
  // run, done where the block was found (a finished piece of a parallel
  // search, on its worker) so that take() has less to do.
  virtual void prepare(CIMat cells, std::int32_t count,
                       PreparedCells& out) const {
    (void)cells;
    (void)count;
    out.ready = false;
  }
  // Cells first .. first + count - 1 of the run, in order: cell first + c - 1
  // is columns 2c-1 and 2c of `cells` (n rows); `prepared` (may be null) as
  // prepare() left it for this block. Called on the thread that owns the
  // store.
  virtual void take(CIMat cells, std::int64_t first, std::int32_t count,
                    const PreparedCells* prepared) = 0;
  // The search lists its cells again from cell 1 (a wider arithmetic, a
  // second enumeration): every cell taken so far is void.
  virtual void restart() = 0;
  // Any thread: where the pieces of a parallel search may set their cells
  // aside while they wait for their turn (parallel/cell_spill.hpp), or null
  // (they keep them in memory).
  virtual class CellSpill* spill() { return nullptr; }
};

struct CellStore {
  int n = 0;
  std::int64_t capacity = 0;  // cells the store has room for
  Table<std::int32_t> data;   // n x (2 * capacity), column-major
  // With a sink, cells 1..handed went to it and `data` holds cells
  // handed + 1, handed + 2, ... from its first column on.
  CellSink* sink = nullptr;
  std::int64_t handed = 0;
  std::int64_t window = 0;  // cells held before they go on; 0: about 1 MB
};

// Creates the store for dimension n with room for kInitialCellCapacity cells,
// all entries zero. A byte size of the initial store that does not fit in 32
// bits (n of 269 or more) is the fatal size-overflow stop.
void create_cell_store(CellStore& store, int n);

// Makes room for cell number `cell` (1-based); grows by doubling. With a
// sink: a cell number at or below the cells already handed on means the
// search started over (the sink's restart); when the window is full, cells
// handed + 1 .. cell - 1 go to the sink first.
void reserve_cell(CellStore& store, std::int64_t cell);

// The columns of cell `cell` (1-based): column 1 and 2 of the view are the
// cell's; valid until the next reserve_cell.
inline IMat cell_columns(const CellStore& store, std::int64_t cell) {
  return IMat{
      store.data.data() + static_cast<std::size_t>(store.n) * 2u *
                              static_cast<std::size_t>(cell - store.handed - 1),
      store.n};
}

// With a sink: cells handed + 1 .. cell_count go to it (after its restart
// when cell_count is below the cells handed on: the search started over),
// so that every cell of the run has been handed on. Nothing without a sink.
void hand_on_cells(CellStore& store, std::int32_t cell_count);

// n x (2 * capacity) view of a store without a sink; valid until the next
// reserve_cell.
inline IMat cell_store_view(const CellStore& store) {
  return IMat{store.data.data(), store.n};
}

}  // namespace brevanto
