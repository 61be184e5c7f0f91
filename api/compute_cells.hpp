// The whole computation of mixed_cells on a run that the caller owns, for
// callers that need the run's search-order tables afterwards (the command
// line writes the cell file from them), and of mixed_volume; both under
// RunSettings that the public calls leave at their defaults.
#pragma once

#include <cstdint>

#include "api/run_data.hpp"
#include "brevanto/brevanto.hpp"

namespace brevanto {

// The caller's cells of a streaming computation, as the search finds them.
class CellReceiver {
 public:
  virtual ~CellReceiver() = default;
  // The next cell (numbered from 1 since the last restart).
  virtual void cell(const Cell& cell) = 0;
  // The cells so far are void: the cells are listed again from the first.
  virtual void restart() = 0;
};

// How the lifting of a computation is made, and its threads.
struct CellsRequest {
  const Lifting* given = nullptr;  // the caller's values, or
  std::int32_t seed = 0;           // drawn from this seed
  int threads = 1;                 // threads of the search (run.threads)
  // Cancellation and progress (api/run_control.hpp), or null for none.
  const Options* options = nullptr;
  RunSettings settings;  // the run's engine and reduction (run.settings)
  // Cells handed on as the search finds them instead of kept: the result's
  // cells stay empty (its mixed volume and `generic` are set, and
  // run.cell_count), the run's store holds a window of cells only, and its
  // blocks go to `sink` (may be null; the cell file, say) as they are
  // checked, restarts included.
  bool stream = false;
  CellSink* sink = nullptr;
  // With `stream`: every cell in the caller's terms, as kept cells are.
  CellReceiver* receiver = nullptr;
  // Only the mixed volume is wanted (not the cells, their count or the
  // kept points): large supports may keep points that are not vertices
  // (filter_run_supports with volume_only).
  bool volume_only = false;
};

// compute_cells: filter, lifting, search order (traced back to the
// caller's points), enumeration, and the cells in the caller's terms.
// `run` must be fresh; on return it holds the run's tables as the program
// leaves them before its volume sum: the points in search order (the
// user's coordinates), the cell store and the cell count; mixed_volume is
// set to the sum of the cell volumes. Errors are thrown as
// brevanto::Error.
MixedCells compute_cells(const Supports& supports, const CellsRequest& request,
                         RunData& run);

// mixed_volume(supports, options) under `settings`.
Volume compute_mixed_volume(const Supports& supports, const Options& options,
                            const RunSettings& settings);

}  // namespace brevanto
