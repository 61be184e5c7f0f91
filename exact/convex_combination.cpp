#include "exact/convex_combination.hpp"

#include <gmpxx.h>

#include <cstddef>
#include <utility>
#include <vector>

namespace brevanto {

bool exact_convex_combination(int n, int s, const std::int32_t* const* chosen,
                              const std::int32_t* p) {
  if (s < 1) return false;
  // Rows 0..n-1: the coordinates of q_j - p; row n: the sum; column s: the
  // right-hand side (0 on the coordinate rows, 1 on the sum row). Integer
  // (fraction-free) Gauss-Jordan elimination: after each pivot every entry
  // is a minor of the matrix, so the division by the previous pivot is
  // exact, and at the end each pivot row t reads D lambda_(column t) =
  // its right-hand side, D the last pivot.
  const int rows = n + 1;
  const int cols = s + 1;
  std::vector<mpz_class> m(static_cast<std::size_t>(rows) * cols);
  const auto at = [&](int r, int k) -> mpz_class& {
    return m[static_cast<std::size_t>(r) * cols + k];
  };
  for (int j = 0; j < s; ++j) {
    for (int r = 0; r < n; ++r) {
      const long d = static_cast<long>(chosen[j][r]) - p[r];
      if (d != 0) at(r, j) = d;
    }
    at(n, j) = 1;
  }
  at(n, s) = 1;
  std::vector<int> pivot_column;  // pivot_column[t]: the column of row t
  mpz_class previous = 1;
  mpz_class t1, t2;
  int row = 0;
  for (int k = 0; k < s && row < rows; ++k) {
    int q = row;
    while (q < rows && at(q, k) == 0) ++q;
    if (q == rows) continue;
    if (q != row)
      for (int a = 0; a < cols; ++a) std::swap(at(q, a), at(row, a));
    const mpz_class pivot = at(row, k);
    for (int r = 0; r < rows; ++r) {
      if (r == row) continue;
      const mpz_class f = at(r, k);
      for (int a = 0; a < cols; ++a) {
        t1 = pivot * at(r, a);
        t2 = f * at(row, a);
        t1 -= t2;
        mpz_divexact(at(r, a).get_mpz_t(), t1.get_mpz_t(),
                     previous.get_mpz_t());
      }
    }
    previous = pivot;
    pivot_column.push_back(k);
    ++row;
  }
  // The rows left without a pivot must read 0 = 0.
  for (int r = row; r < rows; ++r)
    if (at(r, s) != 0) return false;
  // lambda_j = numerator_j / previous, every one >= 0; 0 off the pivots.
  const int d_sign = sgn(previous);
  std::vector<mpz_class> numerator(static_cast<std::size_t>(s), 0);
  for (int t = 0; t < row; ++t) {
    if (sgn(at(t, s)) * d_sign < 0) return false;
    numerator[static_cast<std::size_t>(pivot_column[t])] = at(t, s);
  }
  // The combination itself, from the points as given: sum numerator_j =
  // previous, sum numerator_j q_j = previous p.
  mpz_class sum = 0;
  for (int j = 0; j < s; ++j) sum += numerator[j];
  if (sum != previous) return false;
  for (int r = 0; r < n; ++r) {
    mpz_class x = 0;
    for (int j = 0; j < s; ++j)
      if (numerator[j] != 0)
        x += numerator[j] * static_cast<long>(chosen[j][r]);
    if (x != previous * static_cast<long>(p[r])) return false;
  }
  return true;
}

bool exact_separates(int n, int m, const std::int32_t* points,
                     const std::int64_t* w, const std::int32_t* p) {
  __int128 at_p = 0;
  for (int r = 0; r < n; ++r) at_p += static_cast<__int128>(w[r]) * p[r];
  for (int j = 0; j < m; ++j) {
    const std::int32_t* q = points + static_cast<std::size_t>(j) * n;
    __int128 at_q = 0;
    for (int r = 0; r < n; ++r) at_q += static_cast<__int128>(w[r]) * q[r];
    if (at_q >= at_p) return false;
  }
  return true;
}

}  // namespace brevanto
