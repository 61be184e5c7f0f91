#include "exact/solution_group.hpp"

#include <gmpxx.h>

#include <cstddef>
#include <limits>
#include <vector>

namespace brevanto {
namespace {

using Wide = __int128;
using UWide = unsigned __int128;

// A step of the 128-bit form left the range: the form starts again in GMP
// integers.
struct FormOverflow {};

// A 128-bit integer whose every operation is checked.
struct Checked {
  Wide v = 0;
  Checked() = default;
  Checked(Wide value) : v(value) {}  // NOLINT: implicit, like an integer
  friend Checked operator+(Checked a, Checked b) {
    Wide r;
    if (__builtin_add_overflow(a.v, b.v, &r)) throw FormOverflow{};
    return r;
  }
  friend Checked operator-(Checked a, Checked b) {
    Wide r;
    if (__builtin_sub_overflow(a.v, b.v, &r)) throw FormOverflow{};
    return r;
  }
  friend Checked operator*(Checked a, Checked b) {
    Wide r;
    if (__builtin_mul_overflow(a.v, b.v, &r)) throw FormOverflow{};
    return r;
  }
  // Truncating division; the one overflow (min / -1) cannot occur on the
  // values below (a divisor is a remainder or a gcd, both > 0 in magnitude
  // and the dividend is never the minimum after a checked step).
  friend Checked operator/(Checked a, Checked b) {
    if (b.v == -1) return Checked(0) - a;
    return a.v / b.v;
  }
  friend Checked operator-(Checked a) { return Checked(0) - a; }
  friend bool operator==(Checked a, Checked b) { return a.v == b.v; }
  friend bool operator!=(Checked a, Checked b) { return a.v != b.v; }
  friend bool operator<(Checked a, Checked b) { return a.v < b.v; }
};

Checked from_int64(std::int64_t v, Checked*) { return Wide{v}; }
mpz_class from_int64(std::int64_t v, mpz_class*) {
  // Through two 32-bit halves: mpz_class has no portable 64-bit constructor.
  const bool negative = v < 0;
  const std::uint64_t u = negative ? ~static_cast<std::uint64_t>(v) + 1
                                   : static_cast<std::uint64_t>(v);
  mpz_class z = static_cast<unsigned long>(u >> 32);
  z <<= 32;
  z += static_cast<unsigned long>(u & 0xffffffffu);
  return negative ? mpz_class(-z) : z;
}

// floor(a / b) for b > 0.
Checked floor_div(const Checked& a, const Checked& b) {
  Checked q = a / b;
  if (a - q * b < Checked(0)) q = q - Checked(1);
  return q;
}
mpz_class floor_div(const mpz_class& a, const mpz_class& b) {
  mpz_class q;
  mpz_fdiv_q(q.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
  return q;
}

// v mod m in [0, m), for 0 < m <= kMaxGroupOrder.
std::uint64_t residue(const Checked& v, std::uint64_t m) {
  const Wide r = v.v % static_cast<Wide>(m);
  return static_cast<std::uint64_t>(r < 0 ? r + static_cast<Wide>(m) : r);
}
std::uint64_t residue(const mpz_class& v, std::uint64_t m) {
  return mpz_fdiv_ui(v.get_mpz_t(), static_cast<unsigned long>(m));
}

// v as an order, or 0 when v > kMaxGroupOrder (v > 0).
std::uint64_t as_order(const Checked& v) {
  return v.v > static_cast<Wide>(kMaxGroupOrder)
             ? 0
             : static_cast<std::uint64_t>(v.v);
}
std::uint64_t as_order(const mpz_class& v) {
  if (mpz_sizeinbase(v.get_mpz_t(), 2) > 51) return 0;
  const std::uint64_t u = mpz_get_ui(v.get_mpz_t());
  return u > kMaxGroupOrder ? 0 : u;
}

// x a + y b = g = gcd(a, b) > 0, for a, b not both 0 (extended Euclid).
template <class N>
void extended_gcd(const N& a, const N& b, N& g, N& x, N& y) {
  N r0 = a, r1 = b, s0 = 1, s1 = 0, t0 = 0, t1 = 1;
  while (r1 != N(0)) {
    const N q = r0 / r1;
    N next = r0 - q * r1;
    r0 = r1;
    r1 = next;
    next = s0 - q * s1;
    s0 = s1;
    s1 = next;
    next = t0 - q * t1;
    t0 = t1;
    t1 = next;
  }
  if (r0 < N(0)) {
    r0 = -r0;
    s0 = -s0;
    t0 = -t0;
  }
  g = r0;
  x = s0;
  y = t0;
}

// The lower Hermite form in the number type N. A (the working copy of E)
// and V are n x n, row-major; every step is a unimodular column operation
// applied to both, so A = E V throughout. Row k: the entries right of the
// diagonal are folded into it by gcd steps, the diagonal made positive, the
// entries left of it reduced into [0, h_kk).
template <class N>
bool hermite_form(int n, const std::int64_t* e, SolutionGroup& group) {
  const std::size_t nn = static_cast<std::size_t>(n) * n;
  std::vector<N> a(nn), v(nn);
  for (std::size_t i = 0; i < nn; ++i) {
    a[i] = from_int64(e[i], static_cast<N*>(nullptr));
    v[i] = N(0);
  }
  for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i) * n + i] = N(1);
  const auto at = [n](std::vector<N>& m, int r, int c) -> N& {
    return m[static_cast<std::size_t>(r) * n + c];
  };
  // Columns (k, j) <- (x col_k + y col_j, -q col_k + p col_j), det 1.
  const auto combine = [&](int k, int j, const N& x, const N& y, const N& p,
                           const N& q) {
    for (int r = k; r < n; ++r) {
      const N ck = at(a, r, k), cj = at(a, r, j);
      at(a, r, k) = x * ck + y * cj;
      at(a, r, j) = p * cj - q * ck;
    }
    for (int r = 0; r < n; ++r) {
      const N ck = at(v, r, k), cj = at(v, r, j);
      at(v, r, k) = x * ck + y * cj;
      at(v, r, j) = p * cj - q * ck;
    }
  };
  N order = 1;
  for (int k = 0; k < n; ++k) {
    for (int j = k + 1; j < n; ++j) {
      if (at(a, k, j) == N(0)) continue;
      N g, x, y;
      extended_gcd(at(a, k, k), at(a, k, j), g, x, y);
      const N p = at(a, k, k) / g, q = at(a, k, j) / g;
      combine(k, j, x, y, p, q);
    }
    if (at(a, k, k) == N(0)) return false;  // row k is 0 from column k on
    if (at(a, k, k) < N(0)) {
      for (int r = k; r < n; ++r) at(a, r, k) = -at(a, r, k);
      for (int r = 0; r < n; ++r) at(v, r, k) = -at(v, r, k);
    }
    const N h = at(a, k, k);
    for (int j = 0; j < k; ++j) {
      const N f = floor_div(at(a, k, j), h);
      if (f == N(0)) continue;
      for (int r = k; r < n; ++r) at(a, r, j) = at(a, r, j) - f * at(a, r, k);
      for (int r = 0; r < n; ++r) at(v, r, j) = at(v, r, j) - f * at(v, r, k);
    }
    order = order * h;
    if (as_order(order) == 0) return false;
  }
  group.n = n;
  group.order = as_order(order);
  group.lower.assign(nn, 0);
  group.transform.assign(nn, 0);
  for (int k = 0; k < n; ++k) {
    for (int j = 0; j < k; ++j)
      group.lower[static_cast<std::size_t>(k) * n + j] =
          residue(at(a, k, j), group.order);
    group.lower[static_cast<std::size_t>(k) * n + k] = as_order(at(a, k, k));
    for (int j = 0; j < n; ++j)
      group.transform[static_cast<std::size_t>(k) * n + j] =
          residue(at(v, k, j), group.order);
  }
  return true;
}

}  // namespace

bool solution_group(int n, const std::int64_t* e, SolutionGroup& group) {
  group = SolutionGroup{};
  if (n < 1) return false;
  try {
    return hermite_form<Checked>(n, e, group);
  } catch (const FormOverflow&) {
    return hermite_form<mpz_class>(n, e, group);
  }
}

void group_element(const SolutionGroup& group, std::uint64_t s,
                   std::uint64_t* numerators, std::uint64_t* work) {
  // omega = W / D with H omega = 0 (mod 1), row by row: omega_k =
  // (t_k - sum_{j<k} H(k, j) omega_j) / h_kk, t_k the k-th mixed-radix
  // digit of s; so W_k = (t_k D - S_k) / h_kk (mod D), S_k =
  // sum_{j<k} H(k, j) W_j, an exact division (h_kk divides D and S_k).
  // Then theta = V omega, G = V W (mod D).
  const int n = group.n;
  const std::uint64_t d = group.order;
  std::uint64_t* w = work;
  for (int k = 0; k < n; ++k) {
    const std::uint64_t* row = &group.lower[static_cast<std::size_t>(k) * n];
    const std::uint64_t h = row[k];
    const std::uint64_t t = s % h;
    s /= h;
    UWide sum = 0;
    for (int j = 0; j < k; ++j) sum += static_cast<UWide>(row[j]) * w[j];
    const UWide dh = static_cast<UWide>(d) * h;
    const UWide x = static_cast<UWide>(t) * d + dh - sum % dh;
    w[k] = static_cast<std::uint64_t>((x / h) % d);
  }
  for (int k = 0; k < n; ++k) {
    const std::uint64_t* row =
        &group.transform[static_cast<std::size_t>(k) * n];
    UWide sum = 0;
    for (int j = 0; j < n; ++j) sum += static_cast<UWide>(row[j]) * w[j];
    numerators[k] = static_cast<std::uint64_t>(sum % d);
  }
}

}  // namespace brevanto
