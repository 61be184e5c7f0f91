// The homotopy search against the peer, gfan _mixedvolume, on hundreds of
// random systems: mixed, semi-mixed and unmixed, with repeated and interior
// points, and degenerate ones (segments, collinear and flat supports,
// supports of one point, wide coordinates).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "api/search_engine.hpp"
#include "support/cell_check.hpp"
#include "support/gfan_mixed_volume.hpp"
#include "support/pipeline_run.hpp"
#include "support/pipeline_systems.hpp"

namespace brevanto_test {
namespace {

int draw(std::mt19937& rng, int low, int high) {
  return std::uniform_int_distribution<int>(low, high)(rng);
}

Point random_point(std::mt19937& rng, int n, int low, int high) {
  Point p(static_cast<std::size_t>(n));
  for (int& a : p) a = draw(rng, low, high);
  return p;
}

// A support that makes the system degenerate: a segment, points on one
// line, points in the hyperplane x_1 = c, a single point, or a wide random
// support (coordinates up to 100; gfan gives up on far larger ones).
Support degenerate_support(std::mt19937& rng, int n) {
  Support support;
  switch (draw(rng, 0, 4)) {
    case 0:
      support = {random_point(rng, n, -1, 2), random_point(rng, n, -1, 2)};
      break;
    case 1: {
      const Point o = random_point(rng, n, -2, 2);
      const Point d = random_point(rng, n, -1, 1);
      for (int t = 0; t < draw(rng, 2, 5); ++t) {
        Point p = o;
        for (int a = 0; a < n; ++a) p[a] += t * d[a];
        support.push_back(p);
      }
      break;
    }
    case 2: {
      const int c = draw(rng, -1, 1);
      for (int q = 0; q < draw(rng, 2, n + 2); ++q) {
        Point p = random_point(rng, n, 0, 2);
        p[0] = c;
        support.push_back(p);
      }
      break;
    }
    case 3:
      support = {random_point(rng, n, 0, 3)};
      break;
    default:
      for (int q = 0; q < draw(rng, 2, n + 2); ++q) {
        support.push_back(random_point(rng, n, -100, 100));
      }
      break;
  }
  return support;
}

TEST(HomotopyGfan, RandomSystemsAgreeWithGfan) {
  std::mt19937 rng(1618033u);
  std::vector<System> systems;
  const SystemKind kinds[] = {SystemKind::kMixed, SystemKind::kSemiMixed,
                              SystemKind::kUnmixed};
  for (int round = 0; round < 16; ++round) {
    for (int n = 1; n <= 6; ++n) {
      for (SystemKind kind : kinds) {
        if (n == 1 && kind != SystemKind::kMixed) continue;
        systems.push_back(random_system(rng, n, kind));
      }
      // One or two degenerate supports in a random system.
      if (n >= 2) {
        System system = random_system(rng, n, SystemKind::kMixed);
        for (int t = 0; t < draw(rng, 1, 2); ++t) {
          system[static_cast<std::size_t>(draw(rng, 0, n - 1))] =
              degenerate_support(rng, n);
        }
        systems.push_back(system);
      }
    }
  }
  const std::vector<long long> expected = gfan_mixed_volumes(systems);

  int disagreements = 0;
  for (std::size_t k = 0; k < systems.size(); ++k) {
    ASSERT_GE(expected[k], 0)
        << "gfan gave no mixed volume for " << gfan_vector_input(systems[k]);
    const ClockPins pins{static_cast<std::int32_t>(1650000000 + 6151 * k),
                         static_cast<std::int32_t>(k)};
    PipelineRun run;
    run_pipeline(systems[k], pins, run, brevanto::SearchEngine::kHomotopy);
    EXPECT_EQ(check_cells(run), "")
        << "case " << k << ": " << system_source(systems[k]);
    if (run.mixed_volume == static_cast<double>(expected[k])) continue;
    ADD_FAILURE() << "case " << k << ": mixed volume " << run.mixed_volume
                  << ", gfan " << expected[k] << "\n  system "
                  << system_source(systems[k]);
    if (++disagreements >= 3) break;
  }
}

}  // namespace
}  // namespace brevanto_test
