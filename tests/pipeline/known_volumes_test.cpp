#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/cell_check.hpp"
#include "support/pipeline_run.hpp"
#include "support/pipeline_systems.hpp"

namespace brevanto_test {
namespace {

struct KnownCase {
  std::string name;
  System system;
  double volume;
};

std::vector<KnownCase> known_cases() {
  return {
      {"cyclic-5", cyclic_system(5), 70},
      {"cyclic-6", cyclic_system(6), 156},
      {"cyclic-7", cyclic_system(7), 924},
      {"cyclic-8", cyclic_system(8), 2560},
      {"unit simplices, n = 2", scaled_simplex_system({1, 1}), 1},
      {"unit simplices, n = 3", scaled_simplex_system({1, 1, 1}), 1},
      {"scaled simplices 2, 3, 1, 2", scaled_simplex_system({2, 3, 1, 2}), 12},
      {"unit cubes, n = 3", cube_system(3), 6},
      {"unit cubes, n = 4", cube_system(4), 24},
      // A support is only its hull: interior, edge and repeated points do
      // not change the volume.
      {"simplices with inner and repeated points",
       {{{0, 0}, {2, 0}, {0, 2}, {1, 0}, {0, 1}, {0, 0}},
        {{0, 0}, {1, 0}, {0, 1}, {1, 0}}},
       2},
      // n = 1: the length of the support's hull.
      {"n = 1", {{{3}, {-2}, {7}, {0}}}, 9},
      {"n = 1, two points", {{{4}, {-1}}}, 5},
      // A support with a single point (repeated in the input) has no edge.
      {"one-point support", {{{1, 1}, {1, 1}}, {{0, 0}, {1, 0}, {0, 1}}}, 0},
      {"one-point first support", {{{2, 5}}, {{0, 0}, {1, 0}, {0, 1}}}, 0},
      {"one-point support, n = 3",
       {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{1, 2, 3}},
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
       0},
      // Supports on parallel lines: no cell.
      {"parallel segments", {{{0, 0}, {1, 1}}, {{0, 0}, {2, 2}}}, 0},
  };
}

TEST(KnownVolumes, EveryCellIsGenuineAndTheVolumesAreKnown) {
  for (const KnownCase& known : known_cases()) {
    SCOPED_TRACE(known.name);
    PipelineRun run;
    run_pipeline(known.system, ClockPins{1234567890, 4321}, run);
    EXPECT_EQ(run.mixed_volume, known.volume);
    EXPECT_EQ(check_cells(run), "");
    if (known.volume == 0) {
      EXPECT_EQ(run.cell_count, 0);
    }
  }
}

// Unit simplices have exactly one mixed cell, whatever the lifting.
TEST(KnownVolumes, UnitSimplicesHaveOneCell) {
  for (int n = 2; n <= 4; ++n) {
    PipelineRun run;
    run_pipeline(
        scaled_simplex_system(std::vector<int>(static_cast<std::size_t>(n), 1)),
        ClockPins{1700000000 + n, 17}, run);
    EXPECT_EQ(run.cell_count, 1) << n;
  }
}

// The lifting changes with the clocks, the cells with it, the volume not.
TEST(KnownVolumes, DifferentClocksGiveTheSameVolume) {
  const ClockPins pins[] = {
      {1000000000, 0}, {1234567890, 999}, {-5, 123456}, {2000000000, 77}};
  const System systems[] = {cyclic_system(6), cyclic_system(7), cube_system(3),
                            scaled_simplex_system({2, 1, 3})};
  const double volumes[] = {156, 924, 6, 6};
  for (int k = 0; k < 4; ++k) {
    for (const ClockPins& pin : pins) {
      PipelineRun run;
      run_pipeline(systems[k], pin, run);
      EXPECT_EQ(run.mixed_volume, volumes[k])
          << k << " at " << pin.wall_seconds;
      EXPECT_EQ(check_cells(run), "") << k << " at " << pin.wall_seconds;
    }
  }
}

// Pinned clocks replay a run exactly: the same cells in the same order.
TEST(KnownVolumes, PinnedClocksReplayTheCells) {
  PipelineRun first;
  PipelineRun second;
  run_pipeline(cyclic_system(6), ClockPins{1111111111, 222}, first);
  run_pipeline(cyclic_system(6), ClockPins{1111111111, 222}, second);
  EXPECT_EQ(first.cells, second.cells);
  EXPECT_EQ(first.lifting, second.lifting);
}

}  // namespace
}  // namespace brevanto_test
