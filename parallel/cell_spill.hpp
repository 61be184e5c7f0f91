// Cells set aside in a file while they wait for their turn: the pieces of a
// parallel search whose cells go on (a store with a sink) keep a small
// window of cells each and spill the rest into one unnamed file of the run,
// which they read back when their turn comes. So the memory of the cells
// found ahead of their turn stays bounded, however far the search runs
// ahead of the piece whose cells are next.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/arrays.hpp"
#include "common/cell_store.hpp"
#include "common/platform.hpp"

namespace brevanto {

// One unnamed file of spilled cells, written and read from any thread.
class CellSpill {
 public:
  CellSpill() = default;
  CellSpill(const CellSpill&) = delete;
  CellSpill& operator=(const CellSpill&) = delete;
  ~CellSpill();
  // An unnamed file in $TMPDIR (else /tmp); false when none can be made.
  bool open();
  // Writes `count` cells of `cells` (n rows, 2 columns each) at a place of
  // their own and sets `offset` to it; false when the write fails.
  bool write(CIMat cells, std::int32_t count, std::uint64_t& offset);
  // Reads `count` cells of n rows from `offset` into `out` (resized), and
  // gives their room back; false when the read fails.
  bool read(int n, std::uint64_t offset, std::int32_t count,
            std::vector<std::int32_t>& out);

 private:
  PlatformFile file_;
  std::atomic<std::uint64_t> end_{0};
};

// The sink of one piece's store: blocks of the piece's window go into the
// spill, prepared first by the sink of the run's store (`run`), where the
// piece was found. A block the spill cannot take stays in memory.
class PieceSpill : public CellSink {
 public:
  PieceSpill(CellSpill& spill, const CellSink& run, int n)
      : spill_(spill), run_(run), n_(n) {}
  void take(CIMat cells, std::int64_t first, std::int32_t count,
            const PreparedCells* prepared) override;
  void restart() override;

  struct Block;
  // The cells of a spilled block into `out`, their room given back.
  bool read_block(const Block& block, std::vector<std::int32_t>& out) {
    return spill_.read(n_, block.offset, block.count, out);
  }

  struct Block {
    std::int32_t count = 0;
    std::uint64_t offset = 0;        // in the spill, or
    std::vector<std::int32_t> kept;  // the cells, when the spill failed
  };
  std::vector<Block> blocks;  // in cell order
  PreparedCells prepared;     // of every block so far (ready when any)

 private:
  CellSpill& spill_;
  const CellSink& run_;
  int n_;
};

// Cells a piece keeps in memory before it spills them: about 64 kilobytes.
std::int64_t piece_window_cells(int n);

// The sum of two preparations of consecutive blocks into `into`.
void merge_prepared(PreparedCells& into, const PreparedCells& more);

}  // namespace brevanto
