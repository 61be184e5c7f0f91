// The random source: draws from known states, the seeding from a value and
// from pinned clocks.
#include "lifting/random_source.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "common/platform.hpp"

namespace brevanto {
namespace {

constexpr double kScale = 4.65661305739176e-10;

class RandomSourceTest : public ::testing::Test {
 protected:
  void TearDown() override { platform_unpin_clocks(); }
  RandomState state_ = kInitialRandomState;
};

TEST_F(RandomSourceTest, ScaleIsTheDoubleWithTheGivenBitPattern) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &kScale, sizeof bits);
  EXPECT_EQ(bits, 0x3E0000000A9FFFFEull);
}

// From the initial state: z of each draw, the state after it, and the value.
TEST_F(RandomSourceTest, FirstFiveDrawsFromTheInitialState) {
  struct Draw {
    std::int32_t z, s1, s2;
    double approx;
  };
  const Draw draws[] = {
      {842, 2147443549, 2147442707, 3.9209e-7},
      {54718832, 546363367, 491644535, 0.025480},
      {757022662, 801095798, 44073136, 0.35252},
      {1432187887, 1707599834, 275411947, 0.66691},
      {2068145925, 1415233705, 1494571342, 0.96306},
  };
  for (const Draw& d : draws) {
    const double value = next_random(state_);
    EXPECT_EQ(value, static_cast<double>(d.z) * kScale) << "z = " << d.z;
    EXPECT_NEAR(value, d.approx, 5e-5 * d.approx);
    EXPECT_EQ(state_.s1, d.s1);
    EXPECT_EQ(state_.s2, d.s2);
  }
}

TEST_F(RandomSourceTest, ReferencePointForThreeDimensionsIsFixed) {
  const double r1 = next_random(state_), r2 = next_random(state_),
               r3 = next_random(state_);
  EXPECT_NEAR(r1, 3.9209e-7, 1e-11);
  EXPECT_NEAR(r2, 0.025480, 1e-6);
  EXPECT_NEAR(r3, 0.35252, 1e-5);
}

// States chosen so that the new s1 equals the new s2 (z = 0, folded to the
// largest z) or exceeds it by one (the smallest z): the values stay strictly
// inside (0, 1).
TEST_F(RandomSourceTest, ExtremeDrawsStayStrictlyInsideTheUnitInterval) {
  state_ = RandomState{1150326453, 1699959089};
  const double top = next_random(state_);
  EXPECT_EQ(state_.s1, 1000);
  EXPECT_EQ(state_.s2, 1000);
  EXPECT_EQ(top, 2147483562.0 * kScale);
  EXPECT_LT(top, 1.0);

  state_ = RandomState{1084904789, 1699959089};
  const double bottom = next_random(state_);
  EXPECT_EQ(state_.s1, 1001);
  EXPECT_EQ(state_.s2, 1000);
  EXPECT_EQ(bottom, kScale);
  EXPECT_GT(bottom, 0.0);
}

// Seeding from pinned clocks: t = wall seconds + elapsed ms (32-bit wrap).
// Negative sums exercise the arithmetic shifts (sign bit copied in) and the
// unsigned folding.
TEST_F(RandomSourceTest, SeedFromPinnedClocks) {
  struct Case {
    std::int32_t wall, elapsed;
    std::int32_t s1, s2;
  };
  const Case cases[] = {
      {1262304000, 0, 989875005, 805614797},     // worked example
      {1262303000, 1000, 989875005, 805614797},  // same sum
      {0, 0, 2147483562, 2147483398},            // the initial state
      {0, 1, 65536, 1048576},
      {0, 0x10000, 1, 16},
      {0, 0x8000, 86, 492},  // a = 2^31: folded once
      {-1, 0, 171, 499},     // all ones: folded twice
      {INT32_MAX, 0, 2147450965, 499},
      {INT32_MAX, 1, 2147450966, 499},  // the sum wraps to INT32_MIN
  };
  for (const Case& c : cases) {
    state_ = kInitialRandomState;
    platform_pin_wall_seconds(c.wall);
    platform_pin_elapsed_ms(c.elapsed);
    seed_from_clock(state_);
    EXPECT_EQ(state_.s1, c.s1) << c.wall << " + " << c.elapsed;
    EXPECT_EQ(state_.s2, c.s2) << c.wall << " + " << c.elapsed;
    // The same seeding from the sum given directly.
    RandomState direct = kInitialRandomState;
    seed_from_value(direct, static_cast<std::int32_t>(
                                static_cast<std::uint32_t>(c.wall) +
                                static_cast<std::uint32_t>(c.elapsed)));
    EXPECT_EQ(direct.s1, c.s1) << c.wall << " + " << c.elapsed;
    EXPECT_EQ(direct.s2, c.s2) << c.wall << " + " << c.elapsed;
  }
}

TEST_F(RandomSourceTest, SeedingReplacesTheStateWhateverTheDrawsBefore) {
  next_random(state_);
  next_random(state_);
  platform_pin_wall_seconds(1262304000);
  platform_pin_elapsed_ms(0);
  seed_from_clock(state_);
  EXPECT_EQ(state_.s1, 989875005);
  EXPECT_EQ(state_.s2, 805614797);
  // The lifting draws that follow the worked example's seeding.
  EXPECT_EQ(next_random(state_), 2075863871.0 * kScale);
  EXPECT_EQ(next_random(state_), 1844059681.0 * kScale);
  EXPECT_EQ(next_random(state_), 1581138045.0 * kScale);
}

}  // namespace
}  // namespace brevanto
