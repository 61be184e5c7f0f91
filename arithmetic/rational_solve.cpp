/*
 * Reduces a rational system column by column, choosing a nonzero pivot and clearing its column
 * above and below, so no back substitution follows.
 */
#include "arithmetic/rational_solve.hpp"

#include <utility>

namespace brevanto {

void rational_pivot(int rows, int cols, Mat<mpq_class> a, int r, int c,
                    int first) {
  // A copy, since the loop below overwrites a(r, c) itself when j reaches c.
  const mpq_class pivot = a(r, c);
  for (int j = first; j <= cols; ++j) a(r, j) /= pivot;
  mpq_class f;
  for (int s = 1; s <= rows; ++s) {
    if (s == r || a(s, c) == 0) continue;
    f = a(s, c);
    for (int j = first; j <= cols; ++j) a(s, j) -= f * a(r, j);
  }
}

bool rational_solve(int n, int cols, Mat<mpq_class> a) {
  for (int k = 1; k <= n; ++k) {
    int p = k;
    while (p <= n && a(p, k) == 0) ++p;
    if (p > n) return false;
    if (p != k)
      for (int j = k; j <= cols; ++j) std::swap(a(p, j), a(k, j));
    rational_pivot(n, cols, a, k, k, k);
  }
  return true;
}

}  // namespace brevanto
