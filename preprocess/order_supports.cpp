#include "preprocess/order_supports.hpp"

#include <cstddef>
#include <cstdint>
#include <utility>

#include "common/table.hpp"

namespace brevanto {
namespace {

// Linear shape: every coordinate of columns from..to is at most 1 (signed,
// so negative coordinates pass) and no column has two coordinates equal
// to 1. An empty support has the shape.
bool is_linear_support(int n, const IMat& points, int from, int to) {
  for (int j = from; j <= to; ++j) {
    int ones = 0;
    for (int i = 1; i <= n; ++i) {
      const std::int32_t v = points(i, j);
      if (v > 1) return false;
      if (v == 1) ++ones;
    }
    if (ones > 1) return false;
  }
  return true;
}

// Doubled shape: every coordinate of columns from..to is 0 or 2 and no
// column has two coordinates equal to 2. An empty support has the shape.
bool is_doubled_support(int n, const IMat& points, int from, int to) {
  for (int j = from; j <= to; ++j) {
    int twos = 0;
    for (int i = 1; i <= n; ++i) {
      const std::int32_t v = points(i, j);
      if (v != 0 && v != 2) return false;
      if (v == 2) ++twos;
    }
    if (twos > 1) return false;
  }
  return true;
}

// Exchange sort of places first..n by count, fewest first: place k takes
// any later place l with a strictly smaller count, the order entries going
// along. Equal counts are never exchanged; the sort is not stable.
void sort_places_by_count(int n, int first, const IVec& counts,
                          const IVec& order) {
  for (int k = first; k <= n - 1; ++k) {
    for (int l = k + 1; l <= n; ++l) {
      if (counts(l) < counts(k)) {
        std::swap(counts(k), counts(l));
        std::swap(order(k), order(l));
      }
    }
  }
}

}  // namespace

// Work data: copies of point matrix columns 1..point_count (n x point_count)
// and of lifting(1..point_count); old start/end labels (n each) from the
// incoming counts; order(k) = old number of the support at place k.
//
// Leading support: the last linear support in input order, dropped when
// exactly one support has a count other than n and that count is 2;
// if one is kept, the first doubled support (if any) leads instead and goes
// to place 1, and places 2..n are sorted by count. Without a leading
// support all n places are sorted by count.
void order_supports(int n, int point_count, IVec vertex_counts,
                    IMat point_matrix, IVec first_labels, IVec last_labels,
                    DVec lifting) {
  const std::size_t total =
      point_count > 0 ? static_cast<std::size_t>(point_count) : 0;
  Table<std::int32_t> point_copy(static_cast<std::size_t>(n) * total);
  Table<double> lifting_copy(total);
  Table<std::int32_t> old_start_table(static_cast<std::size_t>(n));
  Table<std::int32_t> old_end_table(static_cast<std::size_t>(n));
  Table<std::int32_t> order_table(static_cast<std::size_t>(n));
  const IMat old_points = point_copy.mat(n);
  const DVec old_lifting = lifting_copy.vec();
  const IVec old_start = old_start_table.vec();
  const IVec old_end = old_end_table.vec();
  const IVec order = order_table.vec();

  for (int j = 1; j <= point_count; ++j) {
    for (int i = 1; i <= n; ++i) old_points(i, j) = point_matrix(i, j);
    old_lifting(j) = lifting(j);
  }

  for (int k = 1; k <= n; ++k) {
    old_start(k) = k == 1 ? 1 : old_start(k - 1) + vertex_counts(k - 1);
    old_end(k) = k == 1 ? vertex_counts(1) : old_end(k - 1) + vertex_counts(k);
    order(k) = k;
  }

  int leading = 0;
  for (int k = 1; k <= n; ++k) {
    if (is_linear_support(n, old_points, old_start(k), old_end(k))) leading = k;
  }
  if (leading != 0) {
    int differing = 0;
    int differing_count = 0;
    for (int k = 1; k <= n; ++k) {
      if (vertex_counts(k) != n) {
        ++differing;
        differing_count = vertex_counts(k);
      }
    }
    if (differing == 1 && differing_count == 2) leading = 0;
  }

  if (leading == 0) {
    sort_places_by_count(n, 1, vertex_counts, order);
  } else {
    for (int k = 1; k <= n; ++k) {
      if (is_doubled_support(n, old_points, old_start(k), old_end(k))) {
        leading = k;
        break;
      }
    }
    if (leading != 1) {
      std::swap(vertex_counts(1), vertex_counts(leading));
      std::swap(order(1), order(leading));
    }
    sort_places_by_count(n, 2, vertex_counts, order);
  }

  for (int k = 1; k <= n; ++k) {
    first_labels(k) = k == 1 ? 1 : first_labels(k - 1) + vertex_counts(k - 1);
    last_labels(k) =
        k == 1 ? vertex_counts(1) : last_labels(k - 1) + vertex_counts(k);
  }

  // Rebuild: support order(k)'s block of the copies goes to labels
  // first_labels(k)..last_labels(k), its points in their old order.
  for (int k = 1; k <= n; ++k) {
    const int from = old_start(order(k));
    for (int offset = 0; offset < vertex_counts(k); ++offset) {
      const int to = first_labels(k) + offset;
      for (int i = 1; i <= n; ++i)
        point_matrix(i, to) = old_points(i, from + offset);
      lifting(to) = old_lifting(from + offset);
    }
  }
}

}  // namespace brevanto
