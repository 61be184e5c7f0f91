// A caller's Options bound to one run: the SearchControl that the run's
// search polls, whose report hands the Options' progress callback the cells
// found so far and the exact sum of their volumes.
//
//   RunControl control(run, options);  // run.control set
//   ... the phases, control.check() between them ...
//   enumerate_run_cells(run);          // progress about every interval
//   control.finish();                  // the final figures
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "api/run_data.hpp"
#include "brevanto/brevanto.hpp"
#include "common/cell_store.hpp"
#include "common/search_control.hpp"

namespace brevanto {

// Makes `control` when `options` give a flag or a progress callback (else
// leaves it empty, and the search reads nothing); `report` is its report
// when there is a progress callback.
void make_search_control(std::optional<SearchControl>& control,
                         const Options& options, SearchControl::Report report);

class RunControl {
 public:
  // Sets run.control when `options` give a flag or a progress callback
  // (else it stays null and the search reads nothing); the destructor
  // resets it. `run` and `options` must outlive the control. The reports
  // use the edge matrices of create_run_cell_store.
  RunControl(RunData& run, const Options& options);
  ~RunControl();
  RunControl(const RunControl&) = delete;
  RunControl& operator=(const RunControl&) = delete;

  // Error kErrorCancelled once the flag is set (between phases).
  void check() const;
  // The last report, after the search: run.cell_count cells of run.cells,
  // their volumes summed on the run's points, as the result sums them.
  // Returns the sum, or null when there is no progress callback.
  const Volume* finish();

 private:
  // The report of the search: cells 1..count of `cells`, their volumes on
  // the user's points.
  void report(const CellStore& cells, std::int32_t count);

  RunData& run_;
  const Options& options_;
  std::optional<SearchControl> control_;
  std::chrono::steady_clock::time_point start_;
  // Cells 1..summed_ of the search, and the sum of their volumes. A wider
  // arithmetic tier lists the same cells again from cell 1, so a prefix
  // once summed stays valid and the reported counts never decrease.
  std::int32_t summed_ = 0;
  Volume volume_;
};

}  // namespace brevanto
