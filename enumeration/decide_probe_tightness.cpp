/*
 * Settles whether both points of a probed pair are tight at the probe's final vertex, trying the
 * cheapest evidence first. Basis membership answers at once, then a floating residual whose error
 * bound keeps it clear of the tolerance, and rational arithmetic takes the rest. When no exact
 * basis is available, the floating verdict stands.
 */
#include "enumeration/decide_probe_tightness.hpp"

#include <gmpxx.h>

#include <cmath>

#include "common/constants.hpp"
#include "common/error_bounds.hpp"
#include "enumeration/search_exact.hpp"
#include "exact/exact_value.hpp"
#include "simplex/basis_error.hpp"
#include "simplex/decisions.hpp"

namespace brevanto {

bool probe_pair_is_tight(SearchData& s, CDVec probe, int t, int u) {
  const CIVec states = s.states.vec();
  if (states(t) == 0 && states(u) == 0) return true;
  const int N = s.N;
  const CDVec r = s.rhs.vec();
  const CDVec x = s.x.vec();
  // probe . x in row order (the sum of sum_products), and the norms of the
  // probe column.
  double value = 0.0;
  double probe_inf = 0.0;
  double probe_one = 0.0;
  for (int a = 1; a <= N; ++a) {
    value += probe(a) * x(a);
    const double m = std::fabs(probe(a));
    probe_one += m;
    probe_inf = m > probe_inf ? m : probe_inf;
  }
  const double target = r(t) + r(u);
  const bool tight = is_tight(value, target);  // |target - value| <= tol
  const BasisError& error = search_vertex_error(s);
  if (error.valid) {
    const double residual = target - value;
    const double bound =
        bound_up(height_error(error, N, bound_up(probe_one), probe_inf) +
                 2 * kUnitRoundoff * std::fabs(target));
    // The absolute value folds both thresholds into one, so a residual near minus the tolerance
    // also goes on to the exact test.
    if (!near_threshold(std::fabs(residual), kTightTolerance, bound))
      return tight;
  }

  // Exact: |(r_t + r_u) - probe . x*| at the basis vertex x*.
  const ExactBasis* exact = search_exact_basis(s);
  if (exact == nullptr) {
    trace_search_exact("probe-tightness singular", false);
    return tight;
  }
  mpq_class h;
  exact->height(probe.p, h);
  // Each right-hand side becomes a rational before the addition, so the rounding in target does
  // not enter this residual.
  mpq_class residual = exact_value(r(t)) + exact_value(r(u)) - h;
  const bool exact_tight = abs(residual) <= mpq_class(kTightTolerance);
  trace_search_exact("probe-tightness", exact_tight != tight);
  return exact_tight;
}

}  // namespace brevanto
