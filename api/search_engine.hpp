// Which search lists the mixed cells of a run.
//
// The reference search (enumeration/) and the homotopy search (homotopy/)
// find the same cells for a lifting of the random source (the homotopy
// search lists row L as support L). The automatic choice takes the homotopy
// search; the reference search runs when a lifting value is not a draw of
// the random source (the homotopy search needs its exact integer).
#pragma once

#include <cstdint>

#include "common/arrays.hpp"
#include "common/cell_store.hpp"
#include "common/search_control.hpp"

namespace brevanto {

// kAutomatic is the program's own choice; tests and the pinned program
// force one of the others for a run (RunSettings, api/run_data.hpp).
enum class SearchEngine { kAutomatic, kReference, kHomotopy };

// search_mixed_cells: the arguments of enumerate_mixed_cells; runs `engine`.
// A forced homotopy search whose lifting has no exact integers falls back to
// the reference search. The homotopy search runs on `threads` threads (the
// same cells in the same order); the reference search on one. `control` (may
// be null) is polled as the search goes.
void search_mixed_cells(int n, int point_count, CIVec last_labels,
                        CIVec first_labels, CIVec vertex_counts, CIMat points,
                        CDVec lifting, CellStore& cells,
                        std::int32_t& cell_count, SearchEngine engine,
                        int threads = 1, SearchControl* control = nullptr);

}  // namespace brevanto
