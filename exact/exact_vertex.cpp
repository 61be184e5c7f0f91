/*
 * Decides optimality, sign and threshold questions at the vertex of a basis by solving rational
 * linear systems. The same basis matrix serves twice: transposed, its rows are the equations for
 * y; as it stands, its columns are the vectors that must combine to the objective g. Each call
 * solves afresh and keeps nothing between calls.
 */
#include "exact/exact_vertex.hpp"

#include <gmpxx.h>

#include <cmath>

#include "arithmetic/rational_solve.hpp"
#include "exact/exact_value.hpp"

namespace brevanto {

namespace {

// Solves the basis system, row q the equation q (exact rationals); false
// when it is singular.
bool solve_basis_system(const BasisSystem& s, std::vector<mpq_class>& y) {
  const int N = s.N;
  // The entries start at 0, as basis_matrix requires, because it skips the zeros of a column.
  std::vector<mpq_class> m(static_cast<std::size_t>(N) * (N + 1));
  const Mat<mpq_class> a{m.data(), N};
  basis_matrix(s, a, true);
  for (int q = 1; q <= N; ++q) a(q, N + 1) = exact_value(s.value[q - 1]);
  if (!rational_solve(N, N + 1, a)) return false;
  y.resize(N);
  for (int k = 0; k < N; ++k) y[k] = a(k + 1, N + 1);
  return true;
}

// Solves sum over q of lambda_q u_q = g, where u_q = column[q] on an
// occupied row and e_q on an empty one (exact rationals). False when
// singular.
bool solve_coefficients(const BasisSystem& s, const double* g,
                        std::vector<mpq_class>& lambda) {
  const int N = s.N;
  std::vector<mpq_class> m(static_cast<std::size_t>(N) * (N + 1));
  const Mat<mpq_class> a{m.data(), N};
  // Not transposed, because each unknown lambda_q multiplies a whole column.
  basis_matrix(s, a, false);
  for (int k = 1; k <= N; ++k) a(k, N + 1) = exact_value(g[k - 1]);
  if (!rational_solve(N, N + 1, a)) return false;
  lambda.resize(N);
  for (int q = 0; q < N; ++q) lambda[q] = a(q + 1, N + 1);
  return true;
}

}  // namespace

void basis_matrix(const BasisSystem& system, Mat<mpq_class> a,
                  bool transposed) {
  for (int q = 1; q <= system.N; ++q) {
    const double* column = system.column[q - 1];
    if (column == nullptr) {
      a(q, q) = 1;
      continue;
    }
    for (int r = 1; r <= system.N; ++r) {
      const double v = column[r - 1];
      if (v != 0.0) (transposed ? a(q, r) : a(r, q)) = exact_value(v);
    }
  }
}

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
    // The comparison has no tolerance, so a violation of any size rejects the vertex.
    if (s < exact_value(c[l])) return false;
  }
  std::vector<mpq_class> lambda;
  if (!solve_coefficients(system, g, lambda)) return false;
  for (int q = 0; q < N; ++q) {
    // An empty row stands for no constraint, so its unit vector may not help to form g and its
    // coefficient must be exactly 0. With N = 2, column[0] = (1, 0) and the second row empty, g =
    // (3, 0) passes and g = (3, 1) fails.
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
  // A magnitude equal to threshold does not count as above. The sign is taken from the exact
  // value, so it can be nonzero while above is false.
  out.above = abs(s) > exact_value(threshold);
  return true;
}

}  // namespace brevanto
