#include "preprocess/screen_plane.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "arithmetic/fraction_free.hpp"
#include "arithmetic/tiers.hpp"

namespace brevanto {
namespace {

std::int64_t gcd64(std::int64_t a, std::int64_t b) {
  a = a < 0 ? -a : a;
  b = b < 0 ? -b : b;
  while (b != 0) {
    const std::int64_t t = a % b;
    a = b;
    b = t;
  }
  return a;
}

// Every minor of a matrix is at most the product of the Euclidean lengths
// of its rows (Hadamard); below 2^62 each minor, and the 128-bit sums of
// two products of minors that the elimination forms, fit the 64-bit tier.
// Lengths in doubles, with room for their rounding.
constexpr Wide kWideMax =
    static_cast<Wide>(~static_cast<unsigned __int128>(0) >> 1);

constexpr double kMinorsFit64 = 4.0e18;  // < 2^62

template <class S>
double row_length(Mat<S> a, int i, int cols) {
  double sum = 0.0;
  for (int c = 1; c <= cols; ++c) {
    const double v = static_cast<double>(a(i, c));
    sum += v * v;
  }
  return std::max(1.0, std::sqrt(sum) * (1.0 + 1e-12));
}

template <class S>
bool minors_fit_64(Mat<S> a, int rows, int cols) {
  double bound = 1.0;
  for (int i = 1; i <= rows; ++i) bound *= row_length(a, i, cols);
  return bound < kMinorsFit64;
}

// Runs attempt in the narrowest tier that holds it; when the rows' bound
// rules the 64-bit tier out, its attempt is run in 128 bits at once (no
// overflow to catch on every call).
template <class Attempt>
auto in_tier_for(bool fits_64_bits, Attempt&& attempt) {
  return in_narrowest_tier([&](auto tier) {
    using T = typename decltype(tier)::Type;
    if constexpr (std::is_same_v<T, std::int64_t>) {
      if (!fits_64_bits) return attempt(Tier<Wide>{});
    }
    return attempt(tier);
  });
}

// a (rows x cols, 64-bit) copied into `to` (resized) in tier T.
// (A 128-bit entry goes to the 64-bit tier only under a bound that keeps
// it below 2^62.)
template <class T, class S>
Mat<T> copy_in_tier(Mat<S> a, int rows, int cols, std::vector<T>& to) {
  to.resize(static_cast<std::size_t>(rows) * cols);
  const Mat<T> b{to.data(), rows};
  for (int c = 1; c <= cols; ++c) {
    for (int i = 1; i <= rows; ++i) {
      if constexpr (std::is_same_v<T, std::int64_t>) {
        b(i, c) = static_cast<std::int64_t>(a(i, c));
      } else {
        b(i, c) = widen<T>(a(i, c));
      }
    }
  }
  return b;
}

// Divides row i of the rows x n matrix a by the gcd of its entries.
void reduce_row(Mat<std::int64_t> a, int i, int n) {
  std::int64_t g = 0;
  for (int c = 1; c <= n; ++c) g = gcd64(g, a(i, c));
  if (g > 1) {
    for (int c = 1; c <= n; ++c) a(i, c) /= g;
  }
}

// The primitive integer vector orthogonal to the k = n - 1 rows of D (rank
// k), in tier T; false when an entry passes 2^127.
// Generic rows: the solution of D(:, 1..k) x = -D(:, n) scaled by the last
// pivot, (D x, D). Otherwise the cofactors of D: entry c is (-1)^(c+1)
// det(D without column c). Sets zero when D has rank below k.
template <class T>
bool primitive_normal(int n, Mat<std::int64_t> D, NormalWork<T>& work,
                      Int128* nu, bool& zero) {
  const int k = n - 1;
  std::vector<T>& normal = work.normal;
  std::vector<T>& minor = work.minor;
  normal.resize(static_cast<std::size_t>(n));
  work.pivots.resize(static_cast<std::size_t>(n));
  const Mat<T> a = copy_in_tier<T>(D, k, n, work.matrix);
  for (int i = 1; i <= k; ++i) a(i, n) = negated<T>(a(i, n));
  const int rank =
      k == 0 ? 0 : fraction_free_solve(k, n, k, a, work.pivots.data());
  if (k == 0) {
    normal[0] = T(1);
  } else if (rank == k) {
    for (int t = 1; t <= k; ++t) normal[t - 1] = a(t, n);
    normal[k] = a(k, k);
  } else {
    for (int c = 1; c <= n; ++c) {
      minor.resize(static_cast<std::size_t>(k) * k);
      const Mat<T> m{minor.data(), k};
      for (int cc = 1, to = 1; cc <= n; ++cc) {
        if (cc == c) continue;
        for (int i = 1; i <= k; ++i) m(i, to) = widen<T>(D(i, cc));
        ++to;
      }
      const T det = fraction_free_determinant(k, m);
      normal[c - 1] = c % 2 == 1 ? det : negated<T>(det);
    }
  }
  zero = true;
  for (const T& v : normal) zero = zero && v == 0;
  if (zero) return true;
  if constexpr (kBig<T>) {
    Big g = 0;
    for (const Big& v : normal)
      mpz_gcd(g.get_mpz_t(), g.get_mpz_t(), v.get_mpz_t());
    for (int c = 0; c < n; ++c) {
      const Big r = normal[c] / g;
      if (mpz_sizeinbase(r.get_mpz_t(), 2) > 126) return false;
      const Big high = r >> 64;  // floor
      const Big low = r - (high << 64);
      using U = unsigned __int128;
      const U bits =
          (static_cast<U>(static_cast<Int128>(high.get_si())) << 64) |
          static_cast<U>(mpz_getlimbn(low.get_mpz_t(), 0));
      nu[c] = static_cast<Int128>(bits);
    }
  } else if constexpr (std::is_same_v<T, std::int64_t>) {
    std::int64_t g = 0;
    for (const std::int64_t v : normal) {
      if (v == INT64_MIN) return false;
      g = gcd64(g, v);
    }
    for (int c = 0; c < n; ++c) nu[c] = normal[c] / g;
  } else {
    Wide g = 0;
    for (const Wide v : normal) {
      if (v == -kWideMax - 1) return false;
      Wide x = v < 0 ? -v : v;
      while (x != 0) {
        const Wide t = g % x;
        g = x;
        x = t;
      }
    }
    for (int c = 0; c < n; ++c) nu[c] = normal[c] / g;
  }
  return true;
}

// The rank of the rows x n matrix a (64-bit entries), exact.
int exact_rank(Mat<Int128> a, int rows, int n, RankWork& work) {
  return in_tier_for(minors_fit_64(a, rows, n), [&](auto tier) {
    using T = typename decltype(tier)::Type;
    if constexpr (kBig<T>) {
      std::vector<Big> big;
      return fraction_free_rank(rows, n, copy_in_tier<T>(a, rows, n, big));
    } else if constexpr (std::is_same_v<T, Wide>) {
      return fraction_free_rank(rows, n,
                                copy_in_tier<T>(a, rows, n, work.wide));
    } else {
      return fraction_free_rank(rows, n,
                                copy_in_tier<T>(a, rows, n, work.narrow));
    }
  });
}

}  // namespace

PlaneWork::PlaneWork(int n)
    : differences(static_cast<std::size_t>(n) * n),
      normal(static_cast<std::size_t>(n)),
      to_reference(static_cast<std::size_t>(n)) {}

bool plane_through(int n, CIMat points, const int* v, const std::int64_t* G,
                   PlaneWork& work, Int128* nu, Int192& b, bool& flat) {
  const int k = n - 1;
  flat = false;
  const CIVec base = points.col(v[0]);
  const Mat<std::int64_t> D{work.differences.data(), k > 0 ? k : 1};
  for (int i = 1; i <= k; ++i) {
    const CIVec q = points.col(v[i]);
    for (int c = 1; c <= n; ++c) {
      D(i, c) = static_cast<std::int64_t>(q(c)) - base(c);
    }
  }
  // Where the minors may pass 64 bits, each row divided by the gcd of its
  // entries: the same orthogonal direction from smaller minors.
  bool narrow = minors_fit_64(D, k, n);
  if (!narrow) {
    for (int i = 1; i <= k; ++i) reduce_row(D, i, n);
    narrow = minors_fit_64(D, k, n);
  }
  bool zero = false;
  Int128* normal = work.normal.data();
  const bool fits = in_tier_for(narrow, [&](auto tier) {
    using T = typename decltype(tier)::Type;
    if constexpr (kBig<T>) {
      NormalWork<Big> big;
      return primitive_normal<T>(n, D, big, normal, zero);
    } else if constexpr (std::is_same_v<T, Wide>) {
      return primitive_normal<T>(n, D, work.wide, normal, zero);
    } else {
      return primitive_normal<T>(n, D, work.narrow, normal, zero);
    }
  });
  if (!fits) return false;
  if (zero) return flat = true, true;
  // nu . G - (n + 1) b = nu . (G - (n + 1) p_(v[0])): its sign orients nu.
  std::int64_t* to_reference = work.to_reference.data();
  for (int c = 1; c <= n; ++c) {
    to_reference[c - 1] = G[c - 1] - static_cast<std::int64_t>(n + 1) * base(c);
  }
  const int side = wide_dot(n, normal, to_reference).sign();
  if (side == 0) return flat = true, true;
  for (int c = 0; c < n; ++c) nu[c] = side < 0 ? normal[c] : -normal[c];
  for (int c = 1; c <= n; ++c) to_reference[c - 1] = base(c);
  b = wide_dot(n, nu, to_reference);
  return true;
}

bool affinely_independent(int n, CIMat points, const std::vector<int>& v) {
  const int rows = static_cast<int>(v.size()) - 1;
  if (rows <= 0) return true;
  std::vector<std::int64_t> a(static_cast<std::size_t>(rows) * n);
  std::vector<Int128> wide(a.size());
  const Mat<std::int64_t> A{a.data(), rows};
  for (int i = 1; i <= rows; ++i) {
    for (int c = 1; c <= n; ++c) {
      A(i, c) = static_cast<std::int64_t>(points(c, v[i])) - points(c, v[0]);
    }
    reduce_row(A, i, n);
  }
  for (std::size_t t = 0; t < a.size(); ++t) wide[t] = a[t];
  RankWork work;
  return exact_rank(Mat<Int128>{wide.data(), rows}, rows, n, work) == rows;
}

NormalRank::NormalRank(int n)
    : n_(n), kept_(static_cast<std::size_t>(n + 1) * n) {}

void NormalRank::add(const Int128* nu) {
  const int rows = rank_ + 1;
  const Mat<Int128> K{kept_.data(), n_ + 1};
  for (int c = 1; c <= n_; ++c) K(rows, c) = nu[c - 1];
  if (exact_rank(K, rows, n_, work_) == rows) ++rank_;
}

}  // namespace brevanto
