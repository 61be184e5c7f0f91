/*
 * Judges the listed cells against the run's points and lifting, stopping at the first fault. For
 * each cell the label and support tests come first, because the later steps index points and
 * liftings by those labels. An exact integer determinant then shows the edge matrix to be
 * nonsingular before the floating-point solve divides by its pivots. The normal from that solve is
 * tested against the points of each support, and the volumes are compared with the reported total
 * after the last cell.
 */
#include "cell_check.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

#include "bareiss_oracle.hpp"

namespace brevanto_test {

namespace {

// Solves A alpha = b (A row-major n x n) by Gaussian elimination with
// partial pivoting in long double.
std::vector<long double> solve(std::vector<long double> a,
                               std::vector<long double> b, int n) {
  // Both arrays are by-value copies and are overwritten here. No pivot is tested for zero, so the
  // caller must pass a nonsingular matrix.
  for (int k = 0; k < n; ++k) {
    int pivot = k;
    for (int i = k + 1; i < n; ++i) {
      if (std::fabs(a[static_cast<std::size_t>(i * n + k)]) >
          std::fabs(a[static_cast<std::size_t>(pivot * n + k)])) {
        pivot = i;
      }
    }
    for (int j = 0; j < n; ++j) {
      std::swap(a[static_cast<std::size_t>(pivot * n + j)],
                a[static_cast<std::size_t>(k * n + j)]);
    }
    std::swap(b[static_cast<std::size_t>(pivot)],
              b[static_cast<std::size_t>(k)]);
    for (int i = k + 1; i < n; ++i) {
      const long double f = a[static_cast<std::size_t>(i * n + k)] /
                            a[static_cast<std::size_t>(k * n + k)];
      for (int j = k; j < n; ++j) {
        a[static_cast<std::size_t>(i * n + j)] -=
            f * a[static_cast<std::size_t>(k * n + j)];
      }
      b[static_cast<std::size_t>(i)] -= f * b[static_cast<std::size_t>(k)];
    }
  }
  std::vector<long double> x(static_cast<std::size_t>(n));
  // Back substitution from the last row up: the unknowns after k are already solved, so row k has
  // only x[k] left. For 2x + y = 5 and 3y = 3, y = 1 comes first and then x = (5 - 1) / 2 = 2.
  for (int k = n - 1; k >= 0; --k) {
    long double sum = b[static_cast<std::size_t>(k)];
    for (int j = k + 1; j < n; ++j)
      sum -= a[static_cast<std::size_t>(k * n + j)] *
             x[static_cast<std::size_t>(j)];
    x[static_cast<std::size_t>(k)] =
        sum / a[static_cast<std::size_t>(k * n + k)];
  }
  return x;
}

}  // namespace

std::string check_cells(const PipelineRun& run) {
  const int n = run.n;
  const int T = run.point_count;
  auto coordinate = [&](int label, int a) {
    return static_cast<long long>(
        run.points[static_cast<std::size_t>((label - 1) * n + a)]);
  };
  auto support_of = [&](int label) {
    for (int k = 0; k < n; ++k) {
      if (label >= run.first_labels[static_cast<std::size_t>(k)] &&
          label <= run.last_labels[static_cast<std::size_t>(k)]) {
        return k;
      }
    }
    return -1;
  };

  std::set<std::vector<std::pair<int, int>>> seen;
  __int128 volume_sum = 0;  // exact: one cell alone may pass 64 bits
  for (int c = 1; c <= run.cell_count; ++c) {
    std::ostringstream where;
    where << "cell " << c << ": ";
    std::vector<std::pair<int, int>> rows;
    std::vector<int> row_support(static_cast<std::size_t>(n));
    std::vector<int> owner(static_cast<std::size_t>(n), 0);
    for (int r = 0; r < n; ++r) {
      // Cell c has its first labels in column 2c - 2 and its second labels in column 2c - 1,
      // counted from 0. With n = 3, cell 2 reads them at 6..8 and at 9..11.
      const int a = run.cells[static_cast<std::size_t>((2 * c - 2) * n + r)];
      const int b = run.cells[static_cast<std::size_t>((2 * c - 1) * n + r)];
      if (a < 1 || a > T || b < 1 || b > T)
        return where.str() + "label outside 1..point count";
      if (a == b) return where.str() + "row with one point twice";
      const int k = support_of(a);
      if (k < 0 || support_of(b) != k)
        return where.str() + "row across two supports";
      // With n rows over n supports and none used twice, no support can be left out, so a missing
      // one needs no test of its own.
      if (++owner[static_cast<std::size_t>(k)] > 1)
        return where.str() + "support owns two rows";
      row_support[static_cast<std::size_t>(r)] = k;
      // With the smaller label first, (5, 2) and (2, 5) become the same row for the duplicate
      // test. The exchange can only flip the sign of an edge row, which the absolute determinant
      // ignores.
      rows.emplace_back(std::min(a, b), std::max(a, b));
    }

    // Volume: |det| of the edge matrix.
    std::vector<__int128> edge(static_cast<std::size_t>(n * n));
    for (int r = 0; r < n; ++r) {
      for (int a = 0; a < n; ++a) {
        edge[static_cast<std::size_t>(r * n + a)] =
            coordinate(rows[static_cast<std::size_t>(r)].first, a) -
            coordinate(rows[static_cast<std::size_t>(r)].second, a);
      }
    }
    // Row-major here; the determinant of the transpose is the same.
    const __int128 volume = bareiss_absolute(n, edge);
    if (volume == 0) return where.str() + "singular edge matrix";
    volume_sum += volume;

    // Inner normal: (p_a - p_b) . alpha = w_b - w_a for every row (a, b).
    std::vector<long double> a_matrix(static_cast<std::size_t>(n * n));
    std::vector<long double> rhs(static_cast<std::size_t>(n));
    for (int r = 0; r < n; ++r) {
      const int a = rows[static_cast<std::size_t>(r)].first;
      const int b = rows[static_cast<std::size_t>(r)].second;
      for (int i = 0; i < n; ++i)
        a_matrix[static_cast<std::size_t>(r * n + i)] =
            static_cast<long double>(edge[static_cast<std::size_t>(r * n + i)]);
      rhs[static_cast<std::size_t>(r)] =
          static_cast<long double>(
              run.lifting[static_cast<std::size_t>(b - 1)]) -
          static_cast<long double>(
              run.lifting[static_cast<std::size_t>(a - 1)]);
    }
    const std::vector<long double> alpha = solve(a_matrix, rhs, n);
    // The lifted value of a point is its lifting plus its coordinates times alpha. The linear
    // system makes the two points of a row equal in it, up to rounding.
    auto lifted = [&](int label) {
      long double value = static_cast<long double>(
          run.lifting[static_cast<std::size_t>(label - 1)]);
      for (int i = 0; i < n; ++i)
        value += static_cast<long double>(coordinate(label, i)) *
                 alpha[static_cast<std::size_t>(i)];
      return value;
    };
    for (int r = 0; r < n; ++r) {
      const int k = row_support[static_cast<std::size_t>(r)];
      const long double level = lifted(rows[static_cast<std::size_t>(r)].first);
      // The allowed error grows with the largest lifted value in the support, as rounding does,
      // and the added 1 keeps it from vanishing near zero. A largest value of 999 gives a
      // tolerance of 1e-6.
      long double scale = 1.0L + std::fabs(level);
      for (int q = run.first_labels[static_cast<std::size_t>(k)];
           q <= run.last_labels[static_cast<std::size_t>(k)]; ++q) {
        scale = std::max(scale, 1.0L + std::fabs(lifted(q)));
      }
      const long double tolerance = 1e-9L * scale;
      if (std::fabs(lifted(rows[static_cast<std::size_t>(r)].second) - level) >
          tolerance) {
        return where.str() + "row points not level along the normal";
      }
      for (int q = run.first_labels[static_cast<std::size_t>(k)];
           q <= run.last_labels[static_cast<std::size_t>(k)]; ++q) {
        if (lifted(q) < level - tolerance) {
          std::ostringstream fault;
          fault << where.str() << "point " << q << " lies below the row ("
                << rows[static_cast<std::size_t>(r)].first << ", "
                << rows[static_cast<std::size_t>(r)].second << ") of support "
                << k + 1;
          return fault.str();
        }
      }
    }

    // Sorting the rows makes the key independent of the order in which a cell lists them.
    std::vector<std::pair<int, int>> key = rows;
    std::sort(key.begin(), key.end());
    if (!seen.insert(key).second) return where.str() + "listed twice";
  }
  // The exact sum is rounded once, to double, and must then equal the reported value with no
  // tolerance. A run without cells passes only if it reports 0.
  if (static_cast<double>(volume_sum) != run.mixed_volume) {
    std::ostringstream fault;
    fault << "cell volumes add up to " << static_cast<long double>(volume_sum)
          << ", reported mixed volume " << run.mixed_volume;
    return fault.str();
  }
  return "";
}

}  // namespace brevanto_test
