// Quantities past 64 bits: the traversal runs again in 128-bit arithmetic
// and lists the same cells; past 128 bits it stops with a diagnostic.
#include <gtest/gtest.h>

#include <vector>

#include "api/search_engine.hpp"
#include "common/cell_store.hpp"
#include "homotopy/track_mixed_cells.hpp"
#include "homotopy_fixture.hpp"
#include "support/cell_check.hpp"
#include "support/expect_error.hpp"
#include "support/pipeline_run.hpp"
#include "support/pipeline_systems.hpp"

namespace brevanto_test {
namespace {

HomotopyStatsRun run_stats(const PipelineRun& run) {
  HomotopyStatsRun out;
  brevanto::CellStore store;
  brevanto::create_cell_store(store, run.n);
  std::int32_t count = -1;
  EXPECT_TRUE(brevanto::track_mixed_cells(
      run.n, run.point_count, brevanto::CIVec{run.last_labels.data()},
      brevanto::CIVec{run.first_labels.data()}, brevanto::CIVec{nullptr},
      brevanto::CIMat{run.points.data(), run.n},
      brevanto::CDVec{run.lifting.data()}, store, count, &out.stats));
  out.cells = cell_set(run.n, store.data.data(), count);
  return out;
}

// Four simplices of side 10^5 (mixed volume 10^20 > 2^63) and a system
// with one such simplex among unit ones: the same cells as the reference
// search, the 128-bit traversal only where 64 bits overflow.
TEST(HomotopyWideArithmetic, LargeVolumesRunIn128Bits) {
  struct Case {
    System system;
    double volume;
    bool wide;
  };
  const std::vector<Case> cases{
      {scaled_simplex_system({100000, 100000, 100000, 100000}), 1e20, true},
      {scaled_simplex_system({100000, 1, 1, 1}), 1e5, false},
      {cube_system(3), 6.0, false},
  };
  for (const Case& c : cases) {
    for (std::int32_t wall : {1000000000, 1262304000}) {
      brevanto::set_search_engine(brevanto::SearchEngine::kReference);
      PipelineRun reference;
      run_pipeline(c.system, ClockPins{wall, 0}, reference);
      brevanto::set_search_engine(brevanto::SearchEngine::kHomotopy);
      PipelineRun homotopy;
      run_pipeline(c.system, ClockPins{wall, 0}, homotopy);
      brevanto::set_search_engine(brevanto::SearchEngine::kAutomatic);
      EXPECT_EQ(homotopy.mixed_volume, c.volume) << system_source(c.system);
      EXPECT_EQ(check_cells(homotopy), "") << system_source(c.system);
      EXPECT_EQ(cell_set(homotopy), cell_set(reference));
      const HomotopyStatsRun direct = run_stats(homotopy);
      EXPECT_EQ(direct.stats.wide, c.wide) << system_source(c.system);
      EXPECT_EQ(direct.cells, cell_set(homotopy));
    }
  }
}

// Eight simplices of side 2^20: the mixed volume 2^160 is past 128 bits.
// Each support also holds the point e_1 (on an edge, so the vertex filter
// drops it), which keeps the lattice of the differences Z^8 and the search's
// coordinates at 2^20 (the lattice map would otherwise hand the search unit
// simplices).
TEST(HomotopyWideArithmetic, PastOneHundredTwentyEightBitsStops) {
  System system = scaled_simplex_system(std::vector<int>(8, 1 << 20));
  for (Support& support : system) {
    Point e1(8, 0);
    e1[0] = 1;
    support.push_back(e1);
  }
  brevanto::set_search_engine(brevanto::SearchEngine::kHomotopy);
  PipelineRun run;
  EXPECT_ERROR(run_pipeline(system, ClockPins{}, run), 98,
               "exact homotopy arithmetic out of the 128-bit range");
  brevanto::set_search_engine(brevanto::SearchEngine::kAutomatic);
}

}  // namespace
}  // namespace brevanto_test
