// The exact volume type: digits, limits of the conversions, order, and the
// run's sum of 128-bit cell volumes past 2^128.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "api/exact_volume.hpp"
#include "brevanto/brevanto.hpp"

namespace brevanto {
namespace {

TEST(Volume, DigitsOfSmallAndLargeValues) {
  struct Case {
    Volume value;
    const char* digits;
  };
  // All 128 bits set, the largest value that to_volume can be given; the next case, 2^128, has to
  // be built from limbs.
  const UInt128 top = ~static_cast<UInt128>(0);
  // Limbs are 32 bits wide, lowest first: a 1 in position 4 stands for 2^(4 * 32) = 2^128, and the
  // zero limbs above it must not change the digits.
  const std::vector<Case> cases = {
      {Volume(), "0"},
      {Volume(7), "7"},
      {Volume(1000000000), "1000000000"},
      {Volume(std::numeric_limits<std::uint64_t>::max()),
       "18446744073709551615"},
      {to_volume(static_cast<UInt128>(1) << 64), "18446744073709551616"},
      {to_volume(top), "340282366920938463463374607431768211455"},
      {Volume::from_limbs({0, 0, 0, 0, 1, 0, 0}),
       "340282366920938463463374607431768211456"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.value.to_string(), c.digits);
    std::ostringstream out;
    out << c.value;
    EXPECT_EQ(out.str(), c.digits);
  }
  // Zero is stored with no limbs at all, so high zero limbs have to be dropped.
  EXPECT_TRUE(Volume::from_limbs({0, 0, 0}).limbs().empty());
}

// Carries out of 128 bits go into the high word: 2^31 cells of 2^127 - 1
// each (more than a run can have) still add up exactly.
TEST(Volume, SumOfCellVolumesPastOneHundredTwentyEightBits) {
  const UInt128 largest = (static_cast<UInt128>(1) << 127) - 1;
  VolumeSum sum;
  sum.add(largest);
  sum.add(largest);
  // 2 * (2^127 - 1) is 2^128 - 2, which still fits; adding 2 is what carries out of the low 128
  // bits.
  sum.add(2);
  EXPECT_EQ(sum.value().to_string(), "340282366920938463463374607431768211456");

  Volume repeated;
  VolumeSum many;
  // The same total by two routes, the accumulator and Volume's own addition. It equals 500 * 2^128
  // - 1000, so the low word wraps 499 times.
  for (int k = 0; k < 1000; ++k) {
    many.add(largest);
    repeated += to_volume(largest);
  }
  EXPECT_EQ(many.value(), repeated);
  EXPECT_EQ(repeated.to_string(), "170141183460469231731687303715884105727000");
}

TEST(Volume, ConversionsAndTheirLimits) {
  const Volume largest(static_cast<std::uint64_t>(INT64_MAX));
  EXPECT_TRUE(largest.fits_int64());
  EXPECT_EQ(largest.to_int64(), INT64_MAX);
  // 2^63, the first value too large for a signed 64-bit integer.
  const Volume past(static_cast<std::uint64_t>(INT64_MAX) + 1);
  EXPECT_FALSE(past.fits_int64());
  EXPECT_THROW(past.to_int64(), std::overflow_error);
  EXPECT_EQ(Volume().to_int64(), 0);
  EXPECT_EQ(Volume(70).to_int64(), 70);

  // Nearest double, ties to even: 2^53 + 1 rounds to 2^53, 2^53 + 3 up.
  EXPECT_EQ(Volume((std::uint64_t{1} << 53) + 1).to_double(),
            9007199254740992.0);
  // Doubles are 2 apart here, so 2^53 + 3 lies halfway between 2^53 + 2 and 2^53 + 4, and the even
  // significand is the upper one.
  EXPECT_EQ(Volume((std::uint64_t{1} << 53) + 3).to_double(),
            9007199254740996.0);
  // 128 one bits do not fit in a 53-bit significand; rounding up carries through to the next power
  // of two.
  EXPECT_EQ(to_volume(~static_cast<UInt128>(0)).to_double(), 0x1p128);
}

TEST(Volume, Order) {
  EXPECT_LT(Volume(), Volume(1));
  // Crosses from one limb to two: the longer value is larger although its low limb is 0.
  EXPECT_LT(Volume(0xFFFFFFFFu), Volume(0x100000000u));
  EXPECT_LT(Volume(0x100000000u), Volume(0x100000001u));
  EXPECT_FALSE(Volume(5) < Volume(5));
  // The zero high limb is dropped, so equal values compare equal however they were built.
  EXPECT_EQ(Volume(5), Volume::from_limbs({5, 0}));
  EXPECT_NE(Volume(5), Volume(6));
}

}  // namespace
}  // namespace brevanto
