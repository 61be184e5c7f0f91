// Fraction-free (Bareiss) elimination of integer matrices, written once over
// the tiers of checked_integer.hpp: std::int64_t, Wide and Big.
//
// Column c of the elimination replaces every entry (i, j) below and right of
// the pivot (r, c) by (a(i, j) a(r, c) - a(i, c) a(r, j)) / previous, where
// previous is the pivot before. Every entry is then a minor of the input,
// so every division is exact and the entries grow only as minors do. In the
// machine tiers an entry that leaves its type throws ArithmeticOverflow (the
// caller starts again in the next tier: in_narrowest_tier); the GMP tier
// never overflows.
//
// The pivot of a column is the first row at or below the next pivot row
// with a nonzero entry there, so the pivot columns are the first columns,
// in order, that are independent of the ones before: the same in every tier.
//
// Matrices are 1-based, column-major views (common/arrays.hpp), overwritten.
// Like checked_integer.hpp, everything has internal linkage.
#pragma once

#include <cstdint>
#include <utility>

#include "arithmetic/checked_integer.hpp"
#include "common/arrays.hpp"

namespace brevanto {

namespace {

// One update of the elimination: target = (target pivot - left above) /
// previous, exact.
template <class T>
inline void fraction_free_step(T& target, T pivot, T left, T above,
                               T previous) {
  target = narrow<T>(
      exact_quotient(wsub(wmul(target, pivot), wmul(left, above)), previous));
}
// The same in place for GMP integers (no temporaries).
inline void fraction_free_step(Big& target, const Big& pivot, const Big& left,
                               const Big& above, const Big& previous) {
  mpz_mul(target.get_mpz_t(), target.get_mpz_t(), pivot.get_mpz_t());
  mpz_submul(target.get_mpz_t(), left.get_mpz_t(), above.get_mpz_t());
  mpz_divexact(target.get_mpz_t(), target.get_mpz_t(), previous.get_mpz_t());
}

// fraction_free_echelon: brings the rows x cols matrix a to echelon form.
// Only the first `unknowns` columns take pivots; the columns after them
// (right-hand sides) are carried along. Returns the rank r; the pivot of
// row t (t = 1..r) is in column pivot_column[t - 1] (pivot_column may be
// null), and *odd_exchanges (may be null) tells whether an odd number of
// row exchanges took place. Afterwards rows r + 1..rows are 0 in the first
// `unknowns` columns, and the last pivot a(r, pivot_column[r - 1]) is the
// determinant of the exchanged rows 1..r in the pivot columns.
template <class T>
int fraction_free_echelon(int rows, int cols, int unknowns, Mat<T> a,
                          int* pivot_column, bool* odd_exchanges) {
  using std::swap;
  int rank = 0;
  bool odd = false;
  T previous(1);
  for (int c = 1; c <= unknowns && rank < rows; ++c) {
    int p = rank + 1;
    while (p <= rows && a(p, c) == 0) ++p;
    if (p > rows) continue;
    ++rank;
    if (p != rank) {
      for (int j = c; j <= cols; ++j) swap(a(p, j), a(rank, j));
      odd = !odd;
    }
    for (int i = rank + 1; i <= rows; ++i) {
      for (int j = c + 1; j <= cols; ++j) {
        fraction_free_step(a(i, j), a(rank, c), a(i, c), a(rank, j), previous);
      }
      a(i, c) = 0;
    }
    previous = a(rank, c);
    if (pivot_column != nullptr) pivot_column[rank - 1] = c;
  }
  if (odd_exchanges != nullptr) *odd_exchanges = odd;
  return rank;
}

// fraction_free_determinant: det(a) of the n x n matrix a (n >= 0; 1 for n =
// 0).
template <class T>
T fraction_free_determinant(int n, Mat<T> a) {
  bool odd = false;
  if (fraction_free_echelon(n, n, n, a, nullptr, &odd) < n) return T(0);
  if (n == 0) return T(1);
  return odd ? negated<T>(a(n, n)) : a(n, n);
}

// fraction_free_rank: the rank of the rows x cols matrix a.
template <class T>
int fraction_free_rank(int rows, int cols, Mat<T> a) {
  return fraction_free_echelon(rows, cols, cols, a, nullptr, nullptr);
}

// fraction_free_solve: solves A X = B for a = [A | B], A the first
// `unknowns` columns, B the columns after them. Returns the rank r of A, or
// -1 when some column of B is not in the span of A's columns. Then, with
// the pivot columns pivot_column[0..r-1] (room for min(rows, unknowns)
// values) and D = a(r, pivot_column[r - 1]) the last pivot (D = 1 when
// r = 0): for every column k of B and t = 1..r, a(t, k) = D x, x entry
// pivot_column[t - 1] of the solution that is 0 off the pivot columns.
// (For a nonsingular A, D = +-det A and D X = +-adj(A) B.) Every step is
// exact: D x is an integer by Cramer's rule.
template <class T>
int fraction_free_solve(int rows, int cols, int unknowns, Mat<T> a,
                        int* pivot_column) {
  const int r =
      fraction_free_echelon(rows, cols, unknowns, a, pivot_column, nullptr);
  for (int k = unknowns + 1; k <= cols; ++k)
    for (int i = r + 1; i <= rows; ++i)
      if (a(i, k) != 0) return -1;
  if (r == 0) return 0;
  // Back substitution scaled by D: D x_t = (D b_t - sum over s > t of
  // U(t, s) D x_s) / U(t, t), U the pivot rows in the pivot columns.
  const T d = a(r, pivot_column[r - 1]);
  for (int k = unknowns + 1; k <= cols; ++k) {
    for (int t = r; t >= 1; --t) {
      Accumulator<T> s = wmul(d, a(t, k));
      for (int u = t + 1; u <= r; ++u)
        s = wsub(s, wmul(a(t, pivot_column[u - 1]), a(u, k)));
      a(t, k) = narrow<T>(exact_quotient(s, a(t, pivot_column[t - 1])));
    }
  }
  return r;
}

}  // namespace

}  // namespace brevanto
