#include "preprocess/screen_plane.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace brevanto {
namespace {

constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();

Int128 abs128(Int128 v) { return v < 0 ? -v : v; }

Int128 gcd128(Int128 a, Int128 b) {
  a = abs128(a);
  b = abs128(b);
  while (b != 0) {
    const Int128 t = a % b;
    a = b;
    b = t;
  }
  return a;
}

// det of the k x k matrix a (column-major, ld k, 1-based, overwritten) by
// fraction-free elimination (Bareiss) with checked 128-bit steps; the
// first row with a nonzero entry in the column is the pivot. Returns false
// on overflow.
bool checked_determinant(int k, Mat<Int128> a, Int128& det) {
  Int128 previous = 1;
  bool negate = false;
  for (int c = 1; c <= k; ++c) {
    int p = c;
    while (p <= k && a(p, c) == 0) ++p;
    if (p > k) return det = 0, true;
    if (p != c) {
      for (int j = c; j <= k; ++j) {
        const Int128 t = a(c, j);
        a(c, j) = a(p, j);
        a(p, j) = t;
      }
      negate = !negate;
    }
    // a(i, j) = (a(i, j) a(c, c) - a(i, c) a(c, j)) / previous, exactly.
    for (int i = c + 1; i <= k; ++i) {
      for (int j = c + 1; j <= k; ++j) {
        Int128 x, y, d;
        if (__builtin_mul_overflow(a(i, j), a(c, c), &x) ||
            __builtin_mul_overflow(a(i, c), a(c, j), &y) ||
            __builtin_sub_overflow(x, y, &d)) {
          return false;
        }
        a(i, j) = d / previous;
      }
      a(i, c) = 0;
    }
    previous = a(c, c);
  }
  det = negate ? -a(k, k) : a(k, k);
  return true;
}

// linear_rank: the rank of the rows x n integer matrix a (column-major,
// ld rows, 1-based, overwritten) by fraction-free elimination in checked
// 128-bit steps. Returns false on overflow.
bool linear_rank(int rows, int n, Mat<Int128> a, int& rank) {
  rank = 0;
  Int128 previous = 1;
  for (int c = 1; c <= n && rank < rows; ++c) {
    int p = rank + 1;
    while (p <= rows && a(p, c) == 0) ++p;
    if (p > rows) continue;
    ++rank;
    for (int j = 1; j <= n; ++j) std::swap(a(rank, j), a(p, j));
    for (int i = rank + 1; i <= rows; ++i) {
      for (int j = c + 1; j <= n; ++j) {
        Int128 x, y, d;
        if (__builtin_mul_overflow(a(i, j), a(rank, c), &x) ||
            __builtin_mul_overflow(a(i, c), a(rank, j), &y) ||
            __builtin_sub_overflow(x, y, &d)) {
          return false;
        }
        a(i, j) = d / previous;
      }
      a(i, c) = 0;
    }
    previous = a(rank, c);
  }
  return true;
}

// wide_linear_rank: linear_rank in GMP integers (no overflow).
int wide_linear_rank(int rows, int n, Mat<mpz_class> a) {
  int rank = 0;
  mpz_class previous = 1, x, y;
  for (int c = 1; c <= n && rank < rows; ++c) {
    int p = rank + 1;
    while (p <= rows && a(p, c) == 0) ++p;
    if (p > rows) continue;
    ++rank;
    for (int j = 1; j <= n; ++j) swap(a(rank, j), a(p, j));
    for (int i = rank + 1; i <= rows; ++i) {
      for (int j = c + 1; j <= n; ++j) {
        x = a(i, j) * a(rank, c);
        y = a(i, c) * a(rank, j);
        x -= y;
        mpz_divexact(a(i, j).get_mpz_t(), x.get_mpz_t(), previous.get_mpz_t());
      }
      a(i, c) = 0;
    }
    previous = a(rank, c);
  }
  return rank;
}

// Divides row i of the rows x n matrix a by the gcd of its entries.
void reduce_row(Mat<Int128> a, int i, int n) {
  Int128 g = 0;
  for (int c = 1; c <= n; ++c) g = gcd128(g, a(i, c));
  if (g > 1) {
    for (int c = 1; c <= n; ++c) a(i, c) /= g;
  }
}

}  // namespace

PlaneWork::PlaneWork(int n)
    : differences(static_cast<std::size_t>(n) * n),
      minor(static_cast<std::size_t>(n) * n),
      normal(static_cast<std::size_t>(n)) {}

bool plane_through(int n, CIMat points, const int* v, const Int128* G,
                   PlaneWork& work, std::int64_t* nu, Int128& b, bool& flat) {
  const int k = n - 1;
  flat = false;
  const CIVec base = points.col(v[0]);
  const Mat<Int128> D{work.differences.data(), k};
  for (int i = 1; i <= k; ++i) {
    const CIVec q = points.col(v[i]);
    for (int c = 1; c <= n; ++c) {
      D(i, c) = static_cast<Int128>(q(c)) - static_cast<Int128>(base(c));
    }
    // The same orthogonal direction from smaller minors.
    reduce_row(D, i, n);
  }
  // normal(c) = (-1)^(c+1) det(D without column c): orthogonal to every
  // row of D.
  bool zero = true;
  for (int c = 1; c <= n; ++c) {
    int to = 0;
    for (int cc = 1; cc <= n; ++cc) {
      if (cc == c) continue;
      for (int i = 1; i <= k; ++i) work.minor[to++] = D(i, cc);
    }
    Int128 det = 1;
    if (k > 0 &&
        !checked_determinant(k, Mat<Int128>{work.minor.data(), k}, det)) {
      return false;
    }
    work.normal[c - 1] = (c % 2 == 1) ? det : -det;
    if (det != 0) zero = false;
  }
  if (zero) return flat = true, true;
  Int128 g = 0;
  for (int c = 0; c < n; ++c) g = gcd128(g, work.normal[c]);
  for (int c = 0; c < n; ++c) {
    work.normal[c] /= g;
    if (abs128(work.normal[c]) > kInt64Max) return false;
  }
  // |nu_c p_c| < 2^94 and |nu_c G_c| < 2^95 (n + 1 < 2^32 points summed).
  b = 0;
  Int128 at_reference = 0;
  for (int c = 1; c <= n; ++c) {
    b += work.normal[c - 1] * base(c);
    at_reference += work.normal[c - 1] * G[c - 1];
  }
  Int128 scaled_b;
  if (__builtin_mul_overflow(b, static_cast<Int128>(n + 1), &scaled_b)) {
    return false;
  }
  if (at_reference == scaled_b) return flat = true, true;
  const Int128 sign = at_reference < scaled_b ? 1 : -1;
  for (int c = 0; c < n; ++c) {
    nu[c] = static_cast<std::int64_t>(sign * work.normal[c]);
  }
  b *= sign;
  return true;
}

bool affinely_independent(int n, CIMat points, const std::vector<int>& v) {
  const int rows = static_cast<int>(v.size()) - 1;
  if (rows <= 0) return true;
  std::vector<Int128> a(static_cast<std::size_t>(rows) * n);
  const Mat<Int128> A{a.data(), rows};
  for (int i = 1; i <= rows; ++i) {
    for (int c = 1; c <= n; ++c) {
      A(i, c) = static_cast<Int128>(points(c, v[i])) - points(c, v[0]);
    }
    reduce_row(A, i, n);
  }
  int rank = 0;
  return linear_rank(rows, n, A, rank) && rank == rows;
}

NormalRank::NormalRank(int n)
    : n_(n),
      kept_(static_cast<std::size_t>(n + 1) * n),
      scratch_(kept_.size()),
      wide_(kept_.size()) {}

void NormalRank::add(const std::int64_t* nu) {
  const int rows = rank_ + 1;
  const Mat<Int128> K{kept_.data(), n_ + 1};
  const Mat<Int128> S{scratch_.data(), n_ + 1};
  for (int c = 1; c <= n_; ++c) K(rows, c) = nu[c - 1];
  for (int c = 1; c <= n_; ++c) {
    for (int i = 1; i <= rows; ++i) S(i, c) = K(i, c);
  }
  int r = 0;
  if (!linear_rank(rows, n_, S, r)) {
    const Mat<mpz_class> W{wide_.data(), n_ + 1};
    for (int c = 1; c <= n_; ++c) {
      for (int i = 1; i <= rows; ++i)
        W(i, c) = static_cast<long>(K(i, c));  // a 64-bit normal entry
    }
    r = wide_linear_rank(rows, n_, W);
  }
  if (r == rows) ++rank_;
}

}  // namespace brevanto
