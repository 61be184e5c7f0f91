#include "lifting/random_source.hpp"

#include <cstdint>

#include "common/int32.hpp"
#include "common/platform.hpp"

namespace brevanto {
namespace {

constexpr std::int64_t kModulus1 = 2147483563;
constexpr std::int64_t kModulus2 = 2147483399;
constexpr std::int64_t kMultiplier1 = 40014;
constexpr std::int64_t kMultiplier2 = 40692;
constexpr std::int32_t kRange1 = 2147483562;  // m1 - 1, the largest s1
constexpr std::int32_t kRange2 = 2147483398;  // m2 - 1, the largest s2
// The double nearest to 4.65661305739176e-10, bit pattern 0x3E0000000A9FFFFE.
constexpr double kScale = 4.65661305739176e-10;

// The one random state of the process.
RandomState g_state = kInitialRandomState;

// Folds a 32-bit value into 1..range: 0 becomes range, a value above range
// (compared as unsigned) loses range up to twice.
std::int32_t fold_seed(std::int32_t value, std::int32_t range) {
  std::uint32_t u = static_cast<std::uint32_t>(value);
  const std::uint32_t r = static_cast<std::uint32_t>(range);
  if (u == 0) return range;
  for (int pass = 0; pass < 2 && u > r; ++pass) u -= r;
  return static_cast<std::int32_t>(u);
}

}  // namespace

double next_random() {
  const std::int64_t s1 = (kMultiplier1 * g_state.s1) % kModulus1;
  const std::int64_t s2 = (kMultiplier2 * g_state.s2) % kModulus2;
  g_state.s1 = static_cast<std::int32_t>(s1);
  g_state.s2 = static_cast<std::int32_t>(s2);
  std::int32_t z = g_state.s1 - g_state.s2;  // both in range: no overflow
  if (z < 1) z += kRange1;
  return static_cast<double>(z) * kScale;
}

void seed_from_clock() {
  const std::int32_t t =
      wrap_add(platform_wall_seconds(), platform_elapsed_ms());
  const std::int32_t a = shift_right_arithmetic(t, 16) | shift_left(t, 16);
  const std::int32_t b = shift_right_arithmetic(a, 28) | shift_left(a, 4);
  g_state.s1 = fold_seed(a, kRange1);
  g_state.s2 = fold_seed(b, kRange2);
}

RandomState random_state() { return g_state; }

void set_random_state(RandomState state) { g_state = state; }

}  // namespace brevanto
