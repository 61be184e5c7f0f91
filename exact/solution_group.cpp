#include "exact/solution_group.hpp"

#include <cstddef>
#include <vector>

#include "arithmetic/checked_integer.hpp"
#include "arithmetic/tiers.hpp"

namespace brevanto {
namespace {

// v mod m in [0, m), for 0 < m <= kMaxGroupOrder.
std::uint64_t residue(Wide v, std::uint64_t m) {
  const Wide r = v % static_cast<Wide>(m);
  return static_cast<std::uint64_t>(r < 0 ? r + static_cast<Wide>(m) : r);
}
std::uint64_t residue(const Big& v, std::uint64_t m) {
  return mpz_fdiv_ui(v.get_mpz_t(), static_cast<unsigned long>(m));
}

// v as an order, or 0 when v > kMaxGroupOrder (v > 0).
std::uint64_t as_order(Wide v) {
  return v > static_cast<Wide>(kMaxGroupOrder) ? 0
                                               : static_cast<std::uint64_t>(v);
}
std::uint64_t as_order(const Big& v) {
  if (mpz_sizeinbase(v.get_mpz_t(), 2) > 51) return 0;
  const std::uint64_t u = mpz_get_ui(v.get_mpz_t());
  return u > kMaxGroupOrder ? 0 : u;
}

// x a + y b = g = gcd(a, b) > 0, for a, b not both 0 (extended Euclid), in
// tier T.
template <class T>
void extended_gcd(const T& a, const T& b, T& g, T& x, T& y) {
  T r0 = a, r1 = b, s0(1), s1(0), t0(0), t1(1);
  while (r1 != 0) {
    const T q = quotient<T>(r0, r1);
    T next = narrow<T>(wsub(r0, wmul(q, r1)));
    r0 = r1;
    r1 = next;
    next = narrow<T>(wsub(s0, wmul(q, s1)));
    s0 = s1;
    s1 = next;
    next = narrow<T>(wsub(t0, wmul(q, t1)));
    t0 = t1;
    t1 = next;
  }
  if (r0 < 0) {
    r0 = negated<T>(r0);
    s0 = negated<T>(s0);
    t0 = negated<T>(t0);
  }
  g = r0;
  x = s0;
  y = t0;
}

// The lower Hermite form in tier T. A (the working copy of E) and V are
// n x n, row-major; every step is a unimodular column operation applied to
// both, so A = E V throughout. Row k: the entries right of the diagonal are
// folded into it by gcd steps, the diagonal made positive, the entries left
// of it reduced into [0, h_kk).
template <class T>
bool hermite_form(int n, const std::int64_t* e, SolutionGroup& group) {
  const std::size_t nn = static_cast<std::size_t>(n) * n;
  std::vector<T> a(nn), v(nn, T(0));
  for (std::size_t i = 0; i < nn; ++i) a[i] = widen<T>(e[i]);
  for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i) * n + i] = T(1);
  const auto at = [n](std::vector<T>& m, int r, int c) -> T& {
    return m[static_cast<std::size_t>(r) * n + c];
  };
  // Columns (k, j) <- (x col_k + y col_j, -q col_k + p col_j), det 1.
  const auto combine = [&](int k, int j, const T& x, const T& y, const T& p,
                           const T& q) {
    const auto step = [&](std::vector<T>& m, int r) {
      const T ck = at(m, r, k), cj = at(m, r, j);
      at(m, r, k) = narrow<T>(wadd(wmul(x, ck), wmul(y, cj)));
      at(m, r, j) = narrow<T>(wsub(wmul(p, cj), wmul(q, ck)));
    };
    for (int r = k; r < n; ++r) step(a, r);
    for (int r = 0; r < n; ++r) step(v, r);
  };
  T order(1);
  for (int k = 0; k < n; ++k) {
    for (int j = k + 1; j < n; ++j) {
      if (at(a, k, j) == 0) continue;
      T g, x, y;
      extended_gcd(at(a, k, k), at(a, k, j), g, x, y);
      const T p = quotient<T>(at(a, k, k), g);
      const T q = quotient<T>(at(a, k, j), g);
      combine(k, j, x, y, p, q);
    }
    if (at(a, k, k) == 0) return false;  // row k is 0 from column k on
    if (at(a, k, k) < 0) {
      for (int r = k; r < n; ++r) at(a, r, k) = negated<T>(at(a, r, k));
      for (int r = 0; r < n; ++r) at(v, r, k) = negated<T>(at(v, r, k));
    }
    const T h = at(a, k, k);
    for (int j = 0; j < k; ++j) {
      const T f = floor_quotient<T>(at(a, k, j), h);
      if (f == 0) continue;
      for (int r = k; r < n; ++r)
        at(a, r, j) = narrow<T>(wsub(at(a, r, j), wmul(f, at(a, r, k))));
      for (int r = 0; r < n; ++r)
        at(v, r, j) = narrow<T>(wsub(at(v, r, j), wmul(f, at(v, r, k))));
    }
    order = narrow<T>(wmul(order, h));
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
  return in_narrowest_tier([&](auto tier) {
    using T = typename decltype(tier)::Type;
    return hermite_form<T>(n, e, group);
  });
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
    Unsigned sum = 0;
    for (int j = 0; j < k; ++j) sum += static_cast<Unsigned>(row[j]) * w[j];
    const Unsigned dh = static_cast<Unsigned>(d) * h;
    const Unsigned x = static_cast<Unsigned>(t) * d + dh - sum % dh;
    w[k] = static_cast<std::uint64_t>((x / h) % d);
  }
  for (int k = 0; k < n; ++k) {
    const std::uint64_t* row =
        &group.transform[static_cast<std::size_t>(k) * n];
    Unsigned sum = 0;
    for (int j = 0; j < n; ++j) sum += static_cast<Unsigned>(row[j]) * w[j];
    numerators[k] = static_cast<std::uint64_t>(sum % d);
  }
}

}  // namespace brevanto
