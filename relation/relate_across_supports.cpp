#include "relation/relate_across_supports.hpp"

#include <cmath>
#include <vector>

#include "common/constants.hpp"
#include "common/error_bounds.hpp"
#include "exact/exact_value.hpp"
#include "relation/mark_related.hpp"
#include "relation/relate_within_support.hpp"
#include "simplex/certified_decisions.hpp"
#include "simplex/complete_start_basis.hpp"
#include "simplex/constraint_columns.hpp"
#include "simplex/walk_to_optimum.hpp"

namespace brevanto {

namespace {

// certify_lowest_point: the certification of lowest_point's floating
// choice jl. Each value is within ||q_j||_1 ||y - y*||_inf (the bound of
// the state) plus the rounding of its sum of the exact one; when every
// other point's value is certainly above jl's, jl stands, otherwise the
// exact values decide (first of equal values). Returns the point.
int certify_lowest_point(int N, int Mk, int M, CDMat A, CDVec c,
                         const VertexState& state, int jl,
                         const WalkWork& work) {
  BasisCertificate& cert = *work.certificate;
  const RealColumns columns{A};
  const BasisError& bound = certified_bound(cert, N, columns, c, state);
  const int n = N - 2;
  const CDVec y = state.y;
  // The value of point j and its error bound.
  const auto value_of = [&](int j, double& value, double& err) {
    double q_inf = 0.0;
    double q_one = 0.0;
    column_norms_of(n, &A(1, j), q_inf, q_one);
    value = sum_products(1, n, A.col(j), y) - c(j);
    err = bound.valid
              ? bound_up(q_one * bound.vertex +
                         rounding_gamma(n + 1) *
                             bound_up(q_inf * bound.y_one + std::fabs(c(j))) +
                         2 * kUnitRoundoff * std::fabs(value))
              : HUGE_VAL;
  };
  double low = 0.0;
  double low_err = 0.0;
  value_of(jl, low, low_err);
  bool certain = true;
  for (int j = Mk + 1; j <= M && certain; ++j) {
    if (j == jl) continue;
    double value = 0.0;
    double err = 0.0;
    value_of(j, value, err);
    certain = value - err > low + low_err &&
              !near_threshold(value, low, bound_up(err + low_err));
  }
  if (certain) return jl;
  const ExactBasis* x = certified_exact(cert, N, columns, c, state);
  if (x == nullptr) return jl;
  // q_j . alpha* - c_j through the height of (q_j, 0, 0).
  std::vector<double> q(static_cast<std::size_t>(N), 0.0);
  int best = 0;
  mpq_class best_value;
  for (int j = Mk + 1; j <= M; ++j) {
    if (!std::isfinite(c(j))) continue;
    for (int r = 1; r <= n; ++r) q[r - 1] = A(r, j);
    x->height(q.data(), cert.value);
    cert.value -= exact_value(c(j));
    if (best == 0 || cert.value < best_value) {
      best_value = cert.value;
      best = j;
    }
  }
  trace_exact(ExactKind::kLowestPoint,
              best == jl || best == 0 ? "same" : "changed");
  return best == 0 ? jl : best;
}

}  // namespace

int lowest_point(int N, int Mk, int M, CDMat A, CDVec c,
                 const VertexState& state, const WalkWork& work) {
  const int n = N - 2;
  int jl = 0;
  double lowest = kSearchStart;
  for (int j = Mk + 1; j <= M; ++j) {
    const double value = sum_products(1, n, A.col(j), state.y) - c(j);
    if (jl == 0 || value < lowest) {
      lowest = value;
      jl = j;
    }
  }
  if (work.certificate == nullptr) return jl;
  return certify_lowest_point(N, Mk, M, A, c, state, jl, work);
}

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

  // Warm start: row N empty while the lowest point of l along alpha =
  // y(1..n) is chosen, then jl takes it with
  // W = [[W_k, 0], [q_jl^T W_k(1..n, :), -1]].
  for (int r = 1; r < N; ++r) W(r, N) = 0.0;
  for (int col = 1; col < N; ++col) W(N, col) = 0.0;
  W(N, N) = 1.0;
  y(N) = 0.0;
  basis(N) = 0;
  const int jl = lowest_point(N, Mk, M, A, c, state, work);
  free_flags(jl) = 0;
  y(N) = sum_products(1, n, A.col(jl), y) - c(jl);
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
