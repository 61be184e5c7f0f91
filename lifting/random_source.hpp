// The random source: L'Ecuyer's combined multiplicative congruential
// generator (1988), and its seeding from the clocks or from a given value.
//
// The state is a plain value owned by the caller (one per run), so that
// concurrent runs never share it.
#pragma once

#include <cstdint>

namespace brevanto {

// Random state (s1, s2) with 1 <= s1 <= 2147483562, 1 <= s2 <= 2147483398.
struct RandomState {
  std::int32_t s1;
  std::int32_t s2;
};

// The factor of every draw: the double nearest to 4.65661305739176e-10 (bit
// pattern 0x3E0000000A9FFFFE), very slightly below 1 / 2147483563.
inline constexpr double kRandomScale = 4.65661305739176e-10;

// State of a run before any seeding.
inline constexpr RandomState kInitialRandomState{2147483562, 2147483398};

// Advances `state` and returns a double strictly between 0 and 1:
// s1 := 40014 s1 mod 2147483563, s2 := 40692 s2 mod 2147483399,
// z := s1 - s2 (+ 2147483562 when below 1), result z * 4.65661305739176e-10.
double next_random(RandomState& state);

// Replaces `state` by one derived from t (32 bits): a = t with its 16-bit
// halves swapped, b = a rotated left by 4 (both with arithmetic shifts),
// each folded into the range of its component.
void seed_from_value(RandomState& state, std::int32_t t);

// seed_from_value with t = wall seconds + elapsed milliseconds (32-bit
// wrap-around), both read through the platform seam.
void seed_from_clock(RandomState& state);

}  // namespace brevanto
