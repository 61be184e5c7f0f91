#include "relation/decide_pair_tightness.hpp"

#include <cmath>
#include <cstdio>
#include <memory>

#include "common/constants.hpp"
#include "common/error_bounds.hpp"
#include "exact/exact_lp.hpp"
#include "exact/exact_vertex.hpp"
#include "simplex/certified_decisions.hpp"
#include "simplex/constraint_columns.hpp"
#include "simplex/decisions.hpp"
#include "simplex/exact_state.hpp"

namespace brevanto {

bool decide_pair_tightness(int N, int M, CDMat A, CDVec c,
                           const VertexState& state, int i, int j, CDVec g,
                           const WalkWork& work) {
  const CDVec y = state.y;
  double s = 0.0;
  for (int k = 1; k <= N; ++k) s += g(k) * y(k);
  const double target = c(i) + c(j);
  const double residual = target - s;
  const bool tight = is_tight(s, target);  // |residual| <= tolerance

  std::shared_ptr<BasisCertificate> local;
  BasisCertificate* cert = work.certificate;
  if (cert == nullptr) {
    local = make_basis_certificate();
    cert = local.get();
  }
  const RealColumns columns{A};
  certified_bound(*cert, N, columns, c, state);
  double g_inf = 0.0;
  double g_one = 0.0;
  column_norms_of(N, &g(1), g_inf, g_one);
  // |s - g . y*| and the rounding of c_i + c_j; near_threshold adds the
  // rounding of the subtraction.
  const double err = bound_up(certified_height_error(*cert, N, g_one, g_inf) +
                              2 * kUnitRoundoff * std::fabs(target));
  if (!near_threshold(std::fabs(residual), kTightTolerance, err)) return tight;

  // A NaN or infinite value has no exact counterpart: the floating test.
  for (int l = 1; l <= M; ++l)
    if (!std::isfinite(c(l))) return tight;
  for (int k = 1; k <= N; ++k)
    if (!std::isfinite(y(k))) return tight;

  // Exact: slack of i plus slack of j at the basis vertex y*.
  basis_system_of(N, columns, c, state, cert->system);
  const BasisSystem& system = cert->system;
  // At an exactly optimal basis vertex y*: (a_i . y* - c_i) + (a_j . y* -
  // c_j), exactly. Otherwise the program's exact optimum.
  if (exact_vertex_is_optimal(system, M, &A(1, 1), &c(1), &g(1))) {
    ExactSlack slack;
    if (!exact_slack(system, &A(1, i), c(i), &A(1, j), c(j), kTightTolerance,
                     slack))
      return tight;
    trace_exact(ExactKind::kPairTightness,
                tight == !slack.above ? "same" : "changed");
    return !slack.above;
  }
  bool within = tight;
  if (!exact_pair_slack_within(N, M, &A(1, 1), &c(1), i, j, kTightTolerance,
                               within))
    return tight;
  trace_exact(ExactKind::kPairTightness,
              tight == within ? "same program" : "changed program");
  return within;
}

}  // namespace brevanto
