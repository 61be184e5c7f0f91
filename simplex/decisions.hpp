// The decisive comparisons of the kernel and its users, each in one place.
//
// Every sign test, blocking test, ratio comparison, tightness test and
// pruning test that decides which point enters, which row leaves, which pair
// is kept or which candidate is dropped goes through one of these functions,
// so that each decision can be checked or made exact in one spot. Each is
// the plain floating-point comparison it names; NaN operands compare false.
#pragma once

#include <cmath>

#include "common/constants.hpp"

namespace brevanto {

// Sign tests on slopes, products and reduced costs: negative only below
// -kSignTolerance, positive only above +kSignTolerance.
inline bool is_negative(double v) { return v < -kSignTolerance; }
inline bool is_positive(double v) { return v > kSignTolerance; }

// Ratio test, blocking: a point blocks a move along a direction when its
// product with the direction is below the threshold tau (tau < 0).
inline bool blocks_move(double delta, double tau) { return delta < tau; }

// Ratio test, step: the step along the direction at which a blocking point
// (right-hand side rhs, product height with the current point, product
// delta with the direction) becomes tight.
inline double ratio_of(double rhs, double height, double delta) {
  return (rhs - height) / delta;
}

// Ratio test, minimum: a ratio replaces the minimum so far only when
// strictly smaller, so the first of equal ratios is kept.
inline bool improves_ratio(double ratio, double best) { return ratio < best; }

// Tightness of a pair or a point: |target - value| <= kTightTolerance.
inline bool is_tight(double value, double target) {
  return std::fabs(target - value) <= kTightTolerance;
}

// One-point pruning: on an open row that moves both ways the two direction
// entries must agree within kSignTolerance; on a row that moves forward
// only, the dominating entry may not exceed the other by more than it.
inline bool agrees_within_tolerance(double dj, double dk) {
  return !(std::fabs(dj - dk) > kSignTolerance);
}
inline bool not_above_by_tolerance(double dj, double dk) {
  return !(dj - dk > kSignTolerance);
}

}  // namespace brevanto
