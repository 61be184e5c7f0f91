// The mixed-cell search.
#pragma once

#include <cstdint>

#include "common/arrays.hpp"
#include "common/cell_store.hpp"
#include "common/search_control.hpp"

namespace brevanto {

// enumerate_mixed_cells: finds every mixed cell of the lifted supports
// (support k owns labels first_labels(k)..last_labels(k) of points, n x T,
// with lifting(1..T)) and appends each to `cells`, growing it as needed.
// Row L of a cell is the edge taken at search level L, smaller label first.
// cell_count is set to 0 on entry and counts the cells written.
// `control` (may be null) is polled with `cells` every kControlSteps steps
// of the search; once its flag is set the call ends with Error
// kErrorCancelled.
void enumerate_mixed_cells(int n, int point_count, CIVec last_labels,
                           CIVec first_labels, CIVec vertex_counts,
                           CIMat points, CDVec lifting, CellStore& cells,
                           std::int32_t& cell_count,
                           SearchControl* control = nullptr);

}  // namespace brevanto
