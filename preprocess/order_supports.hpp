// Support ordering: the search order of the supports and their label ranges.
#pragma once

#include <cstdint>

#include "common/arrays.hpp"

namespace brevanto {

// order_supports: permutes whole supports in place (vertex_counts,
// point_matrix columns 1..point_count and lifting(1..point_count) together):
// a support of the special simplex shape first when the supports allow it,
// otherwise all sorted by vertex count with a non-stable exchange sort.
// Writes first_labels(k), last_labels(k): the label range of support k in the
// new order.
void order_supports(int n, int point_count, IVec vertex_counts,
                    IMat point_matrix, IVec first_labels, IVec last_labels,
                    DVec lifting);

}  // namespace brevanto
