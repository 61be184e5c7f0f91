/*
 * Dispatches one cell search: the homotopy tracker gets the first try unless the reference engine
 * is forced, and its boolean result decides whether the reference enumeration runs instead.
 */
#include "api/search_engine.hpp"

#include "enumeration/enumerate_mixed_cells.hpp"
#include "homotopy/track_mixed_cells.hpp"

namespace brevanto {

void search_mixed_cells(int n, int point_count, CIVec last_labels,
                        CIVec first_labels, CIVec vertex_counts, CIMat points,
                        CDVec lifting, CellStore& cells,
                        std::int32_t& cell_count, SearchEngine engine,
                        int threads, SearchControl* control) {
  // kAutomatic and kHomotopy behave alike here; the engine test must come first so that kReference
  // short-circuits before the tracker can write to `cells`.
  if (engine != SearchEngine::kReference &&
      track_mixed_cells(n, point_count, last_labels, first_labels,
                        vertex_counts, points, lifting, cells, cell_count,
                        nullptr, StageOrder::kSearch, threads, control)) {
    return;
  }
  // Reached for kReference or after the tracker returned false, with the same `cells` and
  // `cell_count` to fill.
  enumerate_mixed_cells(n, point_count, last_labels, first_labels,
                        vertex_counts, points, lifting, cells, cell_count,
                        control);
}

}  // namespace brevanto
