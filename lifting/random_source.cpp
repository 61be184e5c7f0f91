#include "lifting/random_source.hpp"

#include <cstdint>

#include "common/int32.hpp"
#include "common/platform.hpp"

namespace brevanto {
namespace {

// Moduli, multipliers and Schrage quotients (m / a) of the two components.
constexpr std::int32_t kModulus1 = 2147483563;
constexpr std::int32_t kModulus2 = 2147483399;
constexpr std::int32_t kMultiplier1 = 40014;
constexpr std::int32_t kMultiplier2 = 40692;
constexpr std::int32_t kQuotient1 = 53668;
constexpr std::int32_t kQuotient2 = 52774;
constexpr std::int32_t kRange1 = 2147483562;  // m1 - 1, the largest s1
constexpr std::int32_t kRange2 = 2147483398;  // m2 - 1, the largest s2
constexpr double kScale = kRandomScale;

// One multiplicative congruential step s := a s mod m, formed in 32-bit
// wrap-around arithmetic as a s - (s / q) m with q = m / a. For 1 <= s < m
// the true value of that expression lies strictly between -m and m, so the
// wrapped result is exact; m is added when it is negative.
std::int32_t advance_component(std::int32_t s, std::int32_t a, std::int32_t q,
                               std::int32_t m) {
  const std::int32_t k = s / q;
  std::int32_t next = wrap_sub(wrap_mul(a, s), wrap_mul(k, m));
  if (next < 0) next = wrap_add(next, m);
  return next;
}

// Folds a 32-bit value into 1..range, comparing as unsigned 32-bit numbers:
// 0 becomes range; a value above range loses range, at most twice (which
// always suffices, since 3 range > 2^32).
std::int32_t fold_seed(std::int32_t value, std::int32_t range) {
  std::uint32_t u = static_cast<std::uint32_t>(value);
  const std::uint32_t r = static_cast<std::uint32_t>(range);
  if (u == 0) return range;
  for (int pass = 0; pass < 2 && u > r; ++pass) u -= r;
  return static_cast<std::int32_t>(u);
}

}  // namespace

double next_random(RandomState& state) {
  state.s1 = advance_component(state.s1, kMultiplier1, kQuotient1, kModulus1);
  state.s2 = advance_component(state.s2, kMultiplier2, kQuotient2, kModulus2);
  std::int32_t z = wrap_sub(state.s1, state.s2);
  if (z < 1) z = wrap_add(z, kRange1);
  return static_cast<double>(z) * kScale;
}

void seed_from_value(RandomState& state, std::int32_t t) {
  const std::int32_t a = shift_right_arithmetic(t, 16) | shift_left(t, 16);
  const std::int32_t b = shift_right_arithmetic(a, 28) | shift_left(a, 4);
  state.s1 = fold_seed(a, kRange1);
  state.s2 = fold_seed(b, kRange2);
}

void seed_from_clock(RandomState& state) {
  seed_from_value(state,
                  wrap_add(platform_wall_seconds(), platform_elapsed_ms()));
}

}  // namespace brevanto
