// Determinant by fraction-free Gaussian elimination (Bareiss) in 128-bit
// arithmetic: an exact oracle independent of the column algorithm, valid
// while every leading minor fits in 128 bits.
#pragma once

#include <utility>
#include <vector>

namespace brevanto_test {

// det of the n x n column-major matrix a (0-based), with its sign.
inline __int128 bareiss_determinant(int n, std::vector<__int128> a) {
  auto at = [&](int r, int c) -> __int128& { return a[r + c * n]; };
  int sign = 1;
  __int128 previous = 1;
  for (int k = 0; k < n - 1; ++k) {
    if (at(k, k) == 0) {
      int swap_row = -1;
      for (int r = k + 1; r < n; ++r) {
        if (at(r, k) != 0) {
          swap_row = r;
          break;
        }
      }
      if (swap_row < 0) return 0;
      for (int c = 0; c < n; ++c) std::swap(at(k, c), at(swap_row, c));
      sign = -sign;
    }
    for (int r = k + 1; r < n; ++r) {
      for (int c = k + 1; c < n; ++c) {
        at(r, c) = (at(r, c) * at(k, k) - at(r, k) * at(k, c)) / previous;
      }
    }
    previous = at(k, k);
  }
  return sign * at(n - 1, n - 1);
}

// |det| of the same matrix.
inline __int128 bareiss_absolute(int n, std::vector<__int128> a) {
  const __int128 d = bareiss_determinant(n, std::move(a));
  return d < 0 ? -d : d;
}

}  // namespace brevanto_test
