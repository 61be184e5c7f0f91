// The two-point test after a probe, with an exact re-decision when the
// floating value is too close to the tolerance to be trusted.
#pragma once

#include <cmath>

#include "common/constants.hpp"
#include "enumeration/search_data.hpp"
#include "simplex/decisions.hpp"

namespace brevanto {

// The part of probe_pair_is_tight inside the window: residual and
// magnitude as the caller formed them.
bool probe_pair_is_tight_near(const SearchData& s, CDVec probe, int t, int u,
                              double residual, double magnitude);

// probe_pair_is_tight(probe, t, u): after the probe of probe(1..N) = c_t +
// c_u (exact reals; probe_candidate), whether
// c_t . x + c_u . x = r_t + r_u within kTightTolerance at the probe's vertex.
//   - t and u both hold basis rows: they are tight at the vertex of the basis
//     list exactly, so the pair is tight.
//   - otherwise the floating residual res = (c_t + c_u) . x - (r_t + r_u)
//     decides when | |res| - kTightTolerance | is larger than
//     kExactWindow times the magnitude sum (the |c(a) x(a)| and |r|)
//     that bounds its error for any x accurate to that relative width;
//     inside that window it decides when it clears the rounding bound of the
//     sum (rounding_gamma(N + 2) times the magnitude sum) plus the
//     first-order error of x (twice the sum over occupied rows q of
//     |W(:, q) . probe| times the basis residual |c_b . x - r_b| with its
//     rounding bound); else the test is taken on the exact vertex x* of the
//     basis list (rational arithmetic; empty rows keep their value of x).
inline bool probe_pair_is_tight(const SearchData& s, CDVec probe, int t,
                                int u) {
  const CIVec states = s.states.vec();
  if (states(t) == 0 && states(u) == 0) return true;
  const CDVec r = s.rhs.vec();
  const CDVec x = s.x.vec();
  // probe . x in row order (the sum of sum_products), and the magnitudes of
  // its terms.
  double value = 0.0;
  double magnitude = 0.0;
  for (int a = 1; a <= s.N; ++a) {
    const double p = probe(a) * x(a);
    value += p;
    magnitude += std::fabs(p);
  }
  const double residual = value - (r(t) + r(u));
  const bool tight = is_tight(value, r(t) + r(u));  // |residual| <= tol.
  magnitude += std::fabs(r(t)) + std::fabs(r(u)) + std::fabs(residual);
  if (std::fabs(std::fabs(residual) - kTightTolerance) >
      kExactWindow * magnitude)
    return tight;
  return probe_pair_is_tight_near(s, probe, t, u, residual, magnitude);
}

}  // namespace brevanto
