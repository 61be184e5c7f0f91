/*
 * Compares the pipeline's mixed volume with gfan's on 300 small systems drawn from one fixed seed.
 * The systems go to gfan in one batch, so expected[k] belongs to cases[k]; the pipeline then runs
 * case by case, and its cells are checked even when the volumes agree. A disagreement is shrunk
 * under the same clock pins before it is reported, and the third one ends the test.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/cell_check.hpp"
#include "support/gfan_mixed_volume.hpp"
#include "support/pipeline_run.hpp"
#include "support/pipeline_systems.hpp"

namespace brevanto_test {
namespace {

struct RandomCase {
  System system;
  ClockPins pins;
};

// A fixed sequence of small random systems: n = 2 .. 6, mixed, semi-mixed
// and unmixed, each with its own clock pins.
std::vector<RandomCase> random_cases() {
  // One generator feeds the cases in loop order, so a change to the loops or kinds also changes
  // the systems drawn after it.
  std::mt19937 rng(20240611u);
  const SystemKind kinds[] = {SystemKind::kMixed, SystemKind::kSemiMixed,
                              SystemKind::kUnmixed};
  std::vector<RandomCase> cases;
  for (int round = 0; round < 20; ++round) {
    for (int n = 2; n <= 6; ++n) {
      for (SystemKind kind : kinds) {
        // The index is taken before the push, so it counts from 0; case 2 gets the pins 1600015838
        // and 74.
        const std::int32_t index = static_cast<std::int32_t>(cases.size());
        cases.push_back({random_system(rng, n, kind),
                         ClockPins{1600000000 + 7919 * index, 37 * index}});
      }
    }
  }
  return cases;
}

TEST(GfanDifferential, RandomSmallSystemsAgreeWithGfan) {
  const std::vector<RandomCase> cases = random_cases();
  std::vector<System> systems;
  for (const RandomCase& c : cases) systems.push_back(c.system);
  const std::vector<long long> expected = gfan_mixed_volumes(systems);

  int disagreements = 0;
  for (std::size_t k = 0; k < cases.size(); ++k) {
    const RandomCase& c = cases[k];
    ASSERT_GE(expected[k], 0)
        << "gfan gave no mixed volume for " << gfan_vector_input(c.system);
    PipelineRun run;
    run_pipeline(c.system, c.pins, run);
    const std::string fault = check_cells(run);
    EXPECT_EQ(fault, "") << "case " << k << ": " << system_source(c.system);
    if (run.mixed_volume == static_cast<double>(expected[k])) continue;

    // Shrink to the smallest system that still disagrees, with the same pins.
    ++disagreements;
    const ClockPins pins = c.pins;
    const System smallest =
        shrink_system(c.system, [pins](const System& candidate) {
          // A candidate without an answer from gfan has a negative volume and does not count as a
          // disagreement, so shrinking cannot drift to it.
          const std::vector<long long> peer =
              gfan_mixed_volumes({candidate}, 1);
          return peer[0] >= 0 && pipeline_mixed_volume(candidate, pins) !=
                                     static_cast<double>(peer[0]);
        });
    ADD_FAILURE() << "case " << k << ": mixed volume " << run.mixed_volume
                  << ", gfan " << expected[k] << "\n  system "
                  << system_source(c.system)
                  << "\n  smallest disagreeing system "
                  << system_source(smallest) << "\n  clock pins {"
                  << pins.wall_seconds << ", " << pins.elapsed_ms << "}";
    if (disagreements >= 3) break;
  }
}

}  // namespace
}  // namespace brevanto_test
