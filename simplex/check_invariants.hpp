// Costly invariant checkers of a vertex state, for tests and debugging; the
// kernel never calls them.
#pragma once

#include <cmath>

#include "common/arrays.hpp"
#include "simplex/constraint_columns.hpp"
#include "simplex/vertex_state.hpp"

namespace brevanto {

// Residual that a healthy walk state of the small programs stays within.
inline constexpr double kWalkStateResidual = 1e-9;

// Largest deviation of W from the inverse of the basis matrix: over every
// occupied row q and every column rho, |a_basis(q) . W(:, rho) - [q = rho]|;
// over every empty row q, |W(q, l) - [q = l]| for every column l.
//   A: a constraint source (constraint_columns.hpp) or N x M reals (ld N).
template <class Columns>
double inverse_residual(int N, const Columns& A, const VertexState& state) {
  double worst = 0.0;
  for (int q = 1; q <= N; ++q) {
    const int b = state.basis(q);
    for (int rho = 1; rho <= N; ++rho) {
      const double want = q == rho ? 1.0 : 0.0;
      const double got = b != 0 ? sum_products(1, N, CDVec{A.column(b)},
                                               state.inverse.col(rho))
                                : state.inverse(q, rho);
      const double deviation = std::fabs(got - want);
      worst = deviation > worst ? deviation : worst;
    }
  }
  return worst;
}
inline double inverse_residual(int N, CDMat A, const VertexState& state) {
  return inverse_residual(N, RealColumns{A}, state);
}

// Largest of |a_basis(q) . y - c_basis(q)| over occupied rows q and |y(q)|
// over empty rows q.
double tightness_residual(int N, CDMat A, CDVec c, const VertexState& state);

// Largest violation max(0, c_j - a_j . y) over the points j = 1..M.
double feasibility_violation(int N, int M, CDMat A, CDVec c, CDVec y);

// True when every point 1..M holds at most one row, the points of the basis
// list have free flag 0 and all other points free flag 1.
bool free_flags_match_basis(int N, int M, const VertexState& state);

}  // namespace brevanto
