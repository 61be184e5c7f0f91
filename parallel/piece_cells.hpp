// The cells of one piece of a search, kept apart until they are appended to
// the run's cell store in piece order.
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>

#include "common/cell_store.hpp"
#include "common/fatal.hpp"

namespace brevanto {

// A cell store of its own, starting empty (it grows by doubling as cells
// are written), and the number of cells in it.
struct PieceCells {
  CellStore store;
  std::int32_t count = 0;
};

inline void start_piece_cells(PieceCells& piece, int n) {
  piece.store.n = n;
  piece.store.capacity = 0;
  piece.store.data = Table<std::int32_t>{};
  piece.count = 0;
}

// Appends the piece's cells after cell `cell_count` of `cells` (same n) and
// releases the piece's storage.
inline void append_piece_cells(PieceCells& piece, CellStore& cells,
                               std::int32_t& cell_count) {
  if (piece.count > 0) {
    const std::int64_t total =
        static_cast<std::int64_t>(cell_count) + piece.count;
    if (total > std::numeric_limits<std::int32_t>::max()) {
      fatal_internal("cell count passes the 32-bit range");
    }
    reserve_cell(cells, total);
    const std::size_t column = static_cast<std::size_t>(cells.n);
    std::memcpy(
        cells.data.data() + static_cast<std::size_t>(cell_count) * 2u * column,
        piece.store.data.data(),
        static_cast<std::size_t>(piece.count) * 2u * column *
            sizeof(std::int32_t));
    cell_count = static_cast<std::int32_t>(total);
  }
  piece.store.data = Table<std::int32_t>{};
  piece.store.capacity = 0;
  piece.count = 0;
}

}  // namespace brevanto
