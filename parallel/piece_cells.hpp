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
  PreparedCells prepared;  // by the sink of the run's store, if any
};

inline void start_piece_cells(PieceCells& piece, int n) {
  piece.store.n = n;
  piece.store.capacity = 0;
  piece.store.data = Table<std::int32_t>{};
  piece.count = 0;
  piece.prepared = PreparedCells{};
}

// On the thread that finished the piece: the sink of the run's store `cells`
// (if it has one) prepares the piece's cells for their turn.
inline void prepare_piece_cells(const CellStore& cells, PieceCells& piece) {
  if (cells.sink != nullptr && piece.count > 0) {
    cells.sink->prepare(CIMat{piece.store.data.data(), cells.n}, piece.count,
                        piece.prepared);
  }
}

// Appends the piece's cells after cell `cell_count` of `cells` (same n) and
// releases the piece's storage. A store with a sink hands the cells it holds
// on, then the piece's, straight from the piece.
inline void append_piece_cells(PieceCells& piece, CellStore& cells,
                               std::int32_t& cell_count) {
  if (piece.count > 0) {
    const std::int64_t total =
        static_cast<std::int64_t>(cell_count) + piece.count;
    if (total > std::numeric_limits<std::int32_t>::max()) {
      fatal_internal("cell count passes the 32-bit range");
    }
    if (cells.sink != nullptr) {
      hand_on_cells(cells, cell_count);
      cells.sink->take(CIMat{piece.store.data.data(), cells.n},
                       static_cast<std::int64_t>(cell_count) + 1, piece.count,
                       &piece.prepared);
      cells.handed = total;
    } else {
      reserve_cell(cells, total);
      const std::size_t column = static_cast<std::size_t>(cells.n);
      std::memcpy(cells.data.data() +
                      static_cast<std::size_t>(cell_count) * 2u * column,
                  piece.store.data.data(),
                  static_cast<std::size_t>(piece.count) * 2u * column *
                      sizeof(std::int32_t));
    }
    cell_count = static_cast<std::int32_t>(total);
  }
  piece.store.data = Table<std::int32_t>{};
  piece.store.capacity = 0;
  piece.count = 0;
  piece.prepared = PreparedCells{};
}

}  // namespace brevanto
