// The mixed volume of a run: the exact sum of the cell volumes, a
// nonnegative integer of any size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace brevanto {

// An exact nonnegative integer, value = low + 2^128 * (high(0) + 2^64 *
// high(1) + ...). Sums of cell volumes below 2^128 touch `low` alone (one
// 128-bit addition and a carry test); carries out of 128 bits and cell
// volumes of more than 128 bits go into `high`, 64-bit limbs, least
// significant first, without leading zeros.
class MixedVolume {
 public:
  MixedVolume() = default;
  MixedVolume(unsigned __int128 value)  // NOLINT: implicit, as integers are
      : low_(value) {}

  // From 64-bit limbs, least significant first (leading zeros allowed).
  static MixedVolume from_limbs(const std::vector<std::uint64_t>& limbs);

  // *this += value.
  void add(unsigned __int128 value) {
    low_ += value;
    if (low_ < value) carry_into_high(0, 1);
  }
  void add(const MixedVolume& value);

  // Whether the value is below 2^128, and its low 128 bits.
  bool fits_128() const { return high_.empty(); }
  unsigned __int128 low() const { return low_; }

  // 64-bit limbs of the whole value, least significant first, without
  // leading zeros (empty for zero).
  std::vector<std::uint64_t> limbs() const;

  friend bool operator==(const MixedVolume& a, const MixedVolume& b) {
    return a.low_ == b.low_ && a.high_ == b.high_;
  }
  friend bool operator!=(const MixedVolume& a, const MixedVolume& b) {
    return !(a == b);
  }

 private:
  // high(i) += value, the carry rippling upwards.
  void carry_into_high(std::size_t i, std::uint64_t value);

  unsigned __int128 low_ = 0;
  std::vector<std::uint64_t> high_;
};

// The decimal digits of v (no sign, no leading zeros; "0" for zero).
std::string decimal_digits(const MixedVolume& v);

// The digits of v on a stream.
std::ostream& operator<<(std::ostream& out, const MixedVolume& v);

}  // namespace brevanto
