// 32-bit two's-complement arithmetic with wrap-around.
//
// The random source and the rebased columns of the reference search compute
// on signed 32-bit integers that wrap on overflow. Signed overflow is undefined
// in C++, so every operation that may wrap goes through uint32_t here; the
// conversion back to int32_t is modular (guaranteed since C++20, and what every
// supported compiler does).
#pragma once

#include <cstdint>

namespace brevanto {

inline std::int32_t wrap_add(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) +
                                   static_cast<std::uint32_t>(b));
}

inline std::int32_t wrap_sub(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) -
                                   static_cast<std::uint32_t>(b));
}

inline std::int32_t wrap_mul(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) *
                                   static_cast<std::uint32_t>(b));
}

// Arithmetic right shift on 32 bits (the sign bit copied in), s in 0..31.
inline std::int32_t shift_right_arithmetic(std::int32_t a, int s) {
  const std::uint32_t u = static_cast<std::uint32_t>(a) >> s;
  const std::uint32_t fill =
      (a < 0 && s > 0) ? ~(~std::uint32_t{0} >> s) : std::uint32_t{0};
  return static_cast<std::int32_t>(u | fill);
}

// Left shift on 32 bits, bits shifted out are lost, s in 0..31.
inline std::int32_t shift_left(std::int32_t a, int s) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) << s);
}

}  // namespace brevanto
