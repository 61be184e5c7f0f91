#include "exact/exact_vertex.hpp"

#include <gmpxx.h>

#include <cmath>

#include "exact/exact_value.hpp"

namespace brevanto {

namespace {

// Gauss-Jordan elimination with exact rationals on the augmented matrix m
// (N rows of N + 1 entries, row-major; the first nonzero pivot in row order
// wins). On success x(0..N-1) is the solution; false when singular.
bool eliminate(int N, std::vector<mpq_class>& m, std::vector<mpq_class>& x) {
  const auto at = [&](int r, int k) -> mpq_class& {
    return m[static_cast<std::size_t>(r) * (N + 1) + k];
  };
  for (int k = 0; k < N; ++k) {
    int p = k;
    while (p < N && at(p, k) == 0) ++p;
    if (p == N) return false;
    if (p != k)
      for (int a = 0; a <= N; ++a) std::swap(at(p, a), at(k, a));
    const mpq_class pivot = at(k, k);
    for (int a = k; a <= N; ++a) at(k, a) /= pivot;
    for (int r = 0; r < N; ++r) {
      if (r == k || at(r, k) == 0) continue;
      const mpq_class f = at(r, k);
      for (int a = k; a <= N; ++a) at(r, a) -= f * at(k, a);
    }
  }
  x.resize(N);
  for (int k = 0; k < N; ++k) x[k] = at(k, N);
  return true;
}

// Solves the basis system by Gauss-Jordan elimination with exact rationals
// (first nonzero pivot in row order). False when it is singular.
bool solve_basis_system(const BasisSystem& s, std::vector<mpq_class>& y) {
  const int N = s.N;
  // Augmented matrix, N rows of N + 1 entries; row q is equation q.
  std::vector<mpq_class> m(static_cast<std::size_t>(N) * (N + 1));
  const auto at = [&](int r, int k) -> mpq_class& {
    return m[static_cast<std::size_t>(r) * (N + 1) + k];
  };
  for (int q = 0; q < N; ++q) {
    if (s.column[q] == nullptr) {
      at(q, q) = 1;
    } else {
      for (int k = 0; k < N; ++k) {
        const double v = s.column[q][k];
        if (v != 0.0) at(q, k) = exact_value(v);
      }
    }
    at(q, N) = exact_value(s.value[q]);
  }
  return eliminate(N, m, y);
}

// Solves sum over q of lambda_q u_q = g, where u_q = column[q] on an
// occupied row and e_q on an empty one (Gauss-Jordan, exact). False when
// singular.
bool solve_coefficients(const BasisSystem& s, const double* g,
                        std::vector<mpq_class>& lambda) {
  const int N = s.N;
  std::vector<mpq_class> m(static_cast<std::size_t>(N) * (N + 1));
  const auto at = [&](int r, int k) -> mpq_class& {
    return m[static_cast<std::size_t>(r) * (N + 1) + k];
  };
  for (int q = 0; q < N; ++q) {
    for (int k = 0; k < N; ++k) {
      const double v =
          s.column[q] == nullptr ? (k == q ? 1.0 : 0.0) : s.column[q][k];
      if (v != 0.0) at(k, q) = exact_value(v);
    }
  }
  for (int k = 0; k < N; ++k) at(k, N) = exact_value(g[k]);
  return eliminate(N, m, lambda);
}

}  // namespace

bool exact_vertex_is_optimal(const BasisSystem& system, int M, const double* A,
                             const double* c, const double* g) {
  const int N = system.N;
  std::vector<mpq_class> y;
  if (!solve_basis_system(system, y)) return false;
  for (int l = 0; l < M; ++l) {
    mpq_class s = 0;
    const double* a = A + static_cast<std::size_t>(l) * N;
    for (int k = 0; k < N; ++k)
      if (a[k] != 0.0) s += exact_value(a[k]) * y[k];
    if (s < exact_value(c[l])) return false;
  }
  std::vector<mpq_class> lambda;
  if (!solve_coefficients(system, g, lambda)) return false;
  for (int q = 0; q < N; ++q) {
    if (system.column[q] == nullptr ? lambda[q] != 0 : lambda[q] < 0)
      return false;
  }
  return true;
}

bool exact_slack(const BasisSystem& system, const double* a1, double b1,
                 const double* a2, double b2, double threshold,
                 ExactSlack& out) {
  std::vector<mpq_class> y;
  if (!solve_basis_system(system, y)) return false;
  mpq_class s = 0;
  for (int k = 0; k < system.N; ++k) {
    if (a1[k] != 0.0) s += exact_value(a1[k]) * y[k];
    if (a2 != nullptr && a2[k] != 0.0) s += exact_value(a2[k]) * y[k];
  }
  s -= exact_value(b1);
  if (a2 != nullptr) s -= exact_value(b2);
  out.sign = sgn(s);
  out.above = abs(s) > exact_value(threshold);
  return true;
}

}  // namespace brevanto
