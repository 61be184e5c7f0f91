// The mixed volume of a run: the exact sum of the cell volumes.
#pragma once

#include <string>

namespace brevanto {

// Unsigned 128-bit integer; the driver sums with an overflow check.
using MixedVolume = unsigned __int128;

// The decimal digits of v (no sign, no leading zeros; "0" for zero).
inline std::string decimal_digits(MixedVolume v) {
  std::string digits;
  do {
    digits.insert(digits.begin(),
                  static_cast<char>('0' + static_cast<int>(v % 10)));
    v /= 10;
  } while (v != 0);
  return digits;
}

}  // namespace brevanto
