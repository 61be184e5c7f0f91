/*
 * Adds into the limbs above 128 bits, converts a value to and from a plain limb list, and turns it
 * into decimal text. Both conversions strip zero top limbs, which equality and the 128-bit test
 * rely on. Printing picks its division method by that test and works on a copy of the limbs.
 */
#include "common/mixed_volume.hpp"

#include <algorithm>
#include <ostream>

namespace brevanto {

MixedVolume MixedVolume::from_limbs(const std::vector<std::uint64_t>& limbs) {
  MixedVolume v;
  const std::size_t used = limbs.size();
  if (used > 0) v.low_ = limbs[0];
  if (used > 1) v.low_ |= static_cast<unsigned __int128>(limbs[1]) << 64;
  if (used > 2) v.high_.assign(limbs.begin() + 2, limbs.end());
  while (!v.high_.empty() && v.high_.back() == 0) v.high_.pop_back();
  return v;
}

void MixedVolume::carry_into_high(std::size_t i, std::uint64_t value) {
  for (; value != 0; ++i) {
    // Growth happens only for a nonzero value, so the new top limb is nonzero.
    if (i >= high_.size()) high_.resize(i + 1, 0);
    high_[i] += value;
    // An unsigned sum below its addend has wrapped: 2^64-1 plus 1 gives 0, so 1 moves up.
    value = high_[i] < value ? 1 : 0;
  }
}

void MixedVolume::add(const MixedVolume& value) {
  add(value.low_);
  for (std::size_t i = 0; i < value.high_.size(); ++i)
    carry_into_high(i, value.high_[i]);
}

std::vector<std::uint64_t> MixedVolume::limbs() const {
  std::vector<std::uint64_t> limbs = {static_cast<std::uint64_t>(low_),
                                      static_cast<std::uint64_t>(low_ >> 64)};
  limbs.insert(limbs.end(), high_.begin(), high_.end());
  while (!limbs.empty() && limbs.back() == 0) limbs.pop_back();
  return limbs;
}

// Digits by repeated division of the limbs by 10^19, least significant
// group first; values below 2^128 by 128-bit division.
std::string decimal_digits(const MixedVolume& v) {
  std::string digits;
  if (v.fits_128()) {
    unsigned __int128 rest = v.low();
    // Runs at least once, so zero yields "0".
    do {
      digits.push_back(static_cast<char>('0' + static_cast<int>(rest % 10)));
      rest /= 10;
    } while (rest != 0);
    std::reverse(digits.begin(), digits.end());
    return digits;
  }
  constexpr std::uint64_t kGroup = 10000000000000000000u;  // 10^19
  constexpr int kGroupDigits = 19;
  std::vector<std::uint64_t> rest = v.limbs();
  while (!rest.empty()) {
    unsigned __int128 remainder = 0;
    for (std::size_t i = rest.size(); i-- > 0;) {
      // The remainder stays below 10^19, so the quotient fits in 64 bits.
      const unsigned __int128 current = (remainder << 64) | rest[i];
      rest[i] = static_cast<std::uint64_t>(current / kGroup);
      remainder = current % kGroup;
    }
    while (!rest.empty() && rest.back() == 0) rest.pop_back();
    std::uint64_t group = static_cast<std::uint64_t>(remainder);
    // Lower groups keep their inner zeros; the top one stops at its leading digit. 2^128 gives 19,
    // 19 and 1 digits.
    for (int d = 0; d < kGroupDigits && (group != 0 || !rest.empty()); ++d) {
      digits.push_back(static_cast<char>('0' + static_cast<int>(group % 10)));
      group /= 10;
    }
  }
  std::reverse(digits.begin(), digits.end());
  return digits;
}

std::ostream& operator<<(std::ostream& out, const MixedVolume& v) {
  return out << decimal_digits(v);
}

}  // namespace brevanto
