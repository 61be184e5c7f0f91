#include "exact/convex_combination.hpp"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "arithmetic/fraction_free.hpp"
#include "arithmetic/tiers.hpp"

namespace brevanto {

namespace {

// exact_convex_combination in tier T.
template <class T>
bool convex_combination_in(int n, int s, const std::int32_t* const* chosen,
                           const std::int32_t* p) {
  // Rows 1..n: the coordinates of q_j - p; row n + 1: the sum; column
  // s + 1: the right-hand side (0 on the coordinate rows, 1 on the sum row).
  const int rows = n + 1;
  const int cols = s + 1;
  std::vector<T> m(static_cast<std::size_t>(rows) * cols, T(0));
  const Mat<T> a{m.data(), rows};
  for (int j = 1; j <= s; ++j) {
    for (int r = 1; r <= n; ++r)
      a(r, j) =
          widen<T>(static_cast<std::int64_t>(chosen[j - 1][r - 1]) - p[r - 1]);
    a(rows, j) = T(1);
  }
  a(rows, cols) = T(1);
  // Row t then reads D lambda_(pivot t) with D the last pivot; lambda is 0
  // off the pivots.
  std::vector<int> pivot(static_cast<std::size_t>(std::min(rows, s)));
  const int rank = fraction_free_solve(rows, cols, s, a, pivot.data());
  if (rank <= 0) return false;
  const T d = a(rank, pivot[rank - 1]);
  const int d_sign = sign_of(d);
  for (int t = 1; t <= rank; ++t)
    if (sign_of(a(t, cols)) * d_sign < 0) return false;
  // The combination itself, from the points as given: sum D lambda_j = D,
  // sum D lambda_j q_j = D p.
  Accumulator<T> sum(0);
  for (int t = 1; t <= rank; ++t) sum = wadd(sum, a(t, cols));
  if (sum != d) return false;
  for (int r = 0; r < n; ++r) {
    Accumulator<T> x(0);
    for (int t = 1; t <= rank; ++t)
      x = wadd(x, wmul(a(t, cols),
                       widen<T>(std::int64_t{chosen[pivot[t - 1] - 1][r]})));
    if (x != wmul(d, widen<T>(std::int64_t{p[r]}))) return false;
  }
  return true;
}

}  // namespace

bool exact_convex_combination(int n, int s, const std::int32_t* const* chosen,
                              const std::int32_t* p) {
  if (s < 1) return false;
  return in_narrowest_tier([&](auto tier) {
    using T = typename decltype(tier)::Type;
    return convex_combination_in<T>(n, s, chosen, p);
  });
}

bool exact_separates(int n, int m, const std::int32_t* points,
                     const std::int64_t* w, const std::int32_t* p) {
  __int128 at_p = 0;
  for (int r = 0; r < n; ++r) at_p += static_cast<__int128>(w[r]) * p[r];
  for (int j = 0; j < m; ++j) {
    const std::int32_t* q = points + static_cast<std::size_t>(j) * n;
    __int128 at_q = 0;
    for (int r = 0; r < n; ++r) at_q += static_cast<__int128>(w[r]) * q[r];
    if (at_q >= at_p) return false;
  }
  return true;
}

}  // namespace brevanto
