#include "preprocess/screen_interior_points.hpp"

#include <cstdint>

#include "common/constants.hpp"
#include "preprocess/screen_hull.hpp"

namespace brevanto {

bool screen_direction(int n, int t, IVec d) {
  if (t < 1) return false;
  for (int i = 1; i <= n; ++i) d(i) = 0;
  // Group 1: +-e_i.
  if (t <= 2 * n) {
    d((t + 1) / 2) = t % 2 == 1 ? 1 : -1;
    return true;
  }
  std::int64_t u = t - 2 * n - 1;
  if (n <= 1) return false;
  // Group 2: the sign vectors with first entry +1 (bit i-2 of u / 2 set =
  // entry i is -1), each followed by its negative.
  if (n > kScreenSignDimensionCap) return false;
  const std::int64_t signs = std::int64_t{1} << n;
  if (u < signs) {
    const std::int64_t pair = u / 2;
    const int flip = u % 2 == 1 ? -1 : 1;
    d(1) = flip;
    for (int i = 2; i <= n; ++i) d(i) = ((pair >> (i - 2)) & 1) ? -flip : flip;
    return true;
  }
  u -= signs;
  // Group 3: vectors with 2..n-1 nonzero entries in {-1, 0, 1}, the first
  // nonzero entry +1, in the order of their base-3 code (digit i-1 = entry
  // i, digits 0, 1, 2 = entries 0, +1, -1), each followed by its negative.
  if (n > kScreenMixedDimensionCap) return false;
  const std::int64_t pair = u / 2;
  const int flip = u % 2 == 1 ? -1 : 1;
  std::int64_t codes = 1;
  for (int i = 1; i <= n; ++i) codes *= 3;
  std::int64_t found = -1;
  for (std::int64_t code = 1; code < codes; ++code) {
    std::int64_t x = code;
    int nonzero = 0, first = 0;
    for (int i = 1; i <= n; ++i, x /= 3) {
      const int digit = static_cast<int>(x % 3);
      if (digit != 0) {
        ++nonzero;
        if (first == 0) first = digit;
      }
    }
    if (nonzero < 2 || nonzero > n - 1 || first != 1) continue;
    if (++found != pair) continue;
    x = code;
    for (int i = 1; i <= n; ++i, x /= 3) {
      const int digit = static_cast<int>(x % 3);
      d(i) = digit == 0 ? 0 : (digit == 1 ? flip : -flip);
    }
    return true;
  }
  return false;
}

std::int32_t screen_interior_points(int n, int m, CIMat points, IVec keep) {
  bool exact = false;
  return screen_interior_points(n, m, points, keep, exact);
}

std::int32_t screen_interior_points(int n, int m, CIMat points, IVec keep,
                                    bool& exact, SearchControl* control,
                                    ScreenBudget budget) {
  exact = false;
  for (int j = 1; j <= m; ++j) keep(j) = 1;
  if (n < 2 || m < n + 2) return m;
  ScreenHull hull(n, m, points, budget);
  if (!hull.start()) return m;
  const ScreenHull::Growth growth = hull.grow(control);
  if (growth == ScreenHull::Growth::kBroken) return m;
  exact = growth == ScreenHull::Growth::kComplete;
  return hull.decide(exact, keep);
}

std::int32_t screen_first_simplex(int n, int m, CIMat points, IVec keep) {
  for (int j = 1; j <= m; ++j) keep(j) = 1;
  if (n < 2 || m < n + 2) return m;
  ScreenHull hull(n, m, points);
  if (!hull.start()) return m;
  return hull.decide(false, keep);
}

}  // namespace brevanto
