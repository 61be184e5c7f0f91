// The certification of the gathered ratio test (choose_entering_gathered)
// against the exact ratio test at the basis list, and its exact re-decision.
//
// With the bounds of basis_error, every product delta_t = a_t . W(:, rho)
// is within ed of its exact value and every a_t . y within eh, for column
// norms ||a_t||_inf <= a_inf and ||a_t||_1 <= a_one. A blocking test
// delta_t < tau is certain when |delta_t - tau| > ed (with rounding
// margins); a ratio r_t = (c_t - a_t . y) / delta_t of a certainly blocking
// point is then within ratio_error of its exact value. The floating winner
// is the exact one when every blocking test is certain and the winner's
// ratio interval lies below every other blocking point's interval.
#pragma once

#include <gmpxx.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "common/arrays.hpp"
#include "common/constants.hpp"
#include "common/error_bounds.hpp"
#include "exact/exact_basis.hpp"
#include "exact/exact_value.hpp"
#include "exact/nearest_double.hpp"
#include "simplex/basis_error.hpp"
#include "simplex/ratio_test.hpp"
#include "simplex/vertex_state.hpp"

namespace brevanto {

// Bound on |r - r*| for r = ratio_of(c, h, d) formed from h within eh of
// the exact height h* and d within ed < |d| of the exact product d*, with
// r* = (c - h*) / d*. It holds a margin of 8 u |r| beyond that, for the
// rounding of the sums r +- bound.
//   r* - (c - h) / d = ((c - h*) - fl(c - h)) / d* + fl(c - h) (d - d*) /
//   (d d*), |fl(c - h) - (c - h*)| <= eh + 2 u |c - h|, |d*| >= |d| - ed.
inline double ratio_error(double r, double d, double ed, double eh) {
  const double ar = std::fabs(r);
  const double ad = std::fabs(d);
  const double num = bound_up(eh + 3 * kUnitRoundoff * bound_up(ar * ad) +
                              bound_up(ar * ed) * (1.0 + 4 * kUnitRoundoff));
  const double den = (ad - ed) * (1.0 - 0x1p-40);
  return bound_up(bound_up(num / den) + 8 * kUnitRoundoff * ar);
}

// The error bounds of one gathered ratio test: every product delta_t within
// ed, every height a_t . y within eh; a blocking test is certain when
// |fl(delta_t - tau)| > band. bounded = false: no floating test is certain.
// The blocking tests need no vertex bound: with error.vertex infinite, eh
// is infinite and only the ratio comparisons are uncertain.
// A height bound at or past this (infinite when the vertex bound is) makes
// the ratio comparisons of gathered_is_certain uncertain.
inline constexpr double kHeightBoundCap = 1e300;

struct GatherBounds {
  bool bounded = false;
  double ed = 0.0;
  double eh = 0.0;
  double band = 0.0;
};

inline GatherBounds gather_bounds(int N, const VertexState& state, int rho,
                                  double tau, const BasisError& error,
                                  double a_inf, double a_one) {
  GatherBounds out;
  if (!error.valid) return out;
  double w_one = 0.0;
  for (int k = 1; k <= N; ++k) w_one += std::fabs(state.inverse(k, rho));
  out.ed = direction_product_error(error, N, a_inf, bound_up(w_one));
  out.eh = height_error(error, N, a_one, a_inf);
  out.band = bound_up(out.ed + 8 * kUnitRoundoff * std::fabs(tau));
  out.bounded = out.ed < 0.5 * std::fabs(tau);  // false on NaN
  return out;
}

// gathered_is_certain: whether the decisions of the ratio test that
// choose_entering_gathered(N, last, A, c, state, rho, tau, step, work,
// &outcome) made (tau < 0) agree with the exact ratio test at the basis list
// of state (error: its basis_error; a_inf and a_one: bounds on the norms of
// every column of A) because
//   (a) every free point's blocking test delta_t < tau is certain, and
//   (b) the winner's ratio lies certainly below the ratio of every other
//       blocking point (the first of equal ratios is kept, so a tie would
//       need the exact values).
inline bool gathered_is_certain(int N, const VertexState& state, int rho,
                                double tau, const GatherWork& work,
                                const GatherOutcome& outcome,
                                const BasisError& error, double a_inf,
                                double a_one) {
  const GatherBounds b = gather_bounds(N, state, rho, tau, error, a_inf, a_one);
  if (!b.bounded) return false;
  const double* const deltas = work.deltas;
  const double* const ratios = work.slacks;
  constexpr double u = kUnitRoundoff;
  bool near = false;
  for (int k = 0; k < outcome.free_count; ++k)
    near |= !(std::fabs(deltas[k] - tau) > b.band);
  if (near) return false;
  const int w = outcome.winner;
  if (w < 0 || outcome.blocking_count == 1) return true;
  if (!(b.eh < kHeightBoundCap)) return false;
  // A certainly blocking point has |delta| > |tau| and |delta| - ed >
  // |delta| / 2, so its ratio_error is at most k0 + k1 |r|.
  const double at = std::fabs(tau);
  const double rw = ratios[w];
  const double erw = ratio_error(rw, deltas[work.blockers[w]], b.ed, b.eh);
  const double k0 = bound_up(bound_up(2.001 * bound_up(b.eh / at)) + erw +
                             2 * u * std::fabs(rw));
  const double k1 = bound_up(17 * u + 2.001 * bound_up(b.ed / at));
  for (int k = 0; k < outcome.blocking_count; ++k) {
    const double rk = ratios[k];
    near |= k != w && !(rk - rw > k0 + k1 * std::fabs(rk));
  }
  return !near;
}

// exact_entering_gathered: the same ratio test made exactly where the
// floating one is not certain: exact products for the points whose blocking
// test is uncertain (all of them when the bounds are not valid), exact
// ratios for every blocking point whose ratio interval reaches the least
// upper end of the certain intervals, the least exact ratio in label order
// winning (strictly smaller replaces, from kSearchStart). Returns the
// entering point (0 = none blocks); step (the floating winner `entering`'s
// ratio) stays when the winner is the floating one, else becomes the exact
// ratio rounded to the nearest double.
template <class Columns>
int exact_entering_gathered(int N, const Columns& A, CDVec c,
                            const VertexState& state, int rho, double tau,
                            const GatherWork& work,
                            const GatherOutcome& outcome,
                            const BasisError& error, double a_inf, double a_one,
                            const ExactBasis& exact, int entering,
                            double& step) {
  const GatherBounds b = gather_bounds(N, state, rho, tau, error, a_inf, a_one);
  const int count = outcome.free_count;
  const int blocking = outcome.blocking_count;
  const std::int32_t* const available = work.available;
  const double* const deltas = work.deltas;
  const std::int32_t* const blockers = work.blockers;
  const double* const ratios = work.slacks;
  constexpr double u = kUnitRoundoff;
  const mpq_class tau_q = exact_value(tau);
  // Per place: 0 = not blocking, 1 = certainly blocking (floating interval
  // lo..hi), 2 = blocking by its exact product.
  std::vector<signed char> status(count, 0);
  std::vector<double> lo(count, 0.0);
  std::vector<mpq_class> d(count);
  double least_hi = HUGE_VAL;
  for (int k = 0, listed_at = 0; k < count; ++k) {
    const bool listed = listed_at < blocking && blockers[listed_at] == k;
    const double r = listed ? ratios[listed_at] : 0.0;
    if (listed) ++listed_at;
    if (b.bounded && std::fabs(deltas[k] - tau) > b.band) {
      if (!listed) continue;
      const double e = ratio_error(r, deltas[k], b.ed, b.eh);
      const double margin = bound_up(e + 4 * u * (std::fabs(r) + e));
      status[k] = 1;
      lo[k] = r - margin;
      const double hi = r + margin;
      least_hi = hi < least_hi ? hi : least_hi;
    } else {
      exact.direction_product(A.column(available[k]), rho, d[k]);
      if (d[k] < tau_q) status[k] = 2;
    }
  }
  mpq_class best(kSearchStart);
  mpq_class h;
  mpq_class ratio;
  int winner = -1;
  for (int k = 0; k < count; ++k) {
    if (status[k] == 0) continue;
    if (status[k] == 1) {
      if (lo[k] > least_hi) continue;  // certainly above another ratio
      exact.direction_product(A.column(available[k]), rho, d[k]);
    }
    const int t = available[k];
    if (!std::isfinite(c(t))) continue;  // its ratio is no number
    exact.height(A.column(t), h);
    exact_ratio(c(t), h, d[k], ratio);
    if (ratio < best) {
      best = ratio;
      winner = k;
    }
  }
  const int e = winner >= 0 ? available[winner] : 0;
  if (e != 0 && e != entering) step = nearest_double(best);
  return e;
}

}  // namespace brevanto
