#include "preprocess/screen_interior_points.hpp"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "common/constants.hpp"
#include "common/table.hpp"

namespace brevanto {
namespace {

using Int128 = __int128;

constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();

Int128 abs128(Int128 v) { return v < 0 ? -v : v; }

// Largest K with C(K, n) <= kScreenSubsetCap, at least n + 1 (C(n + 1, n) =
// n + 1 is always small enough).
int screen_point_cap(int n) {
  int K = n + 1;
  for (;;) {
    // C(K + 1, n) = C(K, n) (K + 1) / (K + 1 - n), built from 1 in doubles:
    // a bound, exact enough for a size choice.
    double c = 1.0;
    for (int i = 1; i <= n; ++i) c = c * (K + 1 - n + i) / i;
    if (c > static_cast<double>(kScreenSubsetCap)) return K;
    ++K;
  }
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

// The screen planes nu . x <= b, nu in 64 bits, b in 128 bits.
struct Planes {
  int n = 0;
  std::vector<std::int64_t> nu;  // plane f: nu[f * n .. f * n + n - 1]
  std::vector<Int128> b;
  std::size_t count() const { return b.size(); }
};

enum class PlaneSearch { kDone, kGiveUp };

// Every supporting plane of conv(E) spanned by n points of E, each once,
// oriented so that E lies in nu . x <= b. E: the columns ext(1..K) of
// points. kGiveUp when an operation overflows, when a spanned plane holds
// all of E (conv(E) is flat) or when no plane is found.
PlaneSearch find_screen_planes(int n, CIMat points, const std::vector<int>& ext,
                               Planes& planes) {
  const int K = static_cast<int>(ext.size());
  planes.n = n;
  if (K < n + 1) return PlaneSearch::kGiveUp;
  const int k = n - 1;
  // diff: k x n, row i = p_(s_(i+1)) - p_(s_1) (|entries| < 2^33).
  std::vector<Int128> diff(static_cast<std::size_t>(k) * n);
  std::vector<Int128> minor(static_cast<std::size_t>(k) * k + 1);
  std::vector<Int128> normal(static_cast<std::size_t>(n));
  std::vector<int> s(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) s[i] = i;
  for (;;) {
    // The subset s[0] < .. < s[n-1] of 0..K-1.
    const CIVec base = points.col(ext[s[0]]);
    for (int i = 1; i <= k; ++i) {
      const CIVec q = points.col(ext[s[i]]);
      for (int c = 1; c <= n; ++c) {
        diff[(i - 1) + (c - 1) * k] =
            static_cast<Int128>(q(c)) - static_cast<Int128>(base(c));
      }
    }
    // normal(c) = (-1)^(c+1) det(diff without column c): orthogonal to
    // every row of diff.
    bool zero = true;
    for (int c = 1; c <= n; ++c) {
      int to = 0;
      for (int cc = 1; cc <= n; ++cc) {
        if (cc == c) continue;
        for (int i = 1; i <= k; ++i) minor[to++] = diff[(i - 1) + (cc - 1) * k];
      }
      Int128 det = 0;
      if (k == 0) {
        det = 1;
      } else if (!checked_determinant(k, Mat<Int128>{minor.data(), k}, det)) {
        return PlaneSearch::kGiveUp;
      }
      normal[c - 1] = (c % 2 == 1) ? det : -det;
      if (det != 0) zero = false;
    }
    if (!zero) {
      Int128 g = 0;
      for (int c = 0; c < n; ++c) g = gcd128(g, normal[c]);
      bool fits = true;
      for (int c = 0; c < n; ++c) {
        normal[c] /= g;
        if (abs128(normal[c]) > kInt64Max) fits = false;
      }
      if (!fits) return PlaneSearch::kGiveUp;
      // b = nu . p_(s_1); |nu_c p_c| < 2^94, so n < 2^32 terms fit.
      Int128 b = 0;
      for (int c = 1; c <= n; ++c) b += normal[c - 1] * base(c);
      bool above = false, below = false;
      for (int e = 0; e < K && !(above && below); ++e) {
        const CIVec q = points.col(ext[e]);
        Int128 v = -b;
        for (int c = 1; c <= n; ++c) v += normal[c - 1] * q(c);
        if (v > 0) above = true;
        if (v < 0) below = true;
      }
      if (!above && !below) return PlaneSearch::kGiveUp;
      if (!(above && below)) {
        const Int128 sign = above ? -1 : 1;
        for (int c = 0; c < n; ++c) {
          planes.nu.push_back(static_cast<std::int64_t>(sign * normal[c]));
        }
        planes.b.push_back(sign * b);
      }
    }
    // Next subset in lexicographic order.
    int i = n - 1;
    while (i >= 0 && s[i] == K - n + i) --i;
    if (i < 0) break;
    ++s[i];
    for (int j = i + 1; j < n; ++j) s[j] = s[j - 1] + 1;
  }
  if (planes.count() == 0) return PlaneSearch::kGiveUp;

  // Each facet with more than n points of E was found once per spanning
  // subset: keep the first copy of every plane.
  Planes unique;
  unique.n = n;
  for (std::size_t f = 0; f < planes.count(); ++f) {
    bool seen = false;
    for (std::size_t g = 0; g < unique.count() && !seen; ++g) {
      if (unique.b[g] != planes.b[f]) continue;
      seen = true;
      for (int c = 0; c < n; ++c) {
        if (unique.nu[g * n + c] != planes.nu[f * n + c]) seen = false;
      }
    }
    if (seen) continue;
    unique.nu.insert(unique.nu.end(), planes.nu.begin() + f * n,
                     planes.nu.begin() + (f + 1) * n);
    unique.b.push_back(planes.b[f]);
  }
  planes = std::move(unique);
  return PlaneSearch::kDone;
}

}  // namespace

bool screen_direction(int n, int t, IVec d) {
  if (t < 1) return false;
  for (int i = 1; i <= n; ++i) d(i) = 0;
  // Group 1: +-e_i.
  if (t <= 2 * n) {
    d((t + 1) / 2) = t % 2 == 1 ? 1 : -1;
    return true;
  }
  std::int64_t u = t - 2 * n - 1;
  if (n <= 1) return false;
  // Group 2: the sign vectors with first entry +1 (bit i-2 of u / 2 set =
  // entry i is -1), each followed by its negative.
  if (n > kScreenSignDimensionCap) return false;
  const std::int64_t signs = std::int64_t{1} << n;
  if (u < signs) {
    const std::int64_t pair = u / 2;
    const int flip = u % 2 == 1 ? -1 : 1;
    d(1) = flip;
    for (int i = 2; i <= n; ++i) d(i) = ((pair >> (i - 2)) & 1) ? -flip : flip;
    return true;
  }
  u -= signs;
  // Group 3: vectors with 2..n-1 nonzero entries in {-1, 0, 1}, the first
  // nonzero entry +1, in the order of their base-3 code (digit i-1 = entry
  // i, digits 0, 1, 2 = entries 0, +1, -1), each followed by its negative.
  if (n > kScreenMixedDimensionCap) return false;
  const std::int64_t pair = u / 2;
  const int flip = u % 2 == 1 ? -1 : 1;
  std::int64_t codes = 1;
  for (int i = 1; i <= n; ++i) codes *= 3;
  std::int64_t found = -1;
  for (std::int64_t code = 1; code < codes; ++code) {
    std::int64_t x = code;
    int nonzero = 0, first = 0;
    for (int i = 1; i <= n; ++i, x /= 3) {
      const int digit = static_cast<int>(x % 3);
      if (digit != 0) {
        ++nonzero;
        if (first == 0) first = digit;
      }
    }
    if (nonzero < 2 || nonzero > n - 1 || first != 1) continue;
    if (++found != pair) continue;
    x = code;
    for (int i = 1; i <= n; ++i, x /= 3) {
      const int digit = static_cast<int>(x % 3);
      d(i) = digit == 0 ? 0 : (digit == 1 ? flip : -flip);
    }
    return true;
  }
  return false;
}

std::int32_t screen_interior_points(int n, int m, CIMat points, IVec keep) {
  for (int j = 1; j <= m; ++j) keep(j) = 1;
  if (n < 2 || m < n + 2) return m;

  // E: the extreme points of the fixed directions, each once.
  const int cap = screen_point_cap(n);
  std::vector<int> ext;
  Table<std::int32_t> direction(static_cast<std::size_t>(n));
  const IVec d = direction.vec();
  std::vector<char> in_ext(static_cast<std::size_t>(m) + 1, 0);
  const int tries = kScreenDirectionFactor * cap;
  for (int t = 1; t <= tries && static_cast<int>(ext.size()) < cap &&
                  screen_direction(n, t, d);
       ++t) {
    // The first point of greatest d . p; |d . p| <= n 2^31 fits in 64 bits.
    int best = 1;
    std::int64_t best_value = std::numeric_limits<std::int64_t>::min();
    for (int j = 1; j <= m; ++j) {
      const CIVec p = points.col(j);
      std::int64_t v = 0;
      for (int i = 1; i <= n; ++i) v += static_cast<std::int64_t>(d(i)) * p(i);
      if (v > best_value) {
        best_value = v;
        best = j;
      }
    }
    if (!in_ext[best]) {
      in_ext[best] = 1;
      ext.push_back(best);
    }
  }

  Planes planes;
  if (find_screen_planes(n, points, ext, planes) != PlaneSearch::kDone) {
    return m;
  }
  const std::size_t F = planes.count();

  // 64-bit tests when every |nu . p - b| stays below 2^63 for the support's
  // largest coordinate size R: sum_c |nu_c| R + |b| <= INT64_MAX.
  Int128 R = 0;
  for (int j = 1; j <= m; ++j) {
    for (int i = 1; i <= n; ++i) {
      const Int128 v = abs128(points(i, j));
      if (v > R) R = v;
    }
  }
  bool narrow = true;
  for (std::size_t f = 0; f < F && narrow; ++f) {
    Int128 bound = abs128(planes.b[f]);
    for (int c = 0; c < n; ++c) {
      bound += abs128(planes.nu[f * n + c]) * R;
      if (bound > kInt64Max) break;
    }
    if (bound > kInt64Max) narrow = false;
  }

  std::int32_t kept = 0;
  if (narrow) {
    std::vector<std::int64_t> b64(F);
    for (std::size_t f = 0; f < F; ++f) {
      b64[f] = static_cast<std::int64_t>(planes.b[f]);
    }
    for (int j = 1; j <= m; ++j) {
      const CIVec p = points.col(j);
      bool inside = true;
      for (std::size_t f = 0; f < F && inside; ++f) {
        const std::int64_t* nu = &planes.nu[f * n];
        std::int64_t v = 0;
        for (int c = 0; c < n; ++c) v += nu[c] * p(c + 1);
        if (v >= b64[f]) inside = false;
      }
      keep(j) = inside ? 0 : 1;
      kept += keep(j);
    }
  } else {
    for (int j = 1; j <= m; ++j) {
      const CIVec p = points.col(j);
      bool inside = true;
      for (std::size_t f = 0; f < F && inside; ++f) {
        const std::int64_t* nu = &planes.nu[f * n];
        Int128 v = 0;  // |nu_c p_c| < 2^94
        for (int c = 0; c < n; ++c) v += static_cast<Int128>(nu[c]) * p(c + 1);
        if (v >= planes.b[f]) inside = false;
      }
      keep(j) = inside ? 0 : 1;
      kept += keep(j);
    }
  }
  return kept;
}

}  // namespace brevanto
