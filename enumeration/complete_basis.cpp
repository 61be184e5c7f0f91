#include <cstdint>

#include "common/constants.hpp"
#include "enumeration/search_data.hpp"

namespace brevanto {

// Row-by-row completion of the basis on entering level L + 1 (search labels
// first .. last of that level). For an empty row rho the move along
// +-W(:, rho) changes no filled row and changes c_t . x at rate +-d_t, so the
// first point of the new support to become tight enters row rho:
//   forward:  ratio_t = (r_t - s_t) / d_t over the points marked -1,
//   backward: ratio_t = (s_t - r_t) / d_t over the points marked +1,
// with s_t = c_t . x. The pivot then follows the explicit-inverse update
//   W(:, rho) := W(:, rho) / v(rho),
//   W(:, kappa) := W(:, kappa) - v(kappa) W(:, rho)  (kappa != rho),
// where v(kappa) = c_e . W(:, kappa) before the pivot.
std::int32_t complete_basis(SearchData& s, int L) {
  const int N = s.N;
  const int first = s.level_first.vec()(L + 1);
  const int last = s.level_last.vec()(L + 1);
  const IMat c = s.columns.mat(N);
  const DVec r = s.rhs.vec();
  const IVec states = s.states.vec();
  const DMat W = s.inverse.mat(N);
  const DVec x = s.x.vec();
  const IVec basis = s.basis.vec();
  const IVec marks = s.sign_marks.vec();
  const DVec slopes = s.slopes.vec();
  const DVec v = s.product.vec();
  const IVec movable = s.movable.vec();

  std::int32_t pivots = 0;
  if (s.filled_row_count != N) {
    for (int rho = 1; rho <= N; ++rho) {
      if (basis(rho) != 0) continue;
      const double* w_rho = &W(1, rho);
      int plus = 0;
      int minus = 0;
      for (int t = first; t <= last; ++t) {
        marks(t) = 0;
        if (states(t) <= 0) continue;
        const double d = column_dot(&c(1, t), w_rho, N);
        if (d > kSignTolerance) {
          marks(t) = 1;
          slopes(t) = d;
          ++plus;
        } else if (d < -kSignTolerance) {
          marks(t) = -1;
          slopes(t) = d;
          ++minus;
        }
      }
      if (plus == 0 && minus == 0) continue;
      ++s.filled_row_count;

      const bool forward = minus > 0 && (plus == 0 || minus <= plus);
      const int blocking = forward ? -1 : 1;
      double lambda = kSearchStart;
      int e = 0;
      for (int t = first; t <= last; ++t) {
        if (marks(t) != blocking) continue;
        const double st = column_dot(&c(1, t), x.p, N);
        const double ratio =
            forward ? (r(t) - st) / slopes(t) : (st - r(t)) / slopes(t);
        if (ratio < lambda) {
          lambda = ratio;
          e = t;
        }
      }

      // Move along the row's column; the assignment restates the move for
      // the row's own entry (x(rho) was 0 and W(rho, rho) was 1).
      if (forward) {
        for (int a = 1; a <= N; ++a) x(a) += lambda * W(a, rho);
        x(rho) = lambda;
      } else {
        for (int a = 1; a <= N; ++a) x(a) -= lambda * W(a, rho);
        x(rho) = -lambda;
      }

      states(e) = 0;
      ++s.movable_count;
      movable(s.movable_count) = rho;
      basis(rho) = e;

      row_times_inverse(&c(1, e), s.inverse.data(), N, v.p);
      pivot_inverse(W, N, rho, v(rho), v.p);
      ++pivots;
    }
  }
  s.level_filled.vec()(L + 1) = s.filled_row_count;
  return pivots;
}

}  // namespace brevanto
