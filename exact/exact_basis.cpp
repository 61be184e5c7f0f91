/*
 * Inverts a basis matrix in rational arithmetic and multiplies the inverse by the right-hand side
 * to get the vertex. direction_product and height read the stored results, so a successful solve
 * must come first. A failed solve returns before it replaces the size, inverse or vertex.
 */
#include "exact/exact_basis.hpp"

#include "arithmetic/rational_solve.hpp"
#include "exact/exact_value.hpp"

namespace brevanto {

bool ExactBasis::solve(const BasisSystem& system) {
  const int N = system.N;
  // basis_matrix writes only nonzero entries, so the work array has to be cleared on each solve.
  work_.assign(static_cast<std::size_t>(N) * 2 * N, mpq_class(0));
  const Mat<mpq_class> a{work_.data(), N};
  // [B | I].
  basis_matrix(system, a, false);
  for (int r = 1; r <= N; ++r) a(r, N + r) = 1;
  // [B | I] -> [I | B^-1].
  if (!rational_solve(N, 2 * N, a)) return false;
  n_ = N;
  // W*(k, i) = B^-1(i, k).
  inverse_.resize(static_cast<std::size_t>(N) * N);
  // For N = 2, i = 0 and k = 1, a(1, 4) goes to index 1, which is W*(2, 1).
  for (int i = 0; i < N; ++i)
    for (int k = 0; k < N; ++k)
      inverse_[static_cast<std::size_t>(i) * N + k] = a(i + 1, N + k + 1);
  // y* = W* value: y*(k) = sum over i of W*(k, i) value(i).
  vertex_.assign(N, mpq_class(0));
  for (int i = 0; i < N; ++i) {
    const double v = system.value[i];
    if (v == 0.0) continue;
    const mpq_class vq = exact_value(v);
    for (int k = 0; k < N; ++k)
      vertex_[k] += inverse_[static_cast<std::size_t>(i) * N + k] * vq;
  }
  return true;
}

void ExactBasis::direction_product(const double* a, int i,
                                   mpq_class& out) const {
  out = 0;
  const mpq_class* w = &inverse_[static_cast<std::size_t>(i - 1) * n_];
  for (int k = 0; k < n_; ++k)
    if (a[k] != 0.0) out += exact_value(a[k]) * w[k];
}

void ExactBasis::height(const double* a, mpq_class& out) const {
  out = 0;
  for (int k = 0; k < n_; ++k)
    if (a[k] != 0.0) out += exact_value(a[k]) * vertex_[k];
}

}  // namespace brevanto
