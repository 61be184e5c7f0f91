// mixed_volume through the public header: systems of known volume, exact
// volumes past 64 bits, and random systems against gfan.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "brevanto/brevanto.hpp"
#include "support/gfan_mixed_volume.hpp"
#include "support/pipeline_systems.hpp"

namespace brevanto_test {
namespace {

// Volumes that follow from a formula or a count, next to the cyclic systems.
TEST(MixedVolume, KnownSystems) {
  struct Case {
    const char* name;
    System system;
    std::uint64_t expected;
  };
  // Simplices scaled by 2, 3 and 5 give 2 * 3 * 5 = 30, four unit cubes in dimension 4 give 4! =
  // 24, and a segment gives its length, 4 - (-3) = 7, whatever points lie inside it. A single
  // point has length 0.
  const std::vector<Case> cases = {
      {"unit simplices in the plane",
       {{{0, 0}, {1, 0}, {0, 1}}, {{0, 0}, {1, 0}, {0, 1}}},
       1},
      {"cyclic-5", cyclic_system(5), 70},
      {"cyclic-6", cyclic_system(6), 156},
      {"cyclic-7", cyclic_system(7), 924},
      {"cyclic-8", cyclic_system(8), 2560},
      {"scaled simplices 2 3 5", scaled_simplex_system({2, 3, 5}), 30},
      {"unit cubes, n = 4", cube_system(4), 24},
      {"one support of one point", {{{7}}}, 0},
      {"segment [-3, 4]", {{{4}, {-3}, {0}}}, 7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(brevanto::mixed_volume(c.system), brevanto::Volume(c.expected))
        << c.name;
  }
}

// 70001^4 is odd and past 2^64: neither a double nor 64 bits hold it.
TEST(MixedVolume, ExactPastSixtyFourBits) {
  // The volume is the product of the four scales, so the expected digits are those of 70001^4,
  // about 2.4e19 against 1.8e19 for 2^64.
  const brevanto::Volume v = brevanto::mixed_volume(
      scaled_simplex_system({70001, 70001, 70001, 70001}));
  EXPECT_EQ(v.to_string(), "24011372029400280001");
  EXPECT_FALSE(v.fits_int64());
  // The same number reached through the cells, whose volumes have to be carried exactly as well.
  const brevanto::MixedCells cells = brevanto::mixed_cells(
      scaled_simplex_system({70001, 70001, 70001, 70001}), 77u);
  EXPECT_EQ(cells.mixed_volume, v);
}

TEST(MixedVolume, RandomSystemsAgreeWithGfan) {
  std::mt19937 rng(20261224);
  std::vector<System> systems;
  for (int trial = 0; trial < 60; ++trial) {
    // Dimensions 2 to 5 against three kinds: 60 trials meet each of the 12 pairs five times.
    const int n = 2 + trial % 4;
    systems.push_back(
        random_system(rng, n, static_cast<SystemKind>(trial % 3)));
  }
  // All systems are drawn first, so that gfan gets them in one call; expected[s] belongs to
  // systems[s].
  const std::vector<long long> expected = gfan_mixed_volumes(systems, 4);
  for (std::size_t s = 0; s < systems.size(); ++s) {
    // A negative entry means that gfan gave no answer, which must not be compared as a volume.
    ASSERT_GE(expected[s], 0)
        << "gfan gave no volume for " << system_source(systems[s]);
    EXPECT_EQ(brevanto::mixed_volume(systems[s]).to_string(),
              std::to_string(expected[s]))
        << system_source(systems[s]);
  }
}

// Large supports, where mixed_volume keeps points the screen could not
// drop in little time instead of finding the vertices: the same volume as
// gfan's and as the cells' of the vertex-filtered supports.
TEST(MixedVolume, LargeSupportsAgreeWithGfanAndWithTheCells) {
  std::mt19937 rng(4096);
  // Draws m points with coordinates in 0..span, or, for a ball, in -span..span and no farther than
  // span from the origin. Repeated points can occur and are kept.
  const auto cloud = [&](int n, int m, int span, bool ball) {
    std::uniform_int_distribution<int> u(ball ? -span : 0, span);
    Support s;
    while (static_cast<int>(s.size()) < m) {
      std::vector<int> p(n);
      long long square = 0;
      for (int& x : p) {
        x = u(rng);
        square += static_cast<long long>(x) * x;
      }
      // A point outside the ball is drawn again, so the loop still ends with exactly m points.
      if (ball && square > static_cast<long long>(span) * span) continue;
      s.push_back(p);
    }
    return s;
  };
  // The origin and `scale` times each unit vector: n + 1 points.
  const auto simplex = [](int n, int scale) {
    Support s{std::vector<int>(n, 0)};
    for (int i = 0; i < n; ++i) {
      s.push_back(std::vector<int>(n, 0));
      s.back()[i] = scale;
    }
    return s;
  };
  // A system needs as many supports as its dimension, so the simplices fill up what the clouds
  // leave: five unit ones in dimension 6, then scales 2, 3 and 4 in dimension 5. The last system
  // is three clouds in dimension 3.
  std::vector<System> systems;
  systems.push_back({cloud(6, 12000, 300, false)});
  for (int k = 1; k < 6; ++k) systems.back().push_back(simplex(6, 1));
  systems.push_back({cloud(5, 3000, 40, true), cloud(5, 2500, 30, false)});
  for (int k = 2; k < 5; ++k) systems.back().push_back(simplex(5, k));
  systems.push_back({cloud(3, 20000, 200, true), cloud(3, 15, 4, false),
                     cloud(3, 4000, 50, false)});
  const std::vector<long long> expected = gfan_mixed_volumes(systems, 3);
  for (std::size_t s = 0; s < systems.size(); ++s) {
    ASSERT_GE(expected[s], 0) << "gfan gave no volume for system " << s;
    const brevanto::Volume volume = brevanto::mixed_volume(systems[s]);
    EXPECT_EQ(volume.to_string(), std::to_string(expected[s]))
        << "system " << s;
    EXPECT_EQ(brevanto::mixed_cells(systems[s], 11u).mixed_volume, volume)
        << "system " << s;
  }
}

}  // namespace
}  // namespace brevanto_test
