// Where the labels of a run come from: the caller's support and point.
#pragma once

#include <cstddef>
#include <vector>

#include "api/run_data.hpp"

namespace brevanto {

// A caller's point: supports[support][index], both 0-based.
struct LabelOrigin {
  std::size_t support = 0;
  std::size_t index = 0;
};

// trace_filtered_labels: the origin of every label 1..point_count (entry
// j - 1 for label j) right after filter_run_supports, while the supports are
// still in input order. The filter keeps input order within a support and,
// of repeated points, the first: a kept point comes from the first input
// point of its support with the same coordinates.
std::vector<LabelOrigin> trace_filtered_labels(const RunData& run);

// trace_search_order: for labels in the order that order_run_supports will
// give, the label each has before it (entry j - 1 for search label j).
// Call it after the filter and before order_run_supports; it orders copies
// of the points and vertex counts, carrying the labels in place of the
// lifting (the order depends on the points and counts alone).
std::vector<std::size_t> trace_search_order(const RunData& run);

}  // namespace brevanto
