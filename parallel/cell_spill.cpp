/*
 * Moves blocks of cells out of memory into one shared scratch file and back. A piece's sink
 * prepares each block with the run's sink, folds the result into a running summary, then writes
 * the block and records its offset. Offsets come from one atomic end counter, so pieces can write
 * concurrently; open must succeed first.
 */
#include "parallel/cell_spill.hpp"

#include <cstdlib>
#include <string_view>

namespace brevanto {

CellSpill::~CellSpill() {
  if (file_.slot >= 0) platform_close(file_);
}

bool CellSpill::open() {
  const char* dir = std::getenv("TMPDIR");
  if (dir != nullptr && *dir != '\0' && platform_open_scratch(dir, file_))
    return true;
  return platform_open_scratch("/tmp", file_);
}

// Cells must be packed with ld equal to n, since read sizes the block by n alone.
bool CellSpill::write(CIMat cells, std::int32_t count, std::uint64_t& offset) {
  const std::size_t bytes = static_cast<std::size_t>(count) * 2u *
                            static_cast<std::size_t>(cells.ld) *
                            sizeof(std::int32_t);
  // Reserves the range before writing, so no two writers overlap; a failed write just leaves a
  // gap.
  offset = end_.fetch_add(bytes);
  return platform_write_at(
             file_, offset,
             std::string_view(reinterpret_cast<const char*>(cells.p), bytes)) ==
         WriteOutcome::kWritten;
}

bool CellSpill::read(int n, std::uint64_t offset, std::int32_t count,
                     std::vector<std::int32_t>& out) {
  out.resize(static_cast<std::size_t>(count) * 2u *
             static_cast<std::size_t>(n));
  const std::size_t bytes = out.size() * sizeof(std::int32_t);
  std::size_t done = 0;
  // A short read continues where it stopped; zero bytes count as failure, which also prevents an
  // endless loop.
  while (done < bytes) {
    std::size_t got = 0;
    if (!platform_read_at(file_, offset + done,
                          reinterpret_cast<char*>(out.data()) + done,
                          bytes - done, got) ||
        got == 0)
      return false;
    done += got;
  }
  platform_release_range(file_, offset, bytes);
  return true;
}

void merge_prepared(PreparedCells& into, const PreparedCells& more) {
  // Nothing here sets ready back to true, so one unready block marks the whole sum.
  if (!more.ready) {
    into.ready = false;
    return;
  }
  into.volume.add(more.volume);
  into.lowest = into.lowest && more.lowest;
  into.generic = into.generic && more.generic;
}

void PieceSpill::take(CIMat cells, std::int64_t first, std::int32_t count,
                      const PreparedCells* given) {
  (void)first;
  (void)given;
  PreparedCells block;
  run_.prepare(cells, count, block);
  if (blocks.empty()) {
    prepared = block;
  } else {
    merge_prepared(prepared, block);
  }
  Block b;
  b.count = count;
  // The offset is set even on failure, so a filled kept is what marks a block held in memory.
  if (!spill_.write(cells, count, b.offset)) {
    b.kept.assign(cells.p, cells.p + static_cast<std::size_t>(count) * 2u *
                                         static_cast<std::size_t>(n_));
  }
  blocks.push_back(std::move(b));
}

void PieceSpill::restart() {
  // A piece's cells are only ever appended.
}

std::int64_t piece_window_cells(int n) {
  // A cell takes 8n bytes: n = 8 gives 1024 cells, while n = 1000 gives 8, raised to 16.
  const std::int64_t cells =
      (std::int64_t{1} << 16) / (8 * static_cast<std::int64_t>(n < 1 ? 1 : n));
  return cells < 16 ? 16 : cells;
}

}  // namespace brevanto
