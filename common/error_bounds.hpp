// Forward error bounds of floating sums, for the filters that decide when a
// floating test is certain.
//
// A sum of k products of doubles, added in index order from 0.0, differs from
// the exact sum of the same products by at most gamma(k) times the sum of
// their magnitudes (rounding of each product and of each addition), with
// gamma(k) = k u / (1 - k u) and u = 2^-53. The helpers below return such
// bounds rounded upward by a relative 2^-40 (which covers the rounding of
// the bound's own few operations).
#pragma once

namespace brevanto {

// Unit roundoff of IEEE double precision.
inline constexpr double kUnitRoundoff = 0x1p-53;

// gamma(k), slightly enlarged; k >= 0 and k u < 1/2.
inline double rounding_gamma(int k) {
  const double ku = k * kUnitRoundoff;
  return ku / (1.0 - ku) * (1.0 + 0x1p-40);
}

}  // namespace brevanto
