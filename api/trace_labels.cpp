/*
 * Maps labels back through the two steps that renumber points, the vertex filter and the support
 * ordering. The first function finds each kept point in the input by its coordinates, the second
 * replays the ordering on copies and reads off how the labels moved. Both take the run as const
 * and depend on being called between those two steps.
 */
#include "api/trace_labels.hpp"

#include <algorithm>
#include <cstdint>
#include <numeric>

#include "common/fatal.hpp"
#include "common/table.hpp"
#include "preprocess/order_supports.hpp"

namespace brevanto {

std::vector<LabelOrigin> trace_filtered_labels(const RunData& run) {
  const int n = run.n;
  const CIMat input = run.input_points.mat(n);
  const CIMat kept = run.points.mat(n);
  // Lexicographic order on columns, which may come from different matrices; equal columns compare
  // false both ways.
  const auto less = [&](CIMat m1, int j1, CIMat m2, int j2) {
    for (int i = 1; i <= n; ++i) {
      if (m1(i, j1) != m2(i, j2)) return m1(i, j1) < m2(i, j2);
    }
    return false;
  };

  std::vector<LabelOrigin> origins(
      static_cast<std::size_t>(std::max(run.point_count, 0)));
  std::vector<int> sorted;  // input columns of one support, by coordinates
  int start = 1;            // input column of the first point of support k
  int label = 0;
  for (int k = 1; k <= n; ++k) {
    const int m = run.input_counts.vec()(k);
    sorted.resize(static_cast<std::size_t>(m));
    std::iota(sorted.begin(), sorted.end(), start);
    // Stable: of equal points the first in input order comes first.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](int a, int b) { return less(input, a, input, b); });
    for (int v = 1; v <= run.vertex_counts.vec()(k); ++v) {
      ++label;
      // Lands on the first of a group of equal columns, which after the stable sort is the
      // earliest input copy.
      const auto found = std::lower_bound(
          sorted.begin(), sorted.end(), label,
          [&](int column, int l) { return less(input, column, kept, l); });
      // The bound only rules out a smaller column; this second test rules out a larger one,
      // leaving equality.
      if (found == sorted.end() || less(kept, label, input, *found)) {
        fatal_internal("a kept point is not a point of its support");
      }
      // With start = 4 and k = 2, a match in input column 5 gives support 1, index 1.
      origins[static_cast<std::size_t>(label - 1)] =
          LabelOrigin{static_cast<std::size_t>(k - 1),
                      static_cast<std::size_t>(*found - start)};
    }
    // Advances by the input count, not the kept count, because start indexes input columns.
    start += m;
  }
  return origins;
}

std::vector<std::size_t> trace_search_order(const RunData& run) {
  const int n = run.n;
  const int T = run.point_count;
  const std::size_t count = static_cast<std::size_t>(std::max(T, 0));
  Table<std::int32_t> counts(static_cast<std::size_t>(n));
  Table<std::int32_t> points(static_cast<std::size_t>(n) * count);
  Table<double> tags(count);
  Table<std::int32_t> first(static_cast<std::size_t>(n));
  Table<std::int32_t> last(static_cast<std::size_t>(n));
  std::copy(run.vertex_counts.data(), run.vertex_counts.data() + n,
            counts.data());
  std::copy(run.points.data(), run.points.data() + n * count, points.data());
  // Labels travel in the lifting's place as doubles, which hold every 32-bit integer exactly.
  for (int j = 1; j <= T; ++j) tags.vec()(j) = j;
  order_supports(n, T, counts.vec(), points.mat(n), first.vec(), last.vec(),
                 tags.vec());
  std::vector<std::size_t> before(count);
  for (int j = 1; j <= T; ++j) {
    before[static_cast<std::size_t>(j - 1)] =
        static_cast<std::size_t>(tags.vec()(j));
  }
  return before;
}

}  // namespace brevanto
