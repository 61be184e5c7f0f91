#include "enumeration/decide_probe_tightness.hpp"

#include <cmath>
#include <cstdio>

#include "common/constants.hpp"
#include "common/error_bounds.hpp"
#include "exact/exact_vertex.hpp"
#include "simplex/decisions.hpp"

namespace brevanto {

namespace {

// Twice the first-order bound of |probe . (x - x*)| (see the header).
double vertex_error_bound(const SearchData& s, const double* g) {
  const int N = s.N;
  const CDMat c = s.columns_real.mat(N);
  const CDMat W = s.inverse.mat(N);
  const CDVec x = s.x.vec();
  const CDVec r = s.rhs.vec();
  const double gamma = rounding_gamma(N + 1);
  double bound = 0.0;
  for (int q = 1; q <= N; ++q) {
    const int b = s.basis.vec()(q);
    if (b <= 0) continue;
    double e = 0.0;
    double e_mag = 0.0;
    double lambda = 0.0;
    double lambda_mag = 0.0;
    for (int k = 1; k <= N; ++k) {
      const double p = c(k, b) * x(k);
      e += p;
      e_mag += std::fabs(p);
      const double l = W(k, q) * g[k - 1];
      lambda += l;
      lambda_mag += std::fabs(l);
    }
    e -= r(b);
    e_mag += std::fabs(r(b));
    bound += (std::fabs(lambda) + gamma * lambda_mag) *
             (std::fabs(e) + gamma * e_mag);
  }
  return 2.0 * bound * (1.0 + 0x1p-40);
}

}  // namespace

bool probe_pair_is_tight_near(const SearchData& s, CDVec probe, int t, int u,
                              double residual, double magnitude) {
  const int N = s.N;
  const CDVec r = s.rhs.vec();
  const CDVec x = s.x.vec();
  const bool tight = std::fabs(residual) <= kTightTolerance;
  const double distance = std::fabs(std::fabs(residual) - kTightTolerance);
  const double rounding = rounding_gamma(N + 2) * magnitude;
  if (distance > rounding &&
      distance > rounding + vertex_error_bound(s, probe.p))
    return tight;

  // Exact: (c_t . x* - r_t) + (c_u . x* - r_u) at the basis vertex x*.
  const CDMat c = s.columns_real.mat(N);
  BasisSystem system;
  system.N = N;
  system.column.assign(N, nullptr);
  system.value.assign(N, 0.0);
  for (int q = 1; q <= N; ++q) {
    const int b = s.basis.vec()(q);
    if (b > 0) {
      system.column[q - 1] = &c(1, b);
      system.value[q - 1] = r(b);
    } else {
      system.value[q - 1] = x(q);
    }
  }
  ExactSlack slack;
  if (!exact_slack(system, &c(1, t), r(t), &c(1, u), r(u), kTightTolerance,
                   slack))
    return tight;
#ifdef BREVANTO_TRACE_EXACT
  std::fprintf(stderr, "exact probe %d %d: float %d exact %d res %g\n", t, u,
               tight ? 1 : 0, slack.above ? 0 : 1, residual);
#endif
  return !slack.above;
}

}  // namespace brevanto
