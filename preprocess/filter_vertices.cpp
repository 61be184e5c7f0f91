#include "preprocess/filter_vertices.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "common/table.hpp"
#include "preprocess/mark_hull_vertices.hpp"
#include "preprocess/screen_interior_points.hpp"

namespace brevanto {

// For each support the marking sees the points lifted by their Euclidean
// distance from one reference point r in (0,1)^n. That height is strictly
// convex along every line that misses r, so the upper hull of the lifted
// support has exactly the hull vertices as its vertices, each distinct one
// once.
//
// Work data (allocated once, sized by input_total, reused per support):
//   reference r(1..n); constraint matrix (n+1) x input_total, column j =
//   (p_j as reals, -1.0); heights(1..m); hull flags(1..m); difference(1..n);
//   the marking's vertex state and kernel scratch; keep flags(1..m) of the
//   screen; survivors(1..m): the support's point number of the marking's
//   column j.
//
// With the screen on, the marking sees only the points the screen keeps, in
// input order. The points it drops are interior points of the hull, so the
// vertex set, the vertex of greatest height and the input order of the
// vertices are those of the whole support.
void filter_vertices(int n, int input_total, std::int32_t& point_count,
                     CIMat input_points, IMat point_matrix, CIVec input_counts,
                     IVec vertex_counts, RandomState& random) {
  filter_vertices(n, input_total, point_count, input_points, point_matrix,
                  input_counts, vertex_counts, random, InteriorScreen::kOn);
}

void filter_vertices(int n, int input_total, std::int32_t& point_count,
                     CIMat input_points, IMat point_matrix, CIVec input_counts,
                     IVec vertex_counts, RandomState& random,
                     InteriorScreen screen) {
  const int N = n + 1;
  const std::size_t total =
      input_total > 0 ? static_cast<std::size_t>(input_total) : 0;
  Table<double> reference(static_cast<std::size_t>(n));
  Table<double> constraints(static_cast<std::size_t>(N) * total);
  Table<double> heights(total);
  Table<std::int32_t> flags(total);
  Table<double> difference(static_cast<std::size_t>(n));
  const VertexStateStorage hull_state(N, input_total > 0 ? input_total : 0);
  const WalkWorkStorage hull_work(N, input_total > 0 ? input_total : 0);
  const HullWork work{hull_state.view(), hull_work.view()};
  Table<std::int32_t> keep_flags(total), survivor_table(total);
  const DVec r = reference.vec();
  const DMat A = constraints.mat(N);
  const DVec c = heights.vec();
  const IVec hull = flags.vec();
  const DVec diff = difference.vec();
  const IVec keep = keep_flags.vec();
  const IVec survivor = survivor_table.vec();

  // The reference point: n draws, coordinate 1 first.
  for (int i = 1; i <= n; ++i) r(i) = next_random(random);

  for (int j = 1; j <= input_total; ++j) A(N, j) = -1.0;

  point_count = 0;
  int start = 1;  // input column of the first point of support k
  for (int k = 1; k <= n; ++k) {
    const int m = input_counts(k) > 0 ? input_counts(k) : 0;
    int kept = 0;
    if (m > 0) {
      const CIMat support{&input_points(1, start), n};
      if (screen == InteriorScreen::kOn) {
        screen_interior_points(n, m, support, keep);
      } else {
        for (int j = 1; j <= m; ++j) keep(j) = 1;
      }
      int marked = 0;  // columns of the marking
      for (int j = 1; j <= m; ++j) {
        if (keep(j) == 0) continue;
        survivor(++marked) = j;
        for (int i = 1; i <= n; ++i) {
          A(i, marked) = static_cast<double>(support(i, j));
        }
      }
      // c_j = sqrt(sum_i (p_j(i) - r(i))^2), squares added in coordinate order.
      for (int j = 1; j <= marked; ++j) {
        for (int i = 1; i <= n; ++i) diff(i) = A(i, j) - r(i);
        double sum = 0.0;
        for (int i = 1; i <= n; ++i) sum += diff(i) * diff(i);
        c(j) = std::sqrt(sum);
      }
      mark_hull_vertices(N, marked, A, c, hull, work);
      for (int j = 1; j <= marked; ++j) {
        if ((hull(j) & 1) == 0) continue;
        ++kept;
        const int to = point_count + kept;
        for (int i = 1; i <= n; ++i) {
          point_matrix(i, to) = support(i, survivor(j));
        }
      }
    }
    vertex_counts(k) = kept;
    point_count += kept;
    start += m;
  }
}

}  // namespace brevanto
