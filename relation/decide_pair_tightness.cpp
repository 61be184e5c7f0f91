#include "relation/decide_pair_tightness.hpp"

#include <cmath>
#include <cstdio>

#include "common/constants.hpp"
#include "common/error_bounds.hpp"
#include "exact/exact_lp.hpp"
#include "exact/exact_vertex.hpp"
#include "simplex/decisions.hpp"

namespace brevanto {

namespace {

// The first-order bound of |g . (y - y*)|: twice the sum over occupied rows
// of |W(:, q) . g| (|a_basis(q) . y - c_basis(q)| + its rounding bound).
double vertex_error_bound(int N, CDMat A, CDVec c, const VertexState& state,
                          CDVec g) {
  const CDVec y = state.y;
  const CDMat W = state.inverse;
  const double gamma = rounding_gamma(N + 1);
  double bound = 0.0;
  for (int q = 1; q <= N; ++q) {
    const int b = state.basis(q);
    if (b == 0) continue;
    double e = 0.0;
    double e_mag = 0.0;
    double lambda = 0.0;
    double lambda_mag = 0.0;
    for (int k = 1; k <= N; ++k) {
      const double p = A(k, b) * y(k);
      e += p;
      e_mag += std::fabs(p);
      const double l = W(k, q) * g(k);
      lambda += l;
      lambda_mag += std::fabs(l);
    }
    e -= c(b);
    e_mag += std::fabs(c(b));
    const double lambda_bound = std::fabs(lambda) + gamma * lambda_mag;
    bound += lambda_bound * (std::fabs(e) + gamma * e_mag);
  }
  return 2.0 * bound * (1.0 + 0x1p-40);
}

}  // namespace

bool decide_pair_tightness(int N, int M, CDMat A, CDVec c,
                           const VertexState& state, int i, int j, CDVec g) {
  const CDVec y = state.y;
  double s = 0.0;
  double magnitude = 0.0;
  for (int k = 1; k <= N; ++k) {
    const double p = g(k) * y(k);
    s += p;
    magnitude += std::fabs(p);
  }
  const double residual = (c(i) + c(j)) - s;
  const bool tight = is_tight(s, c(i) + c(j));  // |residual| <= tolerance
  const double distance = std::fabs(std::fabs(residual) - kTightTolerance);
  const double sum_magnitude =
      magnitude + std::fabs(c(i)) + std::fabs(c(j)) + std::fabs(residual);
  if (distance > kExactWindow * sum_magnitude) return tight;
  const double rounding = rounding_gamma(N + 2) * sum_magnitude;
  if (distance > rounding &&
      distance > rounding + vertex_error_bound(N, A, c, state, g))
    return tight;

  // Exact: slack of i plus slack of j at the basis vertex y*.
  BasisSystem system;
  system.N = N;
  system.column.assign(N, nullptr);
  system.value.assign(N, 0.0);
  for (int q = 1; q <= N; ++q) {
    const int b = state.basis(q);
    if (b == 0) continue;
    system.column[q - 1] = &A(1, b);
    system.value[q - 1] = c(b);
  }
  // At an exactly optimal basis vertex y*: (a_i . y* - c_i) + (a_j . y* -
  // c_j), exactly. Otherwise the program's exact optimum.
  if (exact_vertex_is_optimal(system, M, &A(1, 1), &c(1), &g(1))) {
    ExactSlack slack;
    if (!exact_slack(system, &A(1, i), c(i), &A(1, j), c(j), kTightTolerance,
                     slack))
      return tight;
#ifdef BREVANTO_TRACE_EXACT
    std::fprintf(stderr, "exact pair %d %d: float %d exact %d res %g\n", i, j,
                 tight ? 1 : 0, slack.above ? 0 : 1, residual);
#endif
    return !slack.above;
  }
  bool within = tight;
  if (!exact_pair_slack_within(N, M, &A(1, 1), &c(1), i, j, kTightTolerance,
                               within))
    return tight;
#ifdef BREVANTO_TRACE_EXACT
  std::fprintf(stderr, "exact pair program %d %d: float %d exact %d res %g\n",
               i, j, tight ? 1 : 0, within ? 1 : 0, residual);
#endif
  return within;
}

}  // namespace brevanto
