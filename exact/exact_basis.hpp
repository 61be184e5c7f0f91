// The exact inverse and vertex of a basis list, for the decisions of the
// floating kernel that its error bounds cannot settle.
//
// For a basis system (exact_vertex.hpp) with basis matrix B (column q =
// column[q] on an occupied row, e_q on an empty one), the exact inverse is
// W* = B^-T (so W*(:, i) . b_q = 1 for q = i and 0 otherwise, the floating
// kernel's convention) and the exact vertex y* solves B^T y* = value. Both
// are computed once per solve, in rational arithmetic (GMP), from the basis
// list alone.
#pragma once

#include <gmpxx.h>

#include <vector>

#include "exact/exact_value.hpp"
#include "exact/exact_vertex.hpp"

namespace brevanto {

class ExactBasis {
 public:
  // Solves the system; false when it is singular (then nothing is set).
  bool solve(const BasisSystem& system);

  int rows() const { return n_; }

  // out = a . W*(:, i), a pointing to N doubles, i = 1..N.
  void direction_product(const double* a, int i, mpq_class& out) const;

  // out = a . y*, a pointing to N doubles.
  void height(const double* a, mpq_class& out) const;

  // W*(k, i) and y*(k), k, i = 1..N.
  const mpq_class& inverse(int k, int i) const {
    return inverse_[static_cast<std::size_t>(i - 1) * n_ + (k - 1)];
  }
  const mpq_class& vertex(int k) const { return vertex_[k - 1]; }

 private:
  int n_ = 0;
  std::vector<mpq_class> inverse_;  // W*(k, i) at (i - 1) N + (k - 1)
  std::vector<mpq_class> vertex_;
  std::vector<mpq_class> work_;  // [B | I], N x 2 N, column-major
};

// out = c - h (a right-hand side minus an exact height), and the ratio
// (c - h) / d of the ratio tests.
inline void exact_ratio(double c, const mpq_class& h, const mpq_class& d,
                        mpq_class& out) {
  out = exact_value(c) - h;
  out /= d;
}

}  // namespace brevanto
