// The unimodular column algorithm of the exact determinant, written once
// over an arithmetic policy, CheckedArithmetic<T>: exact T arithmetic
// (int64_t, __int128) whose every operation reports overflow (through the
// reporting operations of arithmetic/checked_integer.hpp), so a caller can
// widen and retry. A policy provides add, sub, mul, absolute and divide
// (truncating), each returning false on overflow, and remainder (sign of the
// dividend).
#pragma once

#include <cstdint>

#include "arithmetic/checked_integer.hpp"
#include "common/arrays.hpp"

namespace brevanto {

template <class Integer>
struct CheckedArithmetic {
  using T = Integer;
  static bool add(T a, T b, T& out) { return sum_fits(a, b, out); }
  static bool sub(T a, T b, T& out) { return difference_fits(a, b, out); }
  static bool mul(T a, T b, T& out) { return product_fits(a, b, out); }
  static bool absolute(T a, T& out) {
    return a >= 0 ? (out = a, true) : sub(T(0), a, out);
  }
  // Only MIN / -1 overflows.
  static bool divide(T a, T b, T& out) {
    if (b == -1) return sub(T(0), a, out);
    return out = a / b, true;
  }
  static T remainder(T a, T b) { return b == -1 ? T(0) : a % b; }
};

// gcd_steps: u a + v b = g, g a gcd of a and b up to sign. Cases in order:
// (0,0) -> (0,0,0); a = 0 -> (b,0,1); b = 0 -> (a,1,0); b divides a ->
// (b,0,1); a divides b -> (a,1,0); otherwise the Euclidean sequence from
// the larger of |a|, |b|, with the coefficients mapped back to a and b.
// Returns false when an operation overflows.
template <class Ops>
bool gcd_steps(typename Ops::T a, typename Ops::T b, typename Ops::T& g,
               typename Ops::T& u, typename Ops::T& v) {
  using T = typename Ops::T;
  if (a == 0 && b == 0) return g = 0, u = 0, v = 0, true;
  if (a == 0) return g = b, u = 0, v = 1, true;
  if (b == 0) return g = a, u = 1, v = 0, true;
  if (Ops::remainder(a, b) == 0) return g = b, u = 0, v = 1, true;
  if (Ops::remainder(b, a) == 0) return g = a, u = 1, v = 0, true;
  T abs_a, abs_b;
  if (!Ops::absolute(a, abs_a) || !Ops::absolute(b, abs_b)) return false;
  const bool a_larger = abs_a > abs_b;
  // r(i) = s(i) x + t(i) y with (x, y) = (larger, smaller).
  T r0 = a_larger ? a : b, r1 = a_larger ? b : a;
  T s0 = 1, s1 = 0, t0 = 0, t1 = 1;
  while (r1 != 0) {
    T q, qr, qs, qt, r2, s2, t2;
    if (!Ops::divide(r0, r1, q) || !Ops::mul(q, r1, qr) ||
        !Ops::sub(r0, qr, r2) || !Ops::mul(q, s1, qs) ||
        !Ops::sub(s0, qs, s2) || !Ops::mul(q, t1, qt) ||
        !Ops::sub(t0, qt, t2)) {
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

// determinant_steps: result = |det(m)|, m n x n, column-major, 1-based,
// transformed in place to lower-triangular form. Per pivot row k = 1..n-1:
// the nonzero entry of row k of least absolute value in columns k..n
// (leftmost on ties) is swapped into column k (a row without one makes the
// result 0); every entry a of row k right of the pivot d is reduced by q
// times column k, q = a / d rounded away when 2 |a mod d| > |d| (else
// truncated, and only when |a| >= |d|); then each nonzero entry is zeroed by
// the determinant-1 transformation (u col k + v col j, (a/g) col j - (b/g)
// col k) of the extended gcd. Only rows k..n are touched. The result is the
// product of the absolute diagonal entries. Returns false on overflow.
template <class Ops>
bool determinant_steps(int n, Mat<typename Ops::T> m, typename Ops::T& result) {
  using T = typename Ops::T;
  result = 1;
  for (int k = 1; k <= n - 1; ++k) {
    int p = 0;
    for (int j = k; j <= n; ++j) {
      if (m(k, j) != 0) {
        p = j;
        break;
      }
    }
    if (p == 0) return result = 0, true;
    T abs_p;
    if (!Ops::absolute(m(k, p), abs_p)) return false;
    for (int j = p + 1; j <= n; ++j) {
      T abs_j;
      if (!Ops::absolute(m(k, j), abs_j)) return false;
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
      T rem, abs_d, abs_a, gap, q;
      if (!Ops::absolute(Ops::remainder(a, d), rem) ||
          !Ops::absolute(d, abs_d) || !Ops::absolute(a, abs_a) ||
          !Ops::divide(a, d, q)) {
        return false;
      }
      // 2 |a mod d| > |d|, as |a mod d| > |d| - |a mod d| (no doubling).
      if (!Ops::sub(abs_d, rem, gap)) return false;
      if (rem > gap) {
        const bool same_sign = (a > 0 && d > 0) || (a < 0 && d < 0);
        if (!Ops::add(q, same_sign ? T(1) : T(-1), q)) return false;
      } else if (!(abs_a >= abs_d)) {
        continue;
      }
      for (int r = k; r <= n; ++r) {
        T qm;
        if (!Ops::mul(q, m(r, k), qm) || !Ops::sub(m(r, j), qm, m(r, j)))
          return false;
      }
    }
    // Elimination with determinant-1 steps from the extended gcd.
    for (int j = k + 1; j <= n; ++j) {
      if (m(k, j) == 0) continue;
      const T a = m(k, k);
      const T b = m(k, j);
      T g, u, v, a_g, b_g;
      if (!gcd_steps<Ops>(a, b, g, u, v) || !Ops::divide(a, g, a_g) ||
          !Ops::divide(b, g, b_g)) {
        return false;
      }
      for (int r = k; r <= n; ++r) {
        const T ck = m(r, k);
        const T cj = m(r, j);
        T x1, x2, y1, y2;
        if (!Ops::mul(u, ck, x1) || !Ops::mul(v, cj, x2) ||
            !Ops::add(x1, x2, m(r, k)) || !Ops::mul(a_g, cj, y1) ||
            !Ops::mul(b_g, ck, y2) || !Ops::sub(y1, y2, m(r, j))) {
          return false;
        }
      }
    }
  }
  for (int k = 1; k <= n; ++k) {
    T abs_k;
    if (!Ops::absolute(m(k, k), abs_k) || !Ops::mul(result, abs_k, result))
      return false;
  }
  return true;
}

}  // namespace brevanto
