#include "relation/relate_across_supports.hpp"

#include "common/constants.hpp"
#include "relation/mark_related.hpp"
#include "relation/relate_within_support.hpp"
#include "simplex/complete_start_basis.hpp"
#include "simplex/walk_to_optimum.hpp"

namespace brevanto {

void relate_across_supports(int N, int Mk, int M, int shift_k, int shift_l,
                            CDMat A, CDVec c, const VertexState& state,
                            IMat relation, std::int32_t& filled_row_count,
                            const WalkWork& work) {
  const DVec y = state.y;
  const IVec free_flags = state.free_flags;
  const DMat W = state.inverse;
  const IVec basis = state.basis;
  const int n = N - 2;
  const std::int64_t cap = walk_pivot_cap(N, M);
  copy_point_rows(N, M, A, work);

  // Label of local point b (1..M).
  const auto label = [&](int b) { return b <= Mk ? b + shift_k : b + shift_l; };

  // Warm start: the lowest point of l along alpha = y(1..n).
  int jl = 0;
  double lowest = kSearchStart;
  for (int j = Mk + 1; j <= M; ++j) {
    const double value = sum_products(1, n, A.col(j), y) - c(j);
    if (jl == 0 || value < lowest) {
      lowest = value;
      jl = j;
    }
  }
  free_flags(jl) = 0;
  y(N) = lowest;
  // W = [[W_k, 0], [q_jl^T W_k(1..n, :), -1]].
  for (int r = 1; r < N; ++r) W(r, N) = 0.0;
  W(N, N) = -1.0;
  for (int col = 1; col < N; ++col) {
    W(N, col) = sum_products(1, n, A.col(jl), W.col(col));
  }
  basis(N) = jl;

  complete_start_basis(N, M, A, c, state, filled_row_count,
                       StartProducts::kFull, work);

  for (int q = 1; q <= N; ++q) {
    const int i = basis(q);
    if (i == 0 || i > Mk) continue;
    for (int q2 = 1; q2 <= N; ++q2) {
      const int j = basis(q2);
      if (j <= Mk) continue;
      mark_related(relation, i + shift_k, j + shift_l);
    }
  }

  // After a pivot: e is related to the occupied rows of the other support.
  const auto mark_entering = [&](int e, int) {
    const bool e_in_l = e > Mk;
    for (int q = 1; q <= N; ++q) {
      const int b = basis(q);
      if (b == 0 || (b > Mk) == e_in_l) continue;
      mark_related(relation, label(e), label(b));
    }
  };

  walk_free_points(N, M, A, c, state, kWalkThreshold, mark_entering, cap, work);

  walk_undecided_pairs(N, M, A, c, state, Mk, Mk + 1, label, relation,
                       mark_entering, cap, work);
}

}  // namespace brevanto
