/*
 * Turns the edges of one cell into an n x n linear system, reduces it to upper triangular form and
 * solves it from the last row upward. The matrix and right side live in the caller's
 * CellNormalWork, which each call overwrites, so one object can serve many cells in turn. Labels
 * read from the cell store index both the points and the lifting, so all three must be in the same
 * label order.
 */
#include "api/cell_normal.hpp"

#include <cmath>
#include <cstddef>
#include <utility>

namespace brevanto {

void cell_normal(const RunData& run, int k, CellNormalWork& work,
                 std::vector<double>& normal) {
  const int n = run.n;
  const std::size_t size = static_cast<std::size_t>(n);
  const CIMat points = run.points.mat(n);
  const CIMat cells = cell_store_view(run.cells);
  const CDVec w = run.lifting.vec();
  std::vector<long double>& a = work.matrix;
  std::vector<long double>& b = work.rhs;
  a.assign(size * size, 0.0L);
  b.assign(size, 0.0L);
  const auto at = [&](int r, int c) -> long double& {
    return a[static_cast<std::size_t>(r) * size + static_cast<std::size_t>(c)];
  };

  // Row r: the edge p_a - p_b of row r + 1 of the cell; right side
  // w(b) - w(a).
  for (int r = 0; r < n; ++r) {
    // Cell k owns columns 2k - 1 and 2k, so cell 3 is read from columns 5 and 6.
    const int first = cells(r + 1, 2 * k - 1);
    const int second = cells(r + 1, 2 * k);
    for (int c = 0; c < n; ++c) {
      at(r, c) = static_cast<long double>(points(c + 1, first)) -
                 static_cast<long double>(points(c + 1, second));
    }
    b[static_cast<std::size_t>(r)] = static_cast<long double>(w(second)) -
                                     static_cast<long double>(w(first));
  }

  for (int c = 0; c < n; ++c) {
    int pivot = c;
    for (int r = c + 1; r < n; ++r) {
      if (std::fabs(at(r, c)) > std::fabs(at(pivot, c))) pivot = r;
    }
    if (pivot != c) {
      // Entries left of column c are not read again, so the swap and the elimination both start at
      // c.
      for (int j = c; j < n; ++j) std::swap(at(c, j), at(pivot, j));
      std::swap(b[static_cast<std::size_t>(c)],
                b[static_cast<std::size_t>(pivot)]);
    }
    for (int r = c + 1; r < n; ++r) {
      const long double factor = at(r, c) / at(c, c);
      if (factor == 0.0L) continue;
      for (int j = c; j < n; ++j) at(r, j) -= factor * at(c, j);
      b[static_cast<std::size_t>(r)] -= factor * b[static_cast<std::size_t>(c)];
    }
  }
  normal.assign(size, 0.0);
  std::vector<long double>& v = b;  // back substitution in place
  for (int r = n - 1; r >= 0; --r) {
    long double sum = v[static_cast<std::size_t>(r)];
    for (int j = r + 1; j < n; ++j)
      sum -= at(r, j) * v[static_cast<std::size_t>(j)];
    // Slots above r already hold solved values. With n = 1, points 3 and 1 and lifting 5 and 9,
    // this is 4 / 2 = 2, and both lifted values are 11.
    v[static_cast<std::size_t>(r)] = sum / at(r, r);
  }
  for (std::size_t i = 0; i < size; ++i) normal[i] = static_cast<double>(v[i]);
}

}  // namespace brevanto
