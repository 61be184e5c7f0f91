/*
 * Relates the points of one support in stages that share one vertex state. The completed start
 * basis relates its own points, pivots of the point walks add more pairs, and a pair walk runs
 * only for entries still undecided. Each walk starts from the vertex the last one left.
 */
#include "relation/relate_within_support.hpp"

#include <cmath>

#include "common/constants.hpp"
#include "relation/mark_related.hpp"
#include "simplex/complete_start_basis.hpp"
#include "simplex/decisions.hpp"
#include "simplex/start_vertex.hpp"
#include "simplex/walk_to_optimum.hpp"

namespace brevanto {

bool pair_is_tight(int N, CDVec g, CDVec y, double c_i, double c_j) {
  return is_tight(sum_products(1, N, g, y), c_i + c_j);
}

void form_pair_objective(int N, CDMat A, int i, int j, DVec g) {
  for (int k = 1; k <= N; ++k) g(k) = A(k, i) + A(k, j);
}

void relate_within_support(int N, int M, int shift, CDMat A, CDVec c,
                           const VertexState& state, IMat relation,
                           std::int32_t& filled_row_count,
                           const WalkWork& work) {
  const IVec basis = state.basis;
  const std::int64_t cap = walk_pivot_cap(N, M);
  // The walks read A through this row copy, so it must come first.
  copy_point_rows(N, M, A, work);

  set_start_vertex(N, M, A, c, state, filled_row_count);
  complete_start_basis(N, M, A, c, state, filled_row_count,
                       StartProducts::kTriangular, work);

  for (int q = 1; q < N; ++q) {
    // Without this test an empty row's 0 would be marked as label shift.
    if (basis(q) == 0) continue;
    for (int q2 = q + 1; q2 <= N; ++q2) {
      if (basis(q2) == 0) continue;
      mark_related(relation, basis(q) + shift, basis(q2) + shift);
    }
  }

  // After a pivot: e is related to the point of every other occupied row.
  const auto mark_entering = [&](int e, int i) {
    for (int q = 1; q <= N; ++q) {
      if (q == i || basis(q) == 0) continue;
      mark_related(relation, e + shift, basis(q) + shift);
    }
  };

  walk_free_points(N, M, A, c, state, kPointWalkThreshold, mark_entering, cap,
                   work);

  // Bounds M - 1 and 1 visit each i < j once: for M = 3, (1, 2), (1, 3), (2, 3).
  walk_undecided_pairs(
      N, M, A, c, state, M - 1, 1, [&](int b) { return b + shift; }, relation,
      mark_entering, cap, work);
}

}  // namespace brevanto
