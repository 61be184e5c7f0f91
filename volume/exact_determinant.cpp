#include "volume/exact_determinant.hpp"

#include <cstdint>

#include "common/int32.hpp"

namespace brevanto {

void extended_gcd(std::int32_t a, std::int32_t b, std::int32_t& g,
                  std::int32_t& u, std::int32_t& v) {
  if (a == 0 && b == 0) {
    g = 0, u = 0, v = 0;
    return;
  }
  if (a == 0) {
    g = b, u = 0, v = 1;
    return;
  }
  if (b == 0) {
    g = a, u = 1, v = 0;
    return;
  }
  if (wrap_rem(a, b) == 0) {
    g = b, u = 0, v = 1;
    return;
  }
  if (wrap_rem(b, a) == 0) {
    g = a, u = 1, v = 0;
    return;
  }
  // Euclid on (x, y) = (larger, smaller) in absolute value, keeping
  // r(i) = s(i) x + t(i) y.
  const bool a_larger = wrap_abs(a) > wrap_abs(b);
  const std::int32_t x = a_larger ? a : b;
  const std::int32_t y = a_larger ? b : a;
  std::int32_t r0 = x, r1 = y;
  std::int32_t s0 = 1, s1 = 0;
  std::int32_t t0 = 0, t1 = 1;
  while (r1 != 0) {
    const std::int32_t q = wrap_div(r0, r1);
    const std::int32_t r2 = wrap_sub(r0, wrap_mul(q, r1));
    const std::int32_t s2 = wrap_sub(s0, wrap_mul(q, s1));
    const std::int32_t t2 = wrap_sub(t0, wrap_mul(q, t1));
    r0 = r1, r1 = r2;
    s0 = s1, s1 = s2;
    t0 = t1, t1 = t2;
  }
  g = r0;
  u = a_larger ? s0 : t0;
  v = a_larger ? t0 : s0;
}

void exact_determinant(int n, IMat matrix, std::int32_t& result) {
  IMat& m = matrix;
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
      return;
    }
    for (int j = p + 1; j <= n; ++j) {
      if (m(k, j) != 0 && wrap_abs(m(k, j)) < wrap_abs(m(k, p))) p = j;
    }
    if (p != k) {
      for (int r = 1; r <= n; ++r) {
        const std::int32_t swap = m(r, k);
        m(r, k) = m(r, p);
        m(r, p) = swap;
      }
    }
    // Reduction: entries of row k right of the pivot to at most |d| / 2.
    for (int j = k + 1; j <= n; ++j) {
      const std::int32_t a = m(k, j);
      const std::int32_t d = m(k, k);
      const std::int64_t rem = wrap_abs(wrap_rem(a, d));
      const std::int64_t abs_d = static_cast<std::int64_t>(d) < 0
                                     ? -static_cast<std::int64_t>(d)
                                     : static_cast<std::int64_t>(d);
      const std::int64_t abs_a = static_cast<std::int64_t>(a) < 0
                                     ? -static_cast<std::int64_t>(a)
                                     : static_cast<std::int64_t>(a);
      std::int32_t q = 0;
      if (2 * rem > abs_d) {
        const bool same_sign = (a > 0 && d > 0) || (a < 0 && d < 0);
        q = same_sign ? wrap_add(wrap_div(a, d), 1) : wrap_sub(wrap_div(a, d), 1);
      } else if (abs_a >= abs_d) {
        q = wrap_div(a, d);
      } else {
        continue;
      }
      for (int r = k; r <= n; ++r) {
        m(r, j) = wrap_sub(m(r, j), wrap_mul(q, m(r, k)));
      }
    }
    // Elimination: zero row k right of the pivot with determinant-1 steps.
    for (int j = k + 1; j <= n; ++j) {
      if (m(k, j) == 0) continue;
      const std::int32_t a = m(k, k);
      const std::int32_t b = m(k, j);
      std::int32_t g = 0, u = 0, v = 0;
      extended_gcd(a, b, g, u, v);
      const std::int32_t a_g = wrap_div(a, g);
      const std::int32_t b_g = wrap_div(b, g);
      for (int r = k; r <= n; ++r) {
        const std::int32_t ck = m(r, k);
        const std::int32_t cj = m(r, j);
        m(r, k) = wrap_add(wrap_mul(u, ck), wrap_mul(v, cj));
        m(r, j) = wrap_sub(wrap_mul(a_g, cj), wrap_mul(b_g, ck));
      }
    }
  }
  for (int k = 1; k <= n; ++k) result = wrap_mul(result, wrap_abs(m(k, k)));
}

}  // namespace brevanto
