// The lattice map of large inputs: integral images, small when the input is
// the image of a small configuration, and taken only when it pays.
#include "exact/lattice_map.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace brevanto {
namespace {

struct Config {
  int n;
  std::vector<std::int32_t> counts;
  std::vector<std::int32_t> points;  // n x total, column-major
};

std::int64_t largest_image(const LatticeMap& map, const Config& c,
                           std::vector<std::int32_t>& images) {
  images.assign(c.points.size(), 0);
  std::int64_t largest = 0;
  std::size_t first = 0;
  for (std::int32_t count : c.counts) {
    EXPECT_TRUE(map_support(map, count, CIMat{c.points.data() + first, c.n},
                            IMat{images.data() + first, c.n}));
    first += static_cast<std::size_t>(count) * c.n;
  }
  for (std::int32_t v : images)
    largest = std::max<std::int64_t>(largest, std::abs(v));
  return largest;
}

TEST(LatticeMap, ShearedAndTranslatedSmallConfigurationComesBackSmall) {
  // Support 1: the unit square, support 2: a triangle, both in {0..2}^2,
  // mapped by (x, y) -> (x + 350 y, y) then (x, y) -> (x, y + 3 x), and
  // translated by (1000, -700) and (-5, 9).
  const std::vector<std::vector<int>> small = {{0, 0}, {1, 0}, {0, 1}, {1, 1},
                                               {0, 0}, {2, 1}, {1, 2}};
  Config c{2, {4, 3}, {}};
  for (std::size_t k = 0; k < small.size(); ++k) {
    const int x0 = small[k][0] + 350 * small[k][1];
    const int y0 = small[k][1];
    const int x = x0;
    const int y = y0 + 3 * x0;
    c.points.push_back(x + (k < 4 ? 1000 : -5));
    c.points.push_back(y + (k < 4 ? -700 : 9));
  }
  const LatticeMap map =
      find_lattice_map(2, CIVec{c.counts.data()}, CIMat{c.points.data(), 2});
  ASSERT_TRUE(map.full_rank);
  EXPECT_GE(map.input_magnitude, 1000);
  EXPECT_TRUE(lattice_map_pays(map));
  std::vector<std::int32_t> images;
  const std::int64_t largest = largest_image(map, c, images);
  EXPECT_EQ(largest, map.reduced_magnitude);
  EXPECT_LE(largest, 3);
  // The first point of every support maps to the origin.
  EXPECT_EQ(images[0], 0);
  EXPECT_EQ(images[1], 0);
  EXPECT_EQ(images[8], 0);
  EXPECT_EQ(images[9], 0);
}

TEST(LatticeMap, ScaledConfigurationMapsOntoTheIntegerLattice) {
  // 1000 times the unit simplex in space, three times: the differences span
  // 1000 Z^3, the images are the unit simplex.
  Config c{3, {4, 4, 4}, {}};
  for (int s = 0; s < 3; ++s) {
    const std::vector<int> simplex = {0, 0,    0, 1000, 0, 0,
                                      0, 1000, 0, 0,    0, 1000};
    c.points.insert(c.points.end(), simplex.begin(), simplex.end());
  }
  const LatticeMap map =
      find_lattice_map(3, CIVec{c.counts.data()}, CIMat{c.points.data(), 3});
  ASSERT_TRUE(map.full_rank);
  EXPECT_TRUE(lattice_map_pays(map));
  std::vector<std::int32_t> images;
  EXPECT_EQ(largest_image(map, c, images), 1);
}

TEST(LatticeMap, TakenOnlyWhenItPays) {
  // Small coordinates: never taken (no map is even formed), even where a
  // reduction would shrink them.
  Config small{2, {3, 3}, {0, 0, 40, 1, 80, 2, 0, 0, 40, 1, 1, 0}};
  const LatticeMap a = find_lattice_map(2, CIVec{small.counts.data()},
                                        CIMat{small.points.data(), 2});
  EXPECT_FALSE(a.full_rank);
  EXPECT_FALSE(lattice_map_pays(a));
  // Wide supports that no map shrinks.
  Config wide{2, {3, 3}, {0, 0, 1000, 0, 0, 1000, 0, 0, 999, 1, 1, 998}};
  const LatticeMap b = find_lattice_map(2, CIVec{wide.counts.data()},
                                        CIMat{wide.points.data(), 2});
  EXPECT_TRUE(b.full_rank);
  EXPECT_FALSE(lattice_map_pays(b));
  // Every support on one line: the differences span a lattice of rank 1.
  Config flat{2, {2, 2}, {0, 0, 500, 500, 7, 7, 1007, 1007}};
  const LatticeMap f = find_lattice_map(2, CIVec{flat.counts.data()},
                                        CIMat{flat.points.data(), 2});
  EXPECT_FALSE(f.full_rank);
  EXPECT_FALSE(lattice_map_pays(f));
}

}  // namespace
}  // namespace brevanto
