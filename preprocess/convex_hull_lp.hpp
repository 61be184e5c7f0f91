// A small floating linear program that proposes, for a point p, at most
// n + 1 points of a support whose convex hull holds p.
#pragma once

#include <cstdint>
#include <vector>

namespace brevanto {

// ConvexHullLp: for the m points q_1..q_m of one support (set_points), the
// first phase of a revised simplex method in doubles on
//   sum_j lambda_j q_j = p, sum_j lambda_j = 1, lambda >= 0
// (one artificial per row, the sum of the artificials minimised; Dantzig's
// rule: the most negative reduced cost enters, the least ratio leaves, the
// larger pivot among near ties). The points are taken relative to their
// mean and each coordinate is scaled by its largest magnitude, so the
// program sees values of order 1 whatever the magnitudes of the input. Its
// answer is a proposal only: the floating basis can be wrong, so the caller
// confirms it exactly (exact_convex_combination).
class ConvexHullLp {
 public:
  // The support: m points of n integer coordinates (n x m, column-major).
  // Work arrays grow to the largest support seen and are reused after.
  void set_points(int n, int m, const std::int32_t* points);

  // Writes to chosen[0..s-1] the 0-based numbers of the points that hold
  // the basis at the end (every point with a basic lambda, at most n + 1,
  // in row order of the basis) and returns s when the program ends feasible
  // (the artificials sum to at most 1e-9). Returns kOutside when it ends
  // infeasible (separating_normal then proposes a hyperplane), and 0 when
  // it stops after 20 (n + 1) + 100 pivots without an answer (degenerate
  // cycling) or finds no leaving row (rounding).
  static constexpr int kOutside = -1;
  int propose(const std::int32_t* p, int* chosen);

  // After propose returned kOutside: w (n integers) with w . q_j < w . p for
  // every point q_j, if the floating duals are right: the duals' linear
  // part in the user's coordinates, scaled by a power of two so that its
  // largest entry has magnitude near 2^52, and rounded. False when that
  // part is zero. A proposal only (exact_separates checks it).
  bool separating_normal(std::int64_t* w) const;

 private:
  int n_ = 0;
  int m_ = 0;
  std::vector<double> mean_;      // n
  std::vector<double> scale_;     // n
  std::vector<double> columns_;   // n x m: (q_j - mean) * scale, column-major
  std::vector<double> inverse_;   // (n + 1) x (n + 1) row-major basis inverse
  std::vector<double> values_;    // n + 1: the basic variables
  std::vector<int> basis_;        // n + 1: a point, or m + r for artificial r
  std::vector<double> duals_;     // n + 1
  std::vector<double> entering_;  // n + 1: inverse times the entering column
  std::vector<double> rhs_;       // n + 1
};

}  // namespace brevanto
