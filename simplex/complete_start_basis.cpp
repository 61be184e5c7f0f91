#include "simplex/complete_start_basis.hpp"

#include "common/constants.hpp"
#include "common/fatal.hpp"

namespace brevanto {

bool complete_row(int N, int M, CDMat A, CDVec c, const VertexState& state,
                  int r, StartProducts products, const WalkWork& work) {
  const DVec y = state.y;
  const IVec free_flags = state.free_flags;
  const DMat W = state.inverse;
  const IVec basis = state.basis;
  const IVec sign = work.sign_marks;
  const DVec slope = work.slopes;
  const DVec v = work.products;
  const bool triangular = products == StartProducts::kTriangular;
  // Rows below `lo` are zero in W(:, r); rows below `lo + 1` are zero in y.
  const int lo = triangular ? r : 1;
  const CDVec w_r = W.col(r);

  // Slopes of the free points along W(:, r).
  int n_plus = 0;
  int n_minus = 0;
  for (int j = 1; j <= M; ++j) {
    sign(j) = 0;
    if (free_flags(j) != 1) continue;
    const double d = sum_products(lo, N, w_r, A.col(j));
    if (d > kSignTolerance) {
      sign(j) = 1;
      ++n_plus;
      slope(j) = d;
    } else if (d < -kSignTolerance) {
      sign(j) = -1;
      ++n_minus;
      slope(j) = d;
    }
  }
  if (n_plus == 0 && n_minus == 0) return false;

  // Fewer blocking points wins; a tie goes forward.
  const bool forward = n_minus > 0 && (n_plus == 0 || n_minus <= n_plus);
  const int blocking = forward ? -1 : 1;
  const int s_lo = triangular ? r + 1 : 1;
  double t = kSearchStart;
  int e = 0;
  for (int j = 1; j <= M; ++j) {
    if (sign(j) != blocking) continue;
    const double s = sum_products(s_lo, N, y, A.col(j));
    const double ratio =
        forward ? (c(j) - s) / slope(j) : (s - c(j)) / slope(j);
    if (ratio < t) {
      t = ratio;
      e = j;
    }
  }
  if (e == 0) {
    // Only a NaN slope or ratio can get here.
    fatal_internal("basis completion found no entering point");
  }

  // Move along +-W(:, r); y(r) was 0 and W(r, r) is 1.
  if (forward) {
    for (int k = s_lo; k <= N; ++k) y(k) = y(k) + t * W(k, r);
    y(r) = t;
  } else {
    for (int k = s_lo; k <= N; ++k) y(k) = y(k) - t * W(k, r);
    y(r) = -t;
  }
  basis(r) = e;
  free_flags(e) = 0;

  // Pivot on row r with e: v(l) = W(:, l) . a_e over all rows (column l < r
  // has its row l entry), W(:, r) /= v(r), then
  // W(:, l) -= v(l) W(:, r) for l != r.
  const CDVec a_e = A.col(e);
  for (int l = 1; l <= N; ++l) v(l) = sum_products(1, N, W.col(l), a_e);
  const double pivot = v(r);
  for (int k = lo; k <= N; ++k) W(k, r) = W(k, r) / pivot;
  for (int l = 1; l <= N; ++l) {
    if (l == r) continue;
    const double f = v(l);
    for (int k = lo; k <= N; ++k) W(k, l) = W(k, l) - f * W(k, r);
  }
  return true;
}

void complete_start_basis(int N, int M, CDMat A, CDVec c,
                          const VertexState& state,
                          std::int32_t& filled_row_count,
                          StartProducts products, const WalkWork& work) {
  const IVec basis = state.basis;
  if (products == StartProducts::kTriangular) {
    for (int r = 1; r < N; ++r) {
      if (basis(r) != 0) {
        fatal_internal(
            "triangular basis completion called with an occupied row below "
            "the last");
      }
    }
  }

  for (int r = N - 1; r >= 1; --r) {
    if (basis(r) != 0) continue;
    if (complete_row(N, M, A, c, state, r, products, work)) ++filled_row_count;
  }
}

}  // namespace brevanto
