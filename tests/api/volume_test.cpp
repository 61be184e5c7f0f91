// The exact volume type: digits, limits of the conversions, order, and the
// run's exact sums (MixedVolume) past 2^128.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "api/exact_volume.hpp"
#include "brevanto/brevanto.hpp"

namespace brevanto {
namespace {

// A row is checked through both to_string and the stream operator, which must give the same text.
// The rows sit where the number outgrows a size: zero, around 2^64 and around 2^128.
TEST(Volume, DigitsOfSmallAndLargeValues) {
  struct Case {
    Volume value;
    const char* digits;
  };
  const UInt128 top = ~static_cast<UInt128>(0);
  // Volume's limbs have 32 bits, lowest first: in the last row the 1 at index 4 stands for 2^(4 *
  // 32) = 2^128, and the two zero limbs above it must not show in the digits.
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
  // Zero has a single form, no limbs at all, so from_limbs has to drop high zero limbs.
  EXPECT_TRUE(Volume::from_limbs({0, 0, 0}).limbs().empty());
}

// Carries out of 128 bits go into the high limbs: 2^31 cells of 2^127 - 1
// each (more than a run can have) still add up exactly.
TEST(Volume, SumOfCellVolumesPastOneHundredTwentyEightBits) {
  const UInt128 largest = (static_cast<UInt128>(1) << 127) - 1;
  MixedVolume sum;
  sum.add(largest);
  sum.add(largest);
  // The first two terms give 2^128 - 2, which still fits in 128 bits; adding 2 makes exactly 2^128
  // and forces the carry.
  sum.add(2);
  EXPECT_EQ(to_volume(sum).to_string(),
            "340282366920938463463374607431768211456");

  Volume repeated;
  MixedVolume many;
  // The same 1000 terms go through the addition of both types, so a carry lost in one of them
  // shows as a difference.
  for (int k = 0; k < 1000; ++k) {
    many.add(largest);
    repeated += to_volume(largest);
  }
  EXPECT_EQ(to_volume(many), repeated);
  EXPECT_EQ(repeated.to_string(), "170141183460469231731687303715884105727000");
  EXPECT_EQ(decimal_digits(many), repeated.to_string());
}

// Sums of values of up to 320 bits (carries rippling through every limb
// among them) against GMP: the limbs, the digits and the public Volume.
TEST(Volume, ExactSumsOfAnySizeAgainstGmp) {
  std::mt19937_64 rng(18);
  const auto to_mpz = [](const std::vector<std::uint64_t>& limbs) {
    mpz_class z;
    // Order -1 means lowest word first. An empty vector skips the import and leaves z at 0.
    if (!limbs.empty())
      mpz_import(z.get_mpz_t(), limbs.size(), -1, sizeof(std::uint64_t), 0, 0,
                 limbs.data());
    return z;
  };
  for (int trial = 0; trial < 300; ++trial) {
    MixedVolume sum;
    mpz_class expected = 0;
    for (int term = 0; term < 1 + trial % 7; ++term) {
      std::vector<std::uint64_t> limbs(rng() % 6);
      for (std::uint64_t& limb : limbs) {
        // All-ones limbs pass a carry on to the next limb; zero limbs at the top give from_limbs a
        // value with unused high limbs.
        const std::uint64_t pick = rng() % 4;
        limb = pick == 0 ? 0 : pick == 1 ? ~std::uint64_t{0} : rng();
      }
      const MixedVolume value = MixedVolume::from_limbs(limbs);
      ASSERT_EQ(to_mpz(value.limbs()), to_mpz(limbs));
      // Odd trials send the terms that fit through add's 128-bit form, so both ways of adding are
      // held to the same GMP sum.
      if (trial % 2 == 0) {
        sum.add(value);
      } else if (value.fits_128()) {
        sum.add(value.low());
      } else {
        sum.add(value);
      }
      expected += to_mpz(limbs);
    }
    ASSERT_EQ(to_mpz(sum.limbs()), expected) << "trial " << trial;
    ASSERT_EQ(decimal_digits(sum), expected.get_str()) << "trial " << trial;
    ASSERT_EQ(to_volume(sum).to_string(), expected.get_str());
    // In base 2 mpz_sizeinbase is the exact bit length: 2^128 - 1 has 128 bits and fits, 2^128 has
    // 129 and does not.
    ASSERT_EQ(sum.fits_128(),
              mpz_sizeinbase(expected.get_mpz_t(), 2) <= 128 || expected == 0);
    ASSERT_EQ(sum, MixedVolume::from_limbs(sum.limbs()));
  }
  // The carry out of 2^320 - 1.
  MixedVolume full =
      MixedVolume::from_limbs(std::vector<std::uint64_t>(5, ~std::uint64_t{0}));
  // The 1 turns five all-ones limbs to 0 in turn, and the last carry needs a new sixth limb.
  full.add(1);
  EXPECT_EQ(full.limbs(), (std::vector<std::uint64_t>{0, 0, 0, 0, 0, 1}));
  EXPECT_NE(full, MixedVolume::from_limbs({0, 0, 0, 0, 0, 2}));
}

TEST(Volume, ConversionsAndTheirLimits) {
  const Volume largest(static_cast<std::uint64_t>(INT64_MAX));
  EXPECT_TRUE(largest.fits_int64());
  EXPECT_EQ(largest.to_int64(), INT64_MAX);
  const Volume past(static_cast<std::uint64_t>(INT64_MAX) + 1);
  EXPECT_FALSE(past.fits_int64());
  EXPECT_THROW(past.to_int64(), std::overflow_error);
  EXPECT_EQ(Volume().to_int64(), 0);
  EXPECT_EQ(Volume(70).to_int64(), 70);

  // Nearest double, ties to even: 2^53 + 1 rounds to 2^53, 2^53 + 3 up.
  EXPECT_EQ(Volume((std::uint64_t{1} << 53) + 1).to_double(),
            9007199254740992.0);
  // 2^53 + 3 lies halfway between 2^53 + 2 and 2^53 + 4; the tie goes to the even significand,
  // 2^53 + 4.
  EXPECT_EQ(Volume((std::uint64_t{1} << 53) + 3).to_double(),
            9007199254740996.0);
  EXPECT_EQ(to_volume(~static_cast<UInt128>(0)).to_double(), 0x1p128);
}

TEST(Volume, Order) {
  EXPECT_LT(Volume(), Volume(1));
  // The smaller value has the larger low limb (0xFFFFFFFF against 0), so the order must be decided
  // from the high end.
  EXPECT_LT(Volume(0xFFFFFFFFu), Volume(0x100000000u));
  EXPECT_LT(Volume(0x100000000u), Volume(0x100000001u));
  EXPECT_FALSE(Volume(5) < Volume(5));
  EXPECT_EQ(Volume(5), Volume::from_limbs({5, 0}));
  EXPECT_NE(Volume(5), Volume(6));
}

}  // namespace
}  // namespace brevanto
