/*
 * Adds up the volumes of cells as blocks of them arrive, then hands each block to the next sink if
 * there is one. A block's volume may be computed ahead by prepare, which leaves the run's total
 * alone; take adds that result, or computes the volume itself when none is ready. A restart clears
 * the total here and down the chain.
 */
#include "api/stream_cells.hpp"

#include <cstdint>
#include <vector>

#include "volume/cell_volume.hpp"

namespace brevanto {

RunCellStream::~RunCellStream() {
  // Detaches only while the store still points here, so a sink installed since then stays.
  if (run_.cells.sink == this) run_.cells.sink = nullptr;
}

namespace {

// The sum of the volumes of cells 1..count of `cells` on `points`.
void add_volumes(int n, CIMat points, CIMat cells, std::int32_t count,
                 const CellVolumeWork& work, MixedVolume& sum) {
  MixedVolume wide;
  for (int c = 1; c <= count; ++c) {
    Int128 volume = 0;
    // The 128-bit form is tried first; when it reports failure, the same cell is computed again as
    // a MixedVolume.
    if (cell_volume(n, points, cells, c, work, volume)) {
      sum.add(static_cast<unsigned __int128>(volume));
    } else {
      cell_volume(n, points, cells, c, work, wide);
      sum.add(wide);
    }
  }
}

}  // namespace

// The user's points: while the search runs on reduced coordinates,
// `points` holds their images.
CIMat RunCellStream::user_points() const {
  const int n = run_.n;
  return run_.reduced ? run_.user_points.mat(n) : run_.points.mat(n);
}

void RunCellStream::prepare(CIMat cells, std::int32_t count,
                            PreparedCells& out) const {
  const int n = run_.n;
  // Local scratch, not the run's matrices that take uses, so calls of prepare share no work space.
  std::vector<std::int64_t> wide(static_cast<std::size_t>(n) * n);
  std::vector<Int128> wider(static_cast<std::size_t>(n) * n);
  const CellVolumeWork work{Mat<std::int64_t>{wide.data(), n},
                            Mat<Int128>{wider.data(), n}};
  out.volume = MixedVolume{};
  add_volumes(n, user_points(), cells, count, work, out.volume);
  out.ready = true;
}

void RunCellStream::take(CIMat cells, std::int64_t first, std::int32_t count,
                         const PreparedCells* prepared) {
  const int n = run_.n;
  if (prepared != nullptr && prepared->ready) {
    run_.mixed_volume.add(prepared->volume);
  } else {
    const CellVolumeWork work{run_.edge_matrix_wide.mat(n),
                              run_.edge_matrix_wider.mat(n)};
    add_volumes(n, user_points(), cells, count, work, run_.mixed_volume);
  }
  if (next_ != nullptr) next_->take(cells, first, count, prepared);
}

CellSpill* RunCellStream::spill() {
  // Concurrent first calls make one spill. If opening fails, spill_ stays null and later calls
  // return null without trying again.
  std::call_once(spill_once_, [this] {
    std::unique_ptr<CellSpill> made(new CellSpill);
    if (made->open()) spill_ = std::move(made);
  });
  return spill_.get();
}

void RunCellStream::restart() {
  run_.mixed_volume = MixedVolume{};
  if (next_ != nullptr) next_->restart();
}

}  // namespace brevanto
