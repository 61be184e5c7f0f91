// mixed_cells and hull_vertices through the public header: genuine cells in
// the caller's indices, the caller's lifting, and the vertex filter.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "api_checks.hpp"
#include "brevanto/brevanto.hpp"
#include "support/pipeline_systems.hpp"

namespace brevanto_test {
namespace {

using brevanto::Cell;
using brevanto::Lifting;
using brevanto::MixedCells;

// Random systems (with repeated and non-vertex points, supports that the
// search order moves) under several seeds: every cell is genuine in the
// caller's indices and the volumes add up to mixed_volume.
TEST(MixedCells, RandomSystemsGiveGenuineCellsInTheCallersIndices) {
  std::mt19937 rng(424242);
  for (int trial = 0; trial < 90; ++trial) {
    const int n = 1 + trial % 6;
    const System system =
        random_system(rng, n, static_cast<SystemKind>(trial % 3));
    const brevanto::Volume volume = brevanto::mixed_volume(system);
    for (std::uint32_t seed : {0u, 12345u, 4000000000u}) {
      const MixedCells result = brevanto::mixed_cells(system, seed);
      EXPECT_EQ(check_mixed_cells(system, result), "")
          << "seed " << seed << ": " << system_source(system);
      EXPECT_EQ(result.mixed_volume, volume)
          << "seed " << seed << ": " << system_source(system);
    }
  }
}

// The lifting that a seeded call reports, given back (any value for the
// dropped points), yields the same cells, normals and volumes.
TEST(MixedCells, CallersLiftingReproducesTheSeededCells) {
  std::mt19937 rng(99);
  std::vector<System> systems = {cyclic_system(5)};
  for (int trial = 0; trial < 20; ++trial) {
    systems.push_back(random_system(rng, 2 + trial % 4, SystemKind::kMixed));
  }
  for (const System& system : systems) {
    const MixedCells seeded = brevanto::mixed_cells(system, 31337u);
    Lifting lifting = seeded.lifting;
    for (auto& values : lifting) {
      for (double& w : values) {
        if (std::isnan(w)) w = -1e6;  // not a vertex: never used
      }
    }
    const MixedCells given = brevanto::mixed_cells(system, lifting);
    EXPECT_EQ(compare_results(
                  MixedCells{given.cells, given.mixed_volume, seeded.lifting},
                  seeded),
              "")
        << system_source(system);
    EXPECT_EQ(check_mixed_cells(system, given), "") << system_source(system);
  }
}

// By hand, on the line: only the hull vertices take part, however low the
// caller lifts an inner point, and of repeated points the first is used.
TEST(MixedCells, CallersLiftingOnTheLine) {
  struct Case {
    const char* name;
    brevanto::Supports supports;
    Lifting lifting;
    std::size_t first, second;
    double normal;  // v with first * v + w(first) = second * v + w(second)
    std::size_t dropped;
  };
  const std::vector<Case> cases = {
      {"inner point lifted low",
       {{{0}, {1}, {3}}},
       {{0.0, -9.0, 5.0}},
       0,
       2,
       -5.0 / 3.0,
       1},
      {"reversed input order",
       {{{3}, {1}, {0}}},
       {{5.0, -9.0, 0.0}},
       0,
       2,
       -5.0 / 3.0,
       1},
      {"repeated end point",
       {{{2}, {-2}, {2}}},
       {{1.0, 0.0, -4.0}},
       0,
       1,
       -0.25,
       2},
  };
  for (const Case& c : cases) {
    const MixedCells result = brevanto::mixed_cells(c.supports, c.lifting);
    ASSERT_EQ(result.cells.size(), 1u) << c.name;
    const Cell& cell = result.cells[0];
    EXPECT_EQ(cell.points[0][0], c.first) << c.name;
    EXPECT_EQ(cell.points[0][1], c.second) << c.name;
    EXPECT_NEAR(cell.normal[0], c.normal, 1e-15) << c.name;
    EXPECT_EQ(cell.volume, result.mixed_volume) << c.name;
    EXPECT_TRUE(std::isnan(result.lifting[0][c.dropped])) << c.name;
    EXPECT_EQ(check_mixed_cells(c.supports, result), "") << c.name;
  }
}

// A unit square and a unit triangle in the plane: mixed volume 2 (the sum
// has area 7/2; minus 1 and 1/2) whatever the generic lifting.
TEST(MixedCells, CallersLiftingInThePlane) {
  const brevanto::Supports supports = {{{0, 0}, {1, 0}, {0, 1}, {1, 1}},
                                       {{0, 0}, {1, 0}, {0, 1}}};
  const Lifting lifting = {{0.0, 0.3, 0.1, 0.9}, {0.0, 0.2, 0.5}};
  const MixedCells result = brevanto::mixed_cells(supports, lifting);
  EXPECT_EQ(result.mixed_volume, brevanto::Volume(2));
  EXPECT_EQ(check_mixed_cells(supports, result), "");
  EXPECT_EQ(result.lifting, lifting);
}

TEST(HullVertices, KeepsTheVerticesInInputOrder) {
  struct Case {
    const char* name;
    brevanto::Supports supports;
    std::vector<std::vector<std::size_t>> expected;
  };
  const std::vector<Case> cases = {
      {"interior and edge points dropped",
       {{{0, 0}, {2, 0}, {0, 2}, {1, 0}, {1, 1}}, {{5, 5}}},
       {{0, 1, 2}, {0}}},
      {"repeated points: first copy kept",
       {{{1, 0}, {0, 1}, {1, 0}, {0, 0}, {0, 1}, {0, 0}}, {{3, 3}, {3, 3}}},
       {{0, 1, 3}, {0}}},
      {"a square with its centre last",
       {{{1, 1}, {-1, 1}, {-1, -1}, {1, -1}, {0, 0}}, {{0, 0}, {4, 0}, {2, 0}}},
       {{0, 1, 2, 3}, {0, 1}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(brevanto::hull_vertices(c.supports), c.expected) << c.name;
    // The same points take part in mixed_cells.
    const MixedCells result = brevanto::mixed_cells(c.supports, 3u);
    for (std::size_t i = 0; i < c.supports.size(); ++i) {
      std::vector<std::size_t> lifted;
      for (std::size_t j = 0; j < c.supports[i].size(); ++j) {
        if (!std::isnan(result.lifting[i][j])) lifted.push_back(j);
      }
      EXPECT_EQ(lifted, c.expected[i]) << c.name << ", support " << i;
    }
  }
}

}  // namespace
}  // namespace brevanto_test
