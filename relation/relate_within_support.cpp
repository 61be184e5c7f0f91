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
  const DVec y = state.y;
  const IVec free_flags = state.free_flags;
  const IVec basis = state.basis;
  const std::int64_t cap = walk_pivot_cap(N, M);
  const CDMat rows = work.point_rows;
  const CIMat kinds = work.row_kinds;
  copy_point_rows(N, M, A, work.point_rows, work.row_kinds);

  set_start_vertex(N, M, A, c, state, filled_row_count);
  complete_start_basis(N, M, A, c, state, filled_row_count,
                       StartProducts::kTriangular, work);

  for (int q = 1; q < N; ++q) {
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

  for (int j = 1; j <= M; ++j) {
    if (free_flags(j) != 1) continue;
    walk_to_optimum(N, M, A, rows, kinds, c, state, A.col(j), j,
                    kPointWalkThreshold, mark_entering, cap, work);
  }

  const DVec g = work.objective;
  for (int i = 1; i < M; ++i) {
    for (int j = i + 1; j <= M; ++j) {
      if (relation(i + shift, j + shift) != kUndecided) continue;
      form_pair_objective(N, A, i, j, g);
      walk_to_optimum(N, M, A, rows, kinds, c, state, g, kNoOwnPoint,
                      kWalkThreshold, mark_entering, cap, work);
      set_relation(relation, i + shift, j + shift,
                   pair_is_tight(N, g, y, c(i), c(j)) ? kRelated : kUnrelated);
    }
  }
}

}  // namespace brevanto
