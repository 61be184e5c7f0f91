#include "api/trace_labels.hpp"

#include <algorithm>
#include <cstdint>
#include <numeric>

#include "common/fatal.hpp"
#include "common/table.hpp"
#include "preprocess/order_supports.hpp"

namespace brevanto {

namespace {

// The input columns of support k's kept points by one walk in input order:
// the filter keeps the first copy of each point it keeps, in input order, so
// every kept point is the first input point at or after the last one found
// that equals it. False when a kept point is not found that way.
bool trace_in_input_order(CIMat input, CIMat kept, int n, int start, int m,
                          int first_label, int count, LabelOrigin* origins,
                          std::size_t k) {
  int j = start;
  const int end = start + m;
  for (int label = first_label; label < first_label + count; ++label) {
    const auto same = [&](int col) {
      for (int i = 1; i <= n; ++i)
        if (input(i, col) != kept(i, label)) return false;
      return true;
    };
    while (j < end && !same(j)) ++j;
    if (j == end) return false;
    origins[label - 1] = LabelOrigin{k, static_cast<std::size_t>(j - start)};
    ++j;
  }
  return true;
}

}  // namespace

std::vector<LabelOrigin> trace_filtered_labels(const RunData& run) {
  const int n = run.n;
  const CIMat input = run.input_points.mat(n);
  const CIMat kept = run.points.mat(n);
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
    const int count = run.vertex_counts.vec()(k);
    if (trace_in_input_order(input, kept, n, start, m, label + 1, count,
                             origins.data(), static_cast<std::size_t>(k - 1))) {
      label += count;
      start += m;
      continue;
    }
    sorted.resize(static_cast<std::size_t>(m));
    std::iota(sorted.begin(), sorted.end(), start);
    // Stable: of equal points the first in input order comes first.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](int a, int b) { return less(input, a, input, b); });
    for (int v = 1; v <= count; ++v) {
      ++label;
      const auto found = std::lower_bound(
          sorted.begin(), sorted.end(), label,
          [&](int column, int l) { return less(input, column, kept, l); });
      if (found == sorted.end() || less(kept, label, input, *found)) {
        fatal_internal("a kept point is not a point of its support");
      }
      origins[static_cast<std::size_t>(label - 1)] =
          LabelOrigin{static_cast<std::size_t>(k - 1),
                      static_cast<std::size_t>(*found - start)};
    }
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
