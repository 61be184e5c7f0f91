// Volumes whose cells leave the 32-bit range must still come out exact.
#include <gtest/gtest.h>

#include "support/pipeline_run.hpp"

namespace brevanto_test {
namespace {

TEST(LargeCoordinates, CellVolumesBeyondThirtyTwoBitsAreExact) {
  struct Case {
    const char* name;
    System system;
    double expected;
  };
  const std::vector<Case> cases = {
      // MV(a simplex, b simplex) = a b in the plane.
      {"1e5 simplices in the plane",
       {{{0, 0}, {100000, 0}, {0, 100000}}, {{0, 0}, {100000, 0}, {0, 100000}}},
       1e10},
      // n boxes [0, a_i]^n give n! a_1 ... a_n; here 2! 70000 90000.
      {"boxes of sides 7e4 and 9e4",
       {{{0, 0}, {70000, 0}, {0, 70000}, {70000, 70000}},
        {{0, 0}, {90000, 0}, {0, 90000}, {90000, 90000}}},
       2.0 * 70000 * 90000},
      {"1e4 simplices in space",
       {{{0, 0, 0}, {10000, 0, 0}, {0, 10000, 0}, {0, 0, 10000}},
        {{0, 0, 0}, {10000, 0, 0}, {0, 10000, 0}, {0, 0, 10000}},
        {{0, 0, 0}, {10000, 0, 0}, {0, 10000, 0}, {0, 0, 10000}}},
       1e12},
  };
  for (const Case& c : cases) {
    for (std::int32_t wall : {1000000000, 1262304000}) {
      EXPECT_EQ(pipeline_mixed_volume(c.system, ClockPins{wall, 0}), c.expected)
          << c.name << " wall " << wall;
    }
  }
}

}  // namespace
}  // namespace brevanto_test
