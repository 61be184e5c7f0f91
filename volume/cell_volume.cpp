#include "volume/cell_volume.hpp"

#include <cstdint>

namespace brevanto {
namespace {

// Checked operations: each returns false when the exact value does not fit.
template <class T>
bool add(T a, T b, T& out) {
  return !__builtin_add_overflow(a, b, &out);
}
template <class T>
bool sub(T a, T b, T& out) {
  return !__builtin_sub_overflow(a, b, &out);
}
template <class T>
bool mul(T a, T b, T& out) {
  return !__builtin_mul_overflow(a, b, &out);
}
template <class T>
bool absolute(T a, T& out) {
  return a >= 0 ? (out = a, true) : sub(T(0), a, out);
}
// Truncating division; only MIN / -1 overflows.
template <class T>
bool divide(T a, T b, T& out) {
  if (b == -1) return sub(T(0), a, out);
  out = a / b;
  return true;
}
template <class T>
T remainder(T a, T b) {
  return b == -1 ? T(0) : a % b;
}

// extended_gcd in T arithmetic with every step checked.
template <class T>
bool extended_gcd_checked(T a, T b, T& g, T& u, T& v) {
  if (a == 0 && b == 0) return g = 0, u = 0, v = 0, true;
  if (a == 0) return g = b, u = 0, v = 1, true;
  if (b == 0) return g = a, u = 1, v = 0, true;
  if (remainder(a, b) == 0) return g = b, u = 0, v = 1, true;
  if (remainder(b, a) == 0) return g = a, u = 1, v = 0, true;
  T abs_a, abs_b;
  if (!absolute(a, abs_a) || !absolute(b, abs_b)) return false;
  const bool a_larger = abs_a > abs_b;
  T r0 = a_larger ? a : b, r1 = a_larger ? b : a;
  T s0 = 1, s1 = 0, t0 = 0, t1 = 1;
  while (r1 != 0) {
    T q, qr, qs, qt, r2, s2, t2;
    if (!divide(r0, r1, q) || !mul(q, r1, qr) || !sub(r0, qr, r2) ||
        !mul(q, s1, qs) || !sub(s0, qs, s2) || !mul(q, t1, qt) ||
        !sub(t0, qt, t2)) {
      return false;
    }
    r0 = r1, r1 = r2;
    s0 = s1, s1 = s2;
    t0 = t1, t1 = t2;
  }
  g = r0;
  u = a_larger ? s0 : t0;
  v = a_larger ? t0 : s0;
  return true;
}

}  // namespace

template <class T>
bool exact_determinant_checked(int n, Mat<T> m, T& result) {
  result = 1;
  for (int k = 1; k <= n - 1; ++k) {
    // Pivot column: nonzero entry of row k of least |.|, leftmost on ties.
    int p = 0;
    for (int j = k; j <= n; ++j) {
      if (m(k, j) != 0) {
        p = j;
        break;
      }
    }
    if (p == 0) {
      result = 0;
      return true;
    }
    T abs_p;
    if (!absolute(m(k, p), abs_p)) return false;
    for (int j = p + 1; j <= n; ++j) {
      T abs_j;
      if (!absolute(m(k, j), abs_j)) return false;
      if (m(k, j) != 0 && abs_j < abs_p) p = j, abs_p = abs_j;
    }
    if (p != k) {
      for (int r = 1; r <= n; ++r) {
        const T swap = m(r, k);
        m(r, k) = m(r, p);
        m(r, p) = swap;
      }
    }
    // Reduction of row k right of the pivot to at most |d| / 2.
    for (int j = k + 1; j <= n; ++j) {
      const T a = m(k, j);
      const T d = m(k, k);
      T rem, abs_d, abs_a, twice_rem, q;
      if (!absolute(remainder(a, d), rem) || !absolute(d, abs_d) ||
          !absolute(a, abs_a) || !add(rem, rem, twice_rem) ||
          !divide(a, d, q)) {
        return false;
      }
      if (twice_rem > abs_d) {
        const bool same_sign = (a > 0 && d > 0) || (a < 0 && d < 0);
        if (!add(q, same_sign ? T(1) : T(-1), q)) return false;
      } else if (!(abs_a >= abs_d)) {
        continue;
      }
      for (int r = k; r <= n; ++r) {
        T qm;
        if (!mul(q, m(r, k), qm) || !sub(m(r, j), qm, m(r, j))) return false;
      }
    }
    // Elimination with determinant-1 steps from the extended gcd.
    for (int j = k + 1; j <= n; ++j) {
      if (m(k, j) == 0) continue;
      const T a = m(k, k);
      const T b = m(k, j);
      T g, u, v, a_g, b_g;
      if (!extended_gcd_checked(a, b, g, u, v) || !divide(a, g, a_g) ||
          !divide(b, g, b_g)) {
        return false;
      }
      for (int r = k; r <= n; ++r) {
        const T ck = m(r, k);
        const T cj = m(r, j);
        T x1, x2, y1, y2;
        if (!mul(u, ck, x1) || !mul(v, cj, x2) || !add(x1, x2, m(r, k)) ||
            !mul(a_g, cj, y1) || !mul(b_g, ck, y2) || !sub(y1, y2, m(r, j))) {
          return false;
        }
      }
    }
  }
  for (int k = 1; k <= n; ++k) {
    T abs_k;
    if (!absolute(m(k, k), abs_k) || !mul(result, abs_k, result)) return false;
  }
  return true;
}

template bool exact_determinant_checked<std::int64_t>(int, Mat<std::int64_t>,
                                                      std::int64_t&);
template bool exact_determinant_checked<Int128>(int, Mat<Int128>, Int128&);

bool cell_volume(int n, CIMat points, CIMat cells, int k,
                 const CellVolumeWork& work, double& volume) {
  const auto fill = [&](auto matrix) {
    for (int i = 1; i <= n; ++i) {
      const std::int32_t a = cells(i, 2 * k - 1);
      const std::int32_t b = cells(i, 2 * k);
      for (int r = 1; r <= n; ++r) {
        matrix(r, i) = static_cast<std::int64_t>(points(r, a)) -
                       static_cast<std::int64_t>(points(r, b));
      }
    }
  };
  fill(work.wide);
  std::int64_t wide_result = 0;
  if (exact_determinant_checked(n, work.wide, wide_result)) {
    volume = static_cast<double>(wide_result);
    return true;
  }
  fill(work.wider);
  Int128 wider_result = 0;
  if (exact_determinant_checked(n, work.wider, wider_result)) {
    volume = static_cast<double>(wider_result);
    return true;
  }
  return false;
}

}  // namespace brevanto
