#include "api/run_control.hpp"

#include <string>
#include <utility>

#include "api/exact_volume.hpp"
#include "common/errors.hpp"
#include "common/fatal.hpp"
#include "volume/cell_volume.hpp"

namespace brevanto {

void make_search_control(std::optional<SearchControl>& control,
                         const Options& options, SearchControl::Report report) {
  if (options.cancel == nullptr && !options.progress) return;
  if (!options.progress) report = nullptr;
  control.emplace(options.cancel, std::move(report), options.progress_interval);
}

RunControl::RunControl(RunData& run, const Options& options)
    : run_(run), options_(options), start_(std::chrono::steady_clock::now()) {
  make_search_control(control_, options,
                      [this](const CellStore& cells, std::int32_t count) {
                        this->report(cells, count);
                      });
  if (control_) run_.control = &*control_;
}

RunControl::~RunControl() {
  if (control_) run_.control = nullptr;
}

void RunControl::check() const {
  if (control_) control_->stop_if_cancelled();
}

void RunControl::report(const CellStore& cells, std::int32_t count) {
  const int n = run_.n;
  // The edge matrices of the volume sum, which comes after the search.
  const CellVolumeWork work{run_.edge_matrix_wide.mat(n),
                            run_.edge_matrix_wider.mat(n)};
  // The user's points: the images of reduced coordinates (the search's
  // points) keep the cells, not their volumes.
  const CIMat points =
      run_.reduced ? run_.user_points.mat(n) : run_.points.mat(n);
  if (cells.sink != nullptr) {
    // The cells go on as they are found, their volumes summed into the
    // run's: the cells handed on so far.
    if (cells.handed > summed_) {
      volume_ = to_volume(run_.mixed_volume);
      summed_ = static_cast<std::int32_t>(cells.handed);
    }
  } else {
    const CIMat view = cell_store_view(cells);
    MixedVolume added;
    MixedVolume volume;
    for (std::int32_t k = summed_ + 1; k <= count; ++k) {
      cell_volume(n, points, view, k, work, volume);
      added.add(volume);
    }
    if (count > summed_) {
      volume_ += to_volume(added);
      summed_ = count;
    }
  }
  Progress progress;
  progress.cells = summed_;
  progress.volume = volume_;
  progress.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start_)
          .count();
  options_.progress(progress);
}

const Volume* RunControl::finish() {
  if (!options_.progress) return nullptr;
  report(run_.cells, run_.cell_count);
  return &volume_;
}

}  // namespace brevanto
