// The process-wide random source: L'Ecuyer's combined multiplicative
// congruential generator (1988), and its seeding from the clocks.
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

// State at process start, before any seeding.
inline constexpr RandomState kInitialRandomState{2147483562, 2147483398};

// Advances the state and returns a double strictly between 0 and 1:
// s1 := 40014 s1 mod 2147483563, s2 := 40692 s2 mod 2147483399,
// z := s1 - s2 (+ 2147483562 when below 1), result z * 4.65661305739176e-10.
double next_random();

// Replaces the state by one derived from t = wall seconds + elapsed
// milliseconds (32-bit wrap-around): a = t with its 16-bit halves swapped,
// b = a rotated left by 4 (both with arithmetic shifts), each folded into
// the range of its component.
void seed_from_clock();

// Test seam: the current state, and setting it.
RandomState random_state();
void set_random_state(RandomState state);

}  // namespace brevanto
