#include "preprocess/convex_hull_lp.hpp"

#include <cmath>
#include <cstddef>

namespace brevanto {

namespace {

// A reduced cost below -kPriceTolerance lets a point enter; a coefficient
// of the entering column above kPivotTolerance can leave; the program is
// feasible when the artificials sum to at most kFeasibleSum. The columns
// are of order 1 (scaled), so the tolerances are absolute.
constexpr double kPriceTolerance = 1e-9;
constexpr double kPivotTolerance = 1e-11;
constexpr double kFeasibleSum = 1e-9;
// Ratios within this of the least one are near ties.
constexpr double kRatioTie = 1e-12;

}  // namespace

void ConvexHullLp::set_points(int n, int m, const std::int32_t* points) {
  n_ = n;
  m_ = m;
  const int N = n + 1;
  mean_.assign(static_cast<std::size_t>(n), 0.0);
  scale_.assign(static_cast<std::size_t>(n), 0.0);
  columns_.resize(static_cast<std::size_t>(n) * (m > 0 ? m : 0));
  inverse_.resize(static_cast<std::size_t>(N) * N);
  values_.resize(static_cast<std::size_t>(N));
  basis_.resize(static_cast<std::size_t>(N));
  duals_.resize(static_cast<std::size_t>(N));
  entering_.resize(static_cast<std::size_t>(N));
  rhs_.resize(static_cast<std::size_t>(N));
  if (m < 1) return;
  for (int j = 0; j < m; ++j)
    for (int r = 0; r < n; ++r)
      mean_[r] +=
          static_cast<double>(points[static_cast<std::size_t>(j) * n + r]);
  for (int r = 0; r < n; ++r) mean_[r] /= m;
  for (int j = 0; j < m; ++j) {
    for (int r = 0; r < n; ++r) {
      const double d =
          static_cast<double>(points[static_cast<std::size_t>(j) * n + r]) -
          mean_[r];
      columns_[static_cast<std::size_t>(j) * n + r] = d;
      scale_[r] = std::fmax(scale_[r], std::fabs(d));
    }
  }
  for (int r = 0; r < n; ++r)
    scale_[r] = scale_[r] > 0.0 ? 1.0 / scale_[r] : 1.0;
  for (int j = 0; j < m; ++j)
    for (int r = 0; r < n; ++r)
      columns_[static_cast<std::size_t>(j) * n + r] *= scale_[r];
}

int ConvexHullLp::propose(const std::int32_t* p, int* chosen) {
  const int n = n_;
  const int m = m_;
  const int N = n + 1;
  if (m < 1) return 0;
  const auto inv = [&](int i, int k) -> double& {
    return inverse_[static_cast<std::size_t>(i) * N + k];
  };
  // Start: every row on its artificial, signed so that it starts >= 0.
  for (int r = 0; r < n; ++r)
    rhs_[r] = (static_cast<double>(p[r]) - mean_[r]) * scale_[r];
  rhs_[n] = 1.0;
  for (int i = 0; i < N; ++i) {
    for (int k = 0; k < N; ++k) inv(i, k) = 0.0;
    inv(i, i) = rhs_[i] < 0.0 ? -1.0 : 1.0;
    values_[i] = std::fabs(rhs_[i]);
    basis_[i] = m + i;
  }
  const int cap = 20 * N + 100;
  for (int pivots = 0; pivots <= cap; ++pivots) {
    // Duals: the rows of the inverse that belong to artificials, summed.
    for (int k = 0; k < N; ++k) duals_[k] = 0.0;
    for (int i = 0; i < N; ++i) {
      if (basis_[i] < m) continue;
      for (int k = 0; k < N; ++k) duals_[k] += inv(i, k);
    }
    // Pricing: reduced cost -(duals . (column_j, 1)) of every point.
    int enter = -1;
    double best = -kPriceTolerance;
    for (int j = 0; j < m; ++j) {
      const double* col = &columns_[static_cast<std::size_t>(j) * n];
      double s = duals_[n];
      for (int r = 0; r < n; ++r) s += duals_[r] * col[r];
      if (-s < best) {
        best = -s;
        enter = j;
      }
    }
    if (enter < 0) {
      double artificial = 0.0;
      for (int i = 0; i < N; ++i)
        if (basis_[i] >= m) artificial += values_[i];
      if (artificial > kFeasibleSum) return kOutside;
      int s = 0;
      for (int i = 0; i < N; ++i)
        if (basis_[i] < m) chosen[s++] = basis_[i];
      return s;
    }
    if (pivots == cap) break;
    const double* col = &columns_[static_cast<std::size_t>(enter) * n];
    for (int i = 0; i < N; ++i) {
      double s = inv(i, n);
      for (int r = 0; r < n; ++r) s += inv(i, r) * col[r];
      entering_[i] = s;
    }
    // Ratio test: the least ratio, then of the near ties an artificial, then
    // the larger coefficient.
    double least = 0.0;
    bool found = false;
    for (int i = 0; i < N; ++i) {
      if (entering_[i] <= kPivotTolerance) continue;
      const double ratio = values_[i] / entering_[i];
      if (!found || ratio < least) least = ratio;
      found = true;
    }
    if (!found) return 0;
    int leave = -1;
    for (int i = 0; i < N; ++i) {
      if (entering_[i] <= kPivotTolerance) continue;
      if (values_[i] / entering_[i] > least + kRatioTie) continue;
      if (leave < 0) {
        leave = i;
        continue;
      }
      const bool artificial = basis_[i] >= m;
      const bool leave_artificial = basis_[leave] >= m;
      if (artificial != leave_artificial) {
        if (artificial) leave = i;
      } else if (entering_[i] > entering_[leave]) {
        leave = i;
      }
    }
    const double step = values_[leave] / entering_[leave];
    for (int i = 0; i < N; ++i) {
      if (i == leave) continue;
      values_[i] -= step * entering_[i];
      if (values_[i] < 0.0) values_[i] = 0.0;
    }
    values_[leave] = step;
    const double pivot = entering_[leave];
    for (int k = 0; k < N; ++k) inv(leave, k) /= pivot;
    for (int i = 0; i < N; ++i) {
      if (i == leave || entering_[i] == 0.0) continue;
      const double f = entering_[i];
      for (int k = 0; k < N; ++k) inv(i, k) -= f * inv(leave, k);
    }
    basis_[leave] = enter;
  }
  return 0;
}

bool ConvexHullLp::separating_normal(std::int64_t* w) const {
  // h(x) = sum_r duals_r scale_r (x_r - mean_r) + duals_n is at most about
  // 0 on every point and positive on p; its linear part is the normal.
  double largest = 0.0;
  for (int r = 0; r < n_; ++r)
    largest = std::fmax(largest, std::fabs(duals_[r] * scale_[r]));
  if (!(largest > 0.0) || !std::isfinite(largest)) return false;
  int exponent = 0;
  std::frexp(largest, &exponent);
  for (int r = 0; r < n_; ++r)
    w[r] = std::llround(std::ldexp(duals_[r] * scale_[r], 52 - exponent));
  return true;
}

}  // namespace brevanto
