// The cell store: n rows, two columns per mixed cell, growing on demand.
//
// Mixed cell k (1-based, in the order found) occupies columns 2k-1 and 2k;
// row L holds the two point labels of the edge taken at search level L, the
// smaller label first. The store starts with room for kInitialCellCapacity
// cells, taken as zero pages, and doubles whenever a run finds more.
#pragma once

#include <cstdint>

#include "common/arrays.hpp"
#include "common/table.hpp"

namespace brevanto {

struct CellStore {
  int n = 0;
  std::int64_t capacity = 0;  // cells the store has room for
  Table<std::int32_t> data;   // n x (2 * capacity), column-major
};

// Creates the store for dimension n with room for kInitialCellCapacity cells,
// all entries zero. A byte size of the initial store that does not fit in 32
// bits (n of 269 or more) is the fatal size-overflow stop.
void create_cell_store(CellStore& store, int n);

// Makes room for cell number `cell` (1-based); grows by doubling.
void reserve_cell(CellStore& store, std::int64_t cell);

// n x (2 * capacity) view; valid until the next reserve_cell.
inline IMat cell_store_view(const CellStore& store) {
  return IMat{store.data.data(), store.n};
}

}  // namespace brevanto
