#include "exact/exact_lp.hpp"

#include <gmpxx.h>

#include <vector>

#include "arithmetic/rational_solve.hpp"
#include "exact/exact_value.hpp"

namespace brevanto {

namespace {

// A dense simplex tableau over rationals for max cost . x, rows . x = rhs,
// x >= 0, with a basis of one column per row.
struct Tableau {
  int rows;
  int cols;
  std::vector<mpq_class> a;  // rows x (cols + 1), column-major; the last
                             // column is the right-hand side
  std::vector<int> basis;    // rows: the basic column of each row

  // A zero tableau of r rows and k columns, every row without a basic
  // column yet.
  Tableau(int r, int k)
      : rows(r),
        cols(k),
        a(static_cast<std::size_t>(r) * (k + 1), 0),
        basis(r, 0) {}

  mpq_class& at(int r, int k) {
    return a[static_cast<std::size_t>(k) * rows + r];
  }
  mpq_class& rhs(int r) { return at(r, cols); }

  void pivot(int r, int k) {
    rational_pivot(rows, cols + 1, Mat<mpq_class>{a.data(), rows}, r + 1, k + 1,
                   1);
    basis[r] = k;
  }

  // The first phase, on a tableau whose first `real` columns and right-hand
  // side are filled: rows with a negative right-hand side are negated, the
  // columns real..real + rows - 1 take one artificial per row as the first
  // basis, and minus the sum of the artificials is maximised. Returns
  // whether the rows have a feasible point (no artificial left above 0).
  bool phase_one(int real) {
    for (int r = 0; r < rows; ++r) {
      if (rhs(r) < 0) {
        for (int k = 0; k < real; ++k) at(r, k) = -at(r, k);
        rhs(r) = -rhs(r);
      }
      at(r, real + r) = 1;
      basis[r] = real + r;
    }
    std::vector<mpq_class> cost(cols, 0);
    for (int r = 0; r < rows; ++r) cost[real + r] = -1;
    maximise(cost, std::vector<bool>(cols, true));
    for (int r = 0; r < rows; ++r)
      if (basis[r] >= real && rhs(r) != 0) return false;
    return true;
  }

  // Maximises cost . x over the columns with allowed[k], from the current
  // feasible basis, by Bland's rule (lowest entering column, lowest basic
  // column among tied leaving rows). Returns false when unbounded.
  bool maximise(const std::vector<mpq_class>& cost,
                const std::vector<bool>& allowed) {
    for (;;) {
      int enter = -1;
      for (int k = 0; k < cols && enter < 0; ++k) {
        if (!allowed[k]) continue;
        mpq_class reduced = cost[k];
        for (int r = 0; r < rows; ++r) reduced -= cost[basis[r]] * at(r, k);
        if (reduced > 0) enter = k;
      }
      if (enter < 0) return true;
      int leave = -1;
      mpq_class best;
      for (int r = 0; r < rows; ++r) {
        if (at(r, enter) <= 0) continue;
        const mpq_class ratio = rhs(r) / at(r, enter);
        if (leave < 0 || ratio < best ||
            (ratio == best && basis[r] < basis[leave])) {
          leave = r;
          best = ratio;
        }
      }
      if (leave < 0) return false;
      pivot(leave, enter);
    }
  }
};

}  // namespace

bool exact_pair_slack_within(int N, int M, const double* A, const double* c,
                             int i, int j, double threshold, bool& within) {
  // Columns 0..M-1: lambda_l; columns M..M+N-1: one artificial per row.
  Tableau t(N, M + N);
  for (int r = 0; r < N; ++r) {
    for (int l = 0; l < M; ++l) {
      const double v = A[static_cast<std::size_t>(l) * N + r];
      if (v != 0.0) t.at(r, l) = exact_value(v);
    }
    t.rhs(r) = exact_value(A[static_cast<std::size_t>(i - 1) * N + r]) +
               exact_value(A[static_cast<std::size_t>(j - 1) * N + r]);
  }
  if (!t.phase_one(M)) return false;
  // Artificials left in the basis at zero: pivot them out where a real
  // column can take the row; a row where none can is redundant and stays.
  for (int r = 0; r < N; ++r) {
    if (t.basis[r] < M) continue;
    for (int l = 0; l < M; ++l) {
      if (t.at(r, l) != 0) {
        t.pivot(r, l);
        break;
      }
    }
  }
  // Phase 2: maximise c . lambda over the real columns.
  std::vector<mpq_class> cost(t.cols);
  std::vector<bool> allowed(t.cols);
  for (int k = 0; k < t.cols; ++k) {
    allowed[k] = k < M;
    cost[k] = k < M ? exact_value(c[k]) : mpq_class(0);
  }
  if (!t.maximise(cost, allowed)) return false;
  mpq_class optimum = 0;
  for (int r = 0; r < N; ++r) optimum += cost[t.basis[r]] * t.rhs(r);
  optimum -= exact_value(c[i - 1]);
  optimum -= exact_value(c[j - 1]);
  within = optimum <= exact_value(threshold);
  return true;
}

bool exact_in_convex_hull(int n, int m, const std::int32_t* points,
                          const std::int32_t* p) {
  // Rows 0..n-1: coordinates, row n: the sum; columns 0..m-1: lambda,
  // columns m..m+n: one artificial per row.
  const int rows = n + 1;
  Tableau t(rows, m + rows);
  for (int r = 0; r < rows; ++r) {
    for (int l = 0; l < m; ++l) {
      const long v =
          r < n ? static_cast<long>(points[static_cast<std::size_t>(l) * n + r])
                : 1L;
      if (v != 0) t.at(r, l) = v;
    }
    t.rhs(r) = r < n ? static_cast<long>(p[r]) : 1L;
  }
  return t.phase_one(m);
}

}  // namespace brevanto
