// Inner products of the kernel, four at a time.
//
// Every product here is a sum over the rows in row order from 0.0 of IEEE
// products; four independent sums run side by side, so each result equals
// the one-at-a-time sum bit for bit.
#pragma once

#include <cstddef>

namespace brevanto {

// out[k] = sum over a = 0..N-1 of c[a] v[k][a], k = 0..3 (0-based arrays).
inline void real_dot4(const double* c, const double* const v[4], int N,
                      double out[4]) {
  double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
  for (int a = 0; a < N; ++a) {
    const double ca = c[a];
    s0 += ca * v[0][a];
    s1 += ca * v[1][a];
    s2 += ca * v[2][a];
    s3 += ca * v[3][a];
  }
  out[0] = s0;
  out[1] = s1;
  out[2] = s2;
  out[3] = s3;
}

// out[k] = sum over a = 0..N-1 of c[k][a] v[a], k = 0..3 (0-based arrays).
inline void reals_dot4(const double* const c[4], const double* v, int N,
                       double out[4]) {
  double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
  for (int a = 0; a < N; ++a) {
    const double va = v[a];
    s0 += c[0][a] * va;
    s1 += c[1][a] * va;
    s2 += c[2][a] * va;
    s3 += c[3][a] * va;
  }
  out[0] = s0;
  out[1] = s1;
  out[2] = s2;
  out[3] = s3;
}

// inverse_products: v[k - 1] = a . W(:, k) for k = 1..N (a: N doubles; W:
// N x N column-major, ld N; v 0-based): four columns at a time, the last
// N mod 4 one at a time.
inline void inverse_products(const double* a, const double* W, int N,
                             double* v) {
  int k = 0;
  for (; k + 4 <= N; k += 4) {
    const double* cols[4] = {W + static_cast<std::ptrdiff_t>(k) * N,
                             W + static_cast<std::ptrdiff_t>(k + 1) * N,
                             W + static_cast<std::ptrdiff_t>(k + 2) * N,
                             W + static_cast<std::ptrdiff_t>(k + 3) * N};
    real_dot4(a, cols, N, v + k);
  }
  for (; k < N; ++k) {
    const double* col = W + static_cast<std::ptrdiff_t>(k) * N;
    double sum = 0.0;
    for (int r = 0; r < N; ++r) sum += a[r] * col[r];
    v[k] = sum;
  }
}

}  // namespace brevanto
