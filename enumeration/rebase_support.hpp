// Rebasing the constraints of one level on a point of its support.
#pragma once

#include <cstdint>

#include "common/int32.hpp"
#include "enumeration/search_data.hpp"

namespace brevanto {

// rebase_support(L, b): for every search label t = level_first(L) ..
// level_last(L) other than b, c_t := (p_{t+off} - p_{b+off}, 0) and
// r_t := w_{b+off} - w_{t+off}; c_b := (p_{b+off}, -1), r_b := -w_{b+off}
// (off = level_offset(L)), each column also into columns_real. Afterwards
// t is tight exactly when its lifted value equals that of b along alpha.
inline void rebase_support(SearchData& s, int L, int b) {
  const int n = s.n;
  const int N = s.N;
  const int first = s.level_first.vec()(L);
  const int last = s.level_last.vec()(L);
  const int off = level_offset(s, L);
  const IMat c = s.columns.mat(N);
  const DMat creal = s.columns_real.mat(N);
  const DVec r = s.rhs.vec();
  const std::int32_t* pb = &s.points(1, b + off);
  const double wb = s.lifting(b + off);
  for (int t = first; t <= last; ++t) {
    const std::int32_t* pt = &s.points(1, t + off);
    std::int32_t* ct = &c(1, t);
    double* rt = &creal(1, t);
    if (t == b) {
      for (int a = 0; a < n; ++a) {
        ct[a] = pt[a];
        rt[a] = static_cast<double>(pt[a]);
      }
      ct[n] = -1;
      rt[n] = -1.0;
      r(t) = -wb;
    } else {
      // The difference in 64 bits: exact as a double for any 32-bit input.
      for (int a = 0; a < n; ++a) {
        const std::int64_t d = static_cast<std::int64_t>(pt[a]) - pb[a];
        ct[a] = wrap_sub(pt[a], pb[a]);
        rt[a] = static_cast<double>(d);
      }
      ct[n] = 0;
      rt[n] = 0.0;
      r(t) = wb - s.lifting(t + off);
    }
  }
}

// fold_into_base(rho): W(:, base_row) := W(:, base_row) + W(:, rho), the
// inverse's answer to subtracting the base point's row from row rho.
inline void fold_into_base(SearchData& s, int rho) {
  const int N = s.N;
  const DMat W = s.inverse.mat(N);
  double* base = &W(1, s.base_row);
  const double* add = &W(1, rho);
  for (int a = 0; a < N; ++a) base[a] += add[a];
}

}  // namespace brevanto
