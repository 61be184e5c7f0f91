// The cells of one piece of a search, kept apart until they are appended to
// the run's cell store in piece order.
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "common/cell_store.hpp"
#include "common/fatal.hpp"
#include "parallel/cell_spill.hpp"

namespace brevanto {

// A cell store of its own, starting empty (it grows by doubling as cells
// are written), and the number of cells in it. With a spill (a run whose
// cells go on), the store holds a window of the piece's cells and the
// spill has the others, in order before them.
struct PieceCells {
  CellStore store;
  std::int32_t count = 0;
  PreparedCells prepared;  // by the sink of the run's store, if any
  std::unique_ptr<PieceSpill> spill;
};

inline void start_piece_cells(PieceCells& piece, int n) {
  piece.store.n = n;
  piece.store.capacity = 0;
  piece.store.data = Table<std::int32_t>{};
  piece.store.sink = nullptr;
  piece.store.handed = 0;
  piece.store.window = 0;
  piece.count = 0;
  piece.prepared = PreparedCells{};
  piece.spill.reset();
}

// On the worker, after start_piece_cells: when the sink of the run's store
// `cells` has a spill, the piece keeps a small window of cells and spills
// the rest.
inline void spill_piece_cells(const CellStore& cells, PieceCells& piece) {
  if (cells.sink == nullptr) return;
  CellSpill* spill = cells.sink->spill();
  if (spill == nullptr) return;
  piece.spill.reset(new PieceSpill(*spill, *cells.sink, cells.n));
  piece.store.sink = piece.spill.get();
  piece.store.window = piece_window_cells(cells.n);
}

// On the thread that finished the piece: the sink of the run's store `cells`
// (if it has one) prepares the piece's cells for their turn.
inline void prepare_piece_cells(const CellStore& cells, PieceCells& piece) {
  if (cells.sink == nullptr || piece.count == 0) return;
  const std::int64_t held = piece.count - piece.store.handed;
  PreparedCells tail;
  tail.ready = true;
  if (held > 0) {
    cells.sink->prepare(CIMat{piece.store.data.data(), cells.n},
                        static_cast<std::int32_t>(held), tail);
  }
  if (piece.spill != nullptr && !piece.spill->blocks.empty()) {
    piece.prepared = piece.spill->prepared;
    merge_prepared(piece.prepared, tail);
  } else {
    piece.prepared = tail;
  }
}

// Appends the piece's cells after cell `cell_count` of `cells` (same n) and
// releases the piece's storage. A store with a sink hands the cells it holds
// on, then the piece's, straight from the piece (its spill first).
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
      // The piece's preparation goes with its first block, nothing more
      // with the others.
      PreparedCells nothing;
      nothing.ready = true;
      bool first = true;
      const auto prepared = [&]() -> const PreparedCells* {
        if (!piece.prepared.ready) return nullptr;
        if (!first) return &nothing;
        first = false;
        return &piece.prepared;
      };
      std::int64_t next = static_cast<std::int64_t>(cell_count) + 1;
      if (piece.spill != nullptr) {
        std::vector<std::int32_t> read;
        for (PieceSpill::Block& b : piece.spill->blocks) {
          if (b.kept.empty() && !piece.spill->read_block(b, read)) {
            fatal_internal("spilled cells cannot be read back");
          }
          const std::vector<std::int32_t>& block =
              b.kept.empty() ? read : b.kept;
          cells.sink->take(CIMat{block.data(), cells.n}, next, b.count,
                           prepared());
          next += b.count;
        }
      }
      const std::int64_t held = piece.count - piece.store.handed;
      if (held > 0) {
        cells.sink->take(CIMat{piece.store.data.data(), cells.n}, next,
                         static_cast<std::int32_t>(held), prepared());
      }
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
  piece.spill.reset();
}

}  // namespace brevanto
