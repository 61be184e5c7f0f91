/*
 * Keeps a nonnegative integer of any size as 32-bit limbs, least significant first, and adds,
 * compares, prints and converts it. High zero limbs are stripped when a value is built, so zero is
 * the empty vector and each value has one form. Comparison, the 64-bit range test and printing
 * rely on this.
 */
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "api/exact_volume.hpp"
#include "brevanto/brevanto.hpp"

namespace brevanto {
namespace {

void trim(std::vector<std::uint32_t>& limbs) {
  while (!limbs.empty() && limbs.back() == 0) limbs.pop_back();
}

}  // namespace

Volume::Volume(std::uint64_t value) {
  limbs_ = {static_cast<std::uint32_t>(value),
            static_cast<std::uint32_t>(value >> 32)};
  trim(limbs_);
}

Volume Volume::from_limbs(std::vector<std::uint32_t> limbs) {
  Volume v;
  v.limbs_ = std::move(limbs);
  trim(v.limbs_);
  return v;
}

Volume& Volume::operator+=(const Volume& other) {
  if (other.limbs_.size() > limbs_.size()) limbs_.resize(other.limbs_.size());
  std::uint64_t carry = 0;
  for (std::size_t i = 0; i < limbs_.size(); ++i) {
    // Both limbs are read before the store, so v += v works. The carry is at most 1: 0xFFFFFFFF +
    // 1 stores 0 and carries 1 into the next limb.
    const std::uint64_t sum = static_cast<std::uint64_t>(limbs_[i]) + carry +
                              (i < other.limbs_.size() ? other.limbs_[i] : 0u);
    limbs_[i] = static_cast<std::uint32_t>(sum);
    carry = sum >> 32;
  }
  if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
  return *this;
}

// Digits by repeated division of the limbs by 10^9, least significant
// group first.
std::string Volume::to_string() const {
  if (limbs_.empty()) return "0";
  std::vector<std::uint32_t> rest = limbs_;
  std::vector<std::uint32_t> groups;
  while (!rest.empty()) {
    std::uint64_t remainder = 0;
    for (std::size_t i = rest.size(); i-- > 0;) {
      // The remainder stays below 10^9, so current fits in 64 bits and its quotient in 32. For
      // 2^32, limbs {0, 1}, the first pass leaves 4 with remainder 294967296, and the second
      // yields the group 4.
      const std::uint64_t current = (remainder << 32) | rest[i];
      rest[i] = static_cast<std::uint32_t>(current / 1000000000u);
      remainder = current % 1000000000u;
    }
    trim(rest);
    groups.push_back(static_cast<std::uint32_t>(remainder));
  }
  std::string text = std::to_string(groups.back());
  // Lower groups are padded to nine digits, or inner zeros would vanish: 1000000007 has groups 7
  // and 1 and prints as "1", eight zeros and "7".
  for (std::size_t g = groups.size() - 1; g-- > 0;) {
    const std::string digits = std::to_string(groups[g]);
    text += std::string(9 - digits.size(), '0') + digits;
  }
  return text;
}

bool Volume::fits_int64() const {
  // Two limbs fit only with the top bit clear, which makes 2^63 - 1 the largest value accepted.
  return limbs_.size() < 2 || (limbs_.size() == 2 && limbs_[1] < 0x80000000u);
}

std::int64_t Volume::to_int64() const {
  if (!fits_int64()) {
    throw std::overflow_error("volume " + to_string() +
                              " does not fit in 64 bits");
  }
  std::uint64_t value = 0;
  for (std::size_t i = limbs_.size(); i-- > 0;)
    value = (value << 32) | limbs_[i];
  return static_cast<std::int64_t>(value);
}

// strtod rounds the decimal value correctly (to nearest, ties to even).
double Volume::to_double() const {
  return std::strtod(to_string().c_str(), nullptr);
}

bool operator<(const Volume& a, const Volume& b) {
  const std::vector<std::uint32_t>& x = a.limbs();
  const std::vector<std::uint32_t>& y = b.limbs();
  // With no high zero limbs, the longer number is the larger; equal lengths are decided from the
  // top limb down.
  if (x.size() != y.size()) return x.size() < y.size();
  for (std::size_t i = x.size(); i-- > 0;) {
    if (x[i] != y[i]) return x[i] < y[i];
  }
  return false;
}

std::ostream& operator<<(std::ostream& out, const Volume& v) {
  return out << v.to_string();
}

// Each 64-bit limb as two 32-bit ones.
Volume to_volume(const MixedVolume& value) {
  std::vector<std::uint32_t> limbs;
  for (const std::uint64_t limb : value.limbs()) {
    limbs.push_back(static_cast<std::uint32_t>(limb));
    limbs.push_back(static_cast<std::uint32_t>(limb >> 32));
  }
  // The high half of the last limb may be zero, as 5 gives {5, 0}; from_limbs strips it.
  return Volume::from_limbs(std::move(limbs));
}

}  // namespace brevanto
