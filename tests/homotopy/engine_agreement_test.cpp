// The homotopy search against the reference search on the same lifting, and
// against itself under every stage order and other slot liftings.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "api/search_engine.hpp"
#include "homotopy_fixture.hpp"
#include "support/cell_check.hpp"
#include "support/pipeline_run.hpp"
#include "support/pipeline_systems.hpp"

namespace brevanto_test {
namespace {

using brevanto::SearchEngine;

PipelineRun run_with(const System& system, ClockPins pins,
                     SearchEngine engine) {
  PipelineRun run;
  run_pipeline(system, pins, run, engine);
  return run;
}

struct Case {
  std::string name;
  System system;
};

std::vector<Case> cases() {
  std::vector<Case> list;
  for (int n = 5; n <= 7; ++n) {
    list.push_back({"cyclic-" + std::to_string(n), cyclic_system(n)});
  }
  list.push_back({"cube-3", cube_system(3)});
  list.push_back({"cube-4", cube_system(4)});
  list.push_back({"simplices-2-3-1", scaled_simplex_system({2, 3, 1})});
  std::mt19937 rng(8675309u);
  const SystemKind kinds[] = {SystemKind::kMixed, SystemKind::kSemiMixed,
                              SystemKind::kUnmixed};
  for (int round = 0; round < 12; ++round) {
    for (int n = 2; n <= 6; ++n) {
      for (SystemKind kind : kinds) {
        list.push_back({"random-" + std::to_string(list.size()),
                        random_system(rng, n, kind)});
      }
    }
  }
  return list;
}

// The same lifting: both engines list the same cells (as sets of one edge
// per support), every cell passes the exact check, and the volumes agree.
TEST(HomotopyAgreement, SameCellsAsTheReferenceSearch) {
  const std::vector<Case> list = cases();
  for (std::size_t k = 0; k < list.size(); ++k) {
    const ClockPins pins{static_cast<std::int32_t>(1500000000 + 104729 * k),
                         static_cast<std::int32_t>(13 * k)};
    const PipelineRun reference =
        run_with(list[k].system, pins, SearchEngine::kReference);
    const PipelineRun homotopy =
        run_with(list[k].system, pins, SearchEngine::kHomotopy);
    const std::string where =
        list[k].name + " " + system_source(list[k].system);
    EXPECT_EQ(check_cells(homotopy), "") << where;
    EXPECT_EQ(cell_set(homotopy), cell_set(reference)) << where;
    EXPECT_EQ(homotopy.mixed_volume, reference.mixed_volume) << where;
  }
}

// The automatic choice is the homotopy search: its cells list row L as
// support L.
TEST(HomotopyAgreement, AutomaticChoiceRunsTheHomotopySearch) {
  const System system = cyclic_system(6);
  const ClockPins pins{1234567890, 0};
  const PipelineRun automatic =
      run_with(system, pins, SearchEngine::kAutomatic);
  const PipelineRun homotopy = run_with(system, pins, SearchEngine::kHomotopy);
  EXPECT_EQ(automatic.cells, homotopy.cells);
  EXPECT_EQ(automatic.mixed_volume, 156.0);
}

// Stage order and slot liftings change the path of the traversal, never the
// cells: all four stage orders, with slot liftings of 31 bits and of 1..3
// (many ties among the event times), list the cells of the search order.
TEST(HomotopyAgreement, StageOrderAndSlotLiftingsDoNotChangeTheCells) {
  const std::vector<Case> list = cases();
  std::mt19937_64 rng(4242u);
  const brevanto::StageOrder orders[] = {brevanto::StageOrder::kSearch,
                                         brevanto::StageOrder::kReversed,
                                         brevanto::StageOrder::kLargestFirst,
                                         brevanto::StageOrder::kSmallestFirst};
  for (std::size_t k = 0; k < list.size(); ++k) {
    const ClockPins pins{static_cast<std::int32_t>(1700000000 + 7 * k), 0};
    const PipelineRun run =
        run_with(list[k].system, pins, SearchEngine::kHomotopy);
    const CellSet expected = cell_set(run);
    const std::string where =
        list[k].name + " " + system_source(list[k].system);
    for (std::int64_t range : {std::int64_t{2147483647}, std::int64_t{3}}) {
      FlatProblem f = problem_of_run(run, rng, range);
      for (brevanto::StageOrder order : orders) {
        // The stage order, as track_mixed_cells derives it.
        std::vector<std::int32_t> stages(static_cast<std::size_t>(f.n));
        for (int s = 1; s <= f.n; ++s) stages[s - 1] = s;
        if (order == brevanto::StageOrder::kReversed) {
          for (int s = 1; s <= f.n; ++s) stages[s - 1] = f.n + 1 - s;
        } else if (order != brevanto::StageOrder::kSearch) {
          const bool largest = order == brevanto::StageOrder::kLargestFirst;
          std::stable_sort(stages.begin(), stages.end(), [&](int x, int y) {
            const int cx = f.last[x - 1] - f.first[x - 1];
            const int cy = f.last[y - 1] - f.first[y - 1];
            return largest ? cx > cy : cx < cy;
          });
        }
        f.order = stages;
        brevanto::HomotopyStats stats;
        EXPECT_EQ(homotopy_cells(f, &stats), expected)
            << where << " range " << range << " order "
            << static_cast<int>(order);
        // Each merge is met by both of its parents, and one goes on.
        EXPECT_EQ(stats.merges_followed, stats.merges_cut) << where;
      }
      // A random stage order too.
      std::shuffle(f.order.begin(), f.order.end(), rng);
      EXPECT_EQ(homotopy_cells(f), expected) << where << " shuffled";
    }
  }
}

}  // namespace
}  // namespace brevanto_test
