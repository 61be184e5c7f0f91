// Rigorous bounds on the distance between a floating vertex state and the
// exact inverse and vertex of its basis list.
//
// Let B be the basis matrix of a state (column q = a_basis(q), or e_q while
// row q is empty) and W the floating inverse, so that W^T B = I + F with a
// small residual F. Then W* = B^-T, the exact inverse, satisfies
//   W^T - W*^T = F (I + F)^-1 W^T,
// hence, while f = ||F||_inf < 1, every column of E = W - W* has
// 1-norm <= f ||W||_1 / (1 - f) (the `direction` bound), and the exact
// vertex y* (B^T y* = the basis right-hand sides; an empty row q keeps the
// current y(q)) satisfies ||y - y*||_inf <= ||W*||_inf ||B^T y - rhs||_inf
// with ||W*||_inf <= ||W||_inf + f1 ||W||_inf / (1 - f1), f1 = ||F||_1 (the
// `vertex` bound). The residuals are formed in floating point and enlarged
// by their rounding bounds (common/error_bounds.hpp), so the bounds hold for
// the exact residuals.
//
// With these, a product a . W(:, i) formed in row order is within
//   ||a||_inf (direction + gamma(N) ||W(:, i)||_1)
// of a . W*(:, i), and a product a . y within
//   ||a||_1 vertex + gamma(N) ||a||_inf ||y||_1
// of a . y* (direction_product_error, height_error).
#pragma once

#include <cmath>

#include "common/arrays.hpp"
#include "common/error_bounds.hpp"
#include "simplex/vertex_state.hpp"

namespace brevanto {

// The bounds of one basis. valid = false when they could not be established
// (||F|| >= 1/2, or a NaN or infinity in the state): then no floating value
// of this basis is certain.
struct BasisError {
  bool valid = false;
  double direction = 0.0;  // max over i of ||W(:, i) - W*(:, i)||_1
  double vertex = 0.0;     // ||y - y*||_inf
  double y_one = 0.0;      // ||y||_1
};

// Upward rounding of a bound formed by a few floating operations on
// nonnegative numbers: a relative 2^-40 plus the smallest normal number.
inline double bound_up(double x) { return x * (1.0 + 0x1p-40) + 0x1p-1022; }

// basis_error: the bounds for the state over the constraint source A
// (constraint_columns.hpp) with right-hand sides c; scratch holds 2 N
// doubles. O(N^3).
template <class Columns>
BasisError basis_error(int N, const Columns& A, CDVec c,
                       const VertexState& state, double* scratch) {
  BasisError out;
  const CDMat W = state.inverse;
  const CDVec y = state.y;
  const double gamma = rounding_gamma(N + 1);
  double* const w_cols = scratch;      // ||W(:, rho)||_1, rounded up
  double* const f_rows = scratch + N;  // sum over q of |F(rho, q)|
  double w_one = 0.0;
  double w_inf = 0.0;
  for (int rho = 1; rho <= N; ++rho) {
    double s = 0.0;
    for (int k = 1; k <= N; ++k) s += std::fabs(W(k, rho));
    w_cols[rho - 1] = bound_up(s);
    f_rows[rho - 1] = 0.0;
    w_one = w_cols[rho - 1] > w_one ? w_cols[rho - 1] : w_one;
  }
  for (int k = 1; k <= N; ++k) {
    double s = 0.0;
    for (int rho = 1; rho <= N; ++rho) s += std::fabs(W(k, rho));
    w_inf = s > w_inf ? s : w_inf;
  }
  w_inf = bound_up(w_inf);
  double y_one = 0.0;
  for (int k = 1; k <= N; ++k) y_one += std::fabs(y(k));
  y_one = bound_up(y_one);
  // F(rho, q) = W(:, rho) . b_q - delta(rho, q), each entry enlarged by its
  // rounding bound; column sums give f_one, row sums f_inf. The basis
  // residual r_q = a_b . y - c_b (an empty row has none) gives r_inf.
  double f_one = 0.0;
  double r_inf = 0.0;
  for (int q = 1; q <= N; ++q) {
    const int b = state.basis(q);
    const double* col = b == 0 ? nullptr : A.column(b);
    double b_inf = 1.0;
    if (col != nullptr) {
      b_inf = 0.0;
      for (int k = 0; k < N; ++k) {
        const double a = std::fabs(col[k]);
        b_inf = a > b_inf ? a : b_inf;
      }
    }
    double column_sum = 0.0;
    for (int rho = 1; rho <= N; ++rho) {
      double v = 0.0;
      if (col == nullptr) {
        v = W(q, rho);
      } else {
        for (int k = 0; k < N; ++k) v += W(k + 1, rho) * col[k];
      }
      if (rho == q) v -= 1.0;
      const double e = std::fabs(v) * (1.0 + 2 * kUnitRoundoff) +
                       gamma * w_cols[rho - 1] * b_inf;
      column_sum += e;
      f_rows[rho - 1] += e;
    }
    f_one = column_sum > f_one ? column_sum : f_one;
    if (col != nullptr) {
      double r = 0.0;
      for (int k = 0; k < N; ++k) r += col[k] * y(k + 1);
      r -= c(b);
      const double e = std::fabs(r) * (1.0 + 2 * kUnitRoundoff) +
                       gamma * (b_inf * y_one + std::fabs(c(b)));
      r_inf = e > r_inf ? e : r_inf;
    }
  }
  double f_inf = 0.0;
  for (int rho = 1; rho <= N; ++rho)
    f_inf = f_rows[rho - 1] > f_inf ? f_rows[rho - 1] : f_inf;
  f_inf = bound_up(f_inf);
  f_one = bound_up(f_one);
  r_inf = bound_up(r_inf);
  if (!(f_inf < 0.5) || !(f_one < 0.5) || !std::isfinite(w_one) ||
      !std::isfinite(w_inf) || !std::isfinite(r_inf) || !std::isfinite(y_one))
    return out;
  out.valid = true;
  out.direction = bound_up(f_inf * w_one / (1.0 - f_inf));
  const double w_star_inf =
      bound_up(w_inf + bound_up(f_one * w_inf) / (1.0 - f_one));
  out.vertex = bound_up(w_star_inf * r_inf);
  out.y_one = y_one;
  return out;
}

// Bound on |a . W(:, i) - a . W*(:, i)| for a product formed in row order,
// with a_inf = ||a||_inf and w_one = ||W(:, i)||_1.
inline double direction_product_error(const BasisError& e, int N, double a_inf,
                                      double w_one) {
  return bound_up(a_inf * bound_up(e.direction + rounding_gamma(N) * w_one));
}

// Bound on |a . y - a . y*| for a product formed in row order, with a_one =
// ||a||_1 and a_inf = ||a||_inf.
inline double height_error(const BasisError& e, int N, double a_one,
                           double a_inf) {
  return bound_up(a_one * e.vertex +
                  rounding_gamma(N) * bound_up(a_inf * e.y_one));
}

// Whether a floating value v, within err of its exact value, may lie on the
// other side of threshold than v itself (or on it): then the floating
// comparison is not certain. The margin also covers the rounding of
// v - threshold.
inline bool near_threshold(double v, double threshold, double err) {
  const double gap = std::fabs(v - threshold);
  const double slack =
      bound_up(err + 2 * kUnitRoundoff * (std::fabs(v) + std::fabs(threshold)));
  return !(gap > slack);
}

}  // namespace brevanto
