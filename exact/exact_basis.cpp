#include "exact/exact_basis.hpp"

#include "exact/exact_value.hpp"

namespace brevanto {

bool ExactBasis::solve(const BasisSystem& system) {
  const int N = system.N;
  const std::size_t width = static_cast<std::size_t>(2) * N;
  work_.assign(static_cast<std::size_t>(N) * width, mpq_class(0));
  const auto at = [&](int r, int k) -> mpq_class& {
    return work_[static_cast<std::size_t>(r) * width + k];
  };
  // [B | I]: row r of B holds entry r of every column b_q.
  for (int q = 0; q < N; ++q) {
    if (system.column[q] == nullptr) {
      at(q, q) = 1;
    } else {
      for (int r = 0; r < N; ++r) {
        const double v = system.column[q][r];
        if (v != 0.0) at(r, q) = exact_value(v);
      }
    }
  }
  for (int r = 0; r < N; ++r) at(r, N + r) = 1;
  // Gauss-Jordan: [B | I] -> [I | B^-1] (first nonzero pivot in row order).
  for (int k = 0; k < N; ++k) {
    int p = k;
    while (p < N && at(p, k) == 0) ++p;
    if (p == N) return false;
    if (p != k)
      for (std::size_t a = 0; a < width; ++a)
        std::swap(at(p, static_cast<int>(a)), at(k, static_cast<int>(a)));
    const mpq_class pivot = at(k, k);
    for (int a = k; a < 2 * N; ++a) at(k, a) /= pivot;
    for (int r = 0; r < N; ++r) {
      if (r == k || at(r, k) == 0) continue;
      const mpq_class f = at(r, k);
      for (int a = k; a < 2 * N; ++a) at(r, a) -= f * at(k, a);
    }
  }
  n_ = N;
  // W*(k, i) = B^-1(i, k).
  inverse_.resize(static_cast<std::size_t>(N) * N);
  for (int i = 0; i < N; ++i)
    for (int k = 0; k < N; ++k)
      inverse_[static_cast<std::size_t>(i) * N + k] = at(i, N + k);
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
