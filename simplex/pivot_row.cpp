#include "simplex/pivot_row.hpp"

namespace brevanto {

void pivot_row(int N, CDMat A, const VertexState& state, int i, int e, double t,
               DVec v) {
  const DVec y = state.y;
  const DMat W = state.inverse;
  const IVec basis = state.basis;
  const IVec free_flags = state.free_flags;

  for (int k = 1; k <= N; ++k) y(k) = y(k) + t * W(k, i);

  free_flags(e) = 0;
  if (basis(i) != 0) free_flags(basis(i)) = 1;
  basis(i) = e;

  // v(l) = W(:, l) . a_e, each column taken before its own update.
  const CDVec a_e = A.col(e);
  for (int l = 1; l <= N; ++l) v(l) = sum_products(1, N, W.col(l), a_e);
  const double pivot = v(i);
  for (int k = 1; k <= N; ++k) W(k, i) = W(k, i) / pivot;
  // W(:, l) = W(:, l) - v(l) W(:, i) for every other column.
  for (int l = 1; l <= N; ++l) {
    if (l == i) continue;
    const double f = v(l);
    for (int k = 1; k <= N; ++k) W(k, l) = W(k, l) - f * W(k, i);
  }
}

}  // namespace brevanto
