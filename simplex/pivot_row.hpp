// The rank-one update of the inverse, and the exchange after a ratio test.
#pragma once

#include "common/arrays.hpp"
#include "simplex/products.hpp"
#include "simplex/vertex_state.hpp"

namespace brevanto {

// pivot_inverse: the inverse update when a new point a_e enters row rho,
// over rows lo..N of W (rows above lo are zero in column rho, or the caller
// keeps them), with v(kappa) = a_e . W(:, kappa) formed before the update:
//   W(lo..N, rho) := W(lo..N, rho) / v(rho),
//   W(lo..N, kappa) := W(lo..N, kappa) - v(kappa) W(lo..N, rho), kappa != rho,
// column by column in order. W: N x N, ld N, 1-based; v(1..N).
inline void pivot_inverse(DMat W, int N, int rho, int lo, CDVec v) {
  const double pivot = v(rho);
  for (int k = lo; k <= N; ++k) W(k, rho) = W(k, rho) / pivot;
  for (int kappa = 1; kappa <= N; ++kappa) {
    if (kappa == rho) continue;
    const double f = v(kappa);
    for (int k = lo; k <= N; ++k) W(k, kappa) = W(k, kappa) - f * W(k, rho);
  }
}

// pivot_row: moves y by t along W(:, i) (all N rows), puts point e into row
// i (e's state becomes 0; the point that held row i, if any, takes
// A.free_state) and updates W to the new basis:
//   v(l) = a_e . W(:, l) (W before the update), then pivot_inverse on row i
//   over all rows.
// A: the constraint source (constraint_columns.hpp). v(1..N) is scratch.
template <class Columns>
void pivot_row(int N, const Columns& A, const VertexState& state, int i, int e,
               double t, DVec v) {
  const DVec y = state.y;
  const DMat W = state.inverse;
  const IVec basis = state.basis;
  const IVec free_flags = state.free_flags;

  for (int k = 1; k <= N; ++k) y(k) = y(k) + t * W(k, i);

  free_flags(e) = 0;
  if (basis(i) != 0) free_flags(basis(i)) = A.free_state(basis(i));
  basis(i) = e;

  inverse_products(A.column(e), W.p, N, v.p);
  pivot_inverse(W, N, i, 1, v);
}

}  // namespace brevanto
