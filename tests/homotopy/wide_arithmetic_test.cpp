// Quantities past 64 bits: the traversal runs again in 128-bit arithmetic
// and lists the same cells; past 128 bits it runs again in GMP integers,
// and only a volume past 128 bits stops the run.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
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
      PipelineRun reference;
      run_pipeline(c.system, ClockPins{wall, 0}, reference,
                   brevanto::SearchEngine::kReference);
      PipelineRun homotopy;
      run_pipeline(c.system, ClockPins{wall, 0}, homotopy,
                   brevanto::SearchEngine::kHomotopy);
      EXPECT_EQ(homotopy.mixed_volume, c.volume) << system_source(c.system);
      EXPECT_EQ(check_cells(homotopy), "") << system_source(c.system);
      EXPECT_EQ(cell_set(homotopy), cell_set(reference));
      const HomotopyStatsRun direct = run_stats(homotopy);
      EXPECT_EQ(direct.stats.wide, c.wide) << system_source(c.system);
      EXPECT_EQ(direct.stats.tier, c.wide ? brevanto::HomotopyTier::kInt128
                                          : brevanto::HomotopyTier::kInt64);
      EXPECT_EQ(direct.cells, cell_set(homotopy));
    }
  }
}

// Eight simplices of side 2^20: the mixed volume 2^160 is past 128 bits.
// Each support also holds the point e_1 (on an edge, so the vertex filter
// drops it), which keeps the lattice of the differences Z^8 and the search's
// coordinates at 2^20 (the lattice map would otherwise hand the search unit
// simplices). The search passes 128 bits and ends in GMP integers; the run
// lists the one cell, of volume 2^160, every digit of it. The traversal
// alone lists cells whose volumes add up to 2^160.
TEST(HomotopyWideArithmetic, PastOneHundredTwentyEightBitsTheVolumeIsWhole) {
  const System simplices = scaled_simplex_system(std::vector<int>(8, 1 << 20));
  System system = simplices;
  for (Support& support : system) {
    Point e1(8, 0);
    e1[0] = 1;
    support.push_back(e1);
  }
  PipelineRun run;
  run_pipeline(system, ClockPins{}, run, brevanto::SearchEngine::kHomotopy);
  EXPECT_EQ(run.cell_count, 1);
  EXPECT_EQ(brevanto::decimal_digits(run.exact_mixed_volume),
            "1461501637330902918203684832716283019655932542976");

  std::mt19937 rng(160);
  std::vector<std::int64_t> weights;
  for (std::size_t j = 0; j < 8 * 9; ++j)
    weights.push_back(1 + rng() % 2000000000);
  std::vector<std::vector<int>> slots;
  for (int j = 0; j < 8; ++j) {
    std::vector<int> slot(9, 0);
    for (int q = 1; q <= 8; ++q) {
      if (q != j + 1) slot[q] = 1 + static_cast<int>(rng() % 1000000);
    }
    slots.push_back(slot);
  }
  const FlatProblem f = flat_problem(simplices, weights, slots);
  brevanto::CellStore store;
  brevanto::create_cell_store(store, f.n);
  std::int32_t count = -1;
  brevanto::HomotopyStats stats;
  brevanto::track_cells(f.view(), store, count, &stats);
  EXPECT_EQ(stats.tier, brevanto::HomotopyTier::kGmp);
  EXPECT_TRUE(stats.wide);
  mpz_class volume;
  EXPECT_EQ(exact_cell_check(f, store.data.data(), count, volume), "");
  EXPECT_EQ(volume, mpz_class(1) << 160);
}

struct Traversal {
  std::vector<std::int32_t> cells;  // n x 2 count, column-major
  brevanto::HomotopyStats stats;
};

Traversal traverse(const FlatProblem& f, brevanto::HomotopyTier first,
                   int threads = 1) {
  brevanto::CellStore store;
  brevanto::create_cell_store(store, f.n);
  std::int32_t count = -1;
  Traversal out;
  brevanto::track_cells(f.view(), store, count, &out.stats, nullptr, nullptr,
                        threads, first);
  out.cells.assign(
      store.data.data(),
      store.data.data() + static_cast<std::size_t>(count) * 2 * f.n);
  return out;
}

// The tiers decide alike: started in a wider tier, the traversal lists the
// same cells in the same order with the same counts (every node, event and
// tie) as the narrowest tier that holds it, on one thread and on several.
TEST(HomotopyWideArithmetic, WiderTiersMakeTheSameDecisions) {
  using brevanto::HomotopyTier;
  struct Case {
    std::string name;
    System system;
    HomotopyTier narrowest;
  };
  std::vector<Case> cases;
  for (int n = 5; n <= 7; ++n) {
    cases.push_back({"cyclic-" + std::to_string(n), cyclic_system(n),
                     HomotopyTier::kInt64});
  }
  System scaled = cyclic_system(7);
  for (Support& support : scaled) {
    for (Point& p : support) {
      for (int& a : p) a *= 30;
    }
  }
  cases.push_back({"cyclic-7 times 30", scaled, HomotopyTier::kInt128});
  std::mt19937 rng(41);
  const SystemKind kinds[] = {SystemKind::kUnmixed, SystemKind::kSemiMixed,
                              SystemKind::kMixed};
  for (int trial = 0; trial < 9; ++trial) {
    const System system = random_system(rng, 2 + trial % 5, kinds[trial % 3]);
    cases.push_back({system_source(system), system, HomotopyTier::kInt64});
  }
  // Dense supports: the scan forms <c, X1> of all points at once where the
  // magnitudes allow it; with larger coordinates only some nodes do.
  const auto dense = [&rng](int n, int points, int range) {
    System system(static_cast<std::size_t>(n));
    for (Support& support : system) {
      for (int q = 0; q < points; ++q) {
        Point p(static_cast<std::size_t>(n));
        for (int& a : p) a = static_cast<int>(rng() % (range + 1));
        support.push_back(p);
      }
    }
    return system;
  };
  cases.push_back(
      {"dense 5 x 14 in [0, 12]", dense(5, 14, 12), HomotopyTier::kInt64});
  cases.push_back(
      {"dense 4 x 12 in [0, 300]", dense(4, 12, 300), HomotopyTier::kInt64});
  cases.push_back(
      {"dense 4 x 12 in [0, 4000]", dense(4, 12, 4000), HomotopyTier::kInt128});
  std::int64_t ties = 0;
  for (const Case& c : cases) {
    PipelineRun run;
    run_pipeline(c.system, ClockPins{}, run);
    // The small systems with weights and slot liftings in 1..3: many event
    // times tie, and the perturbation decides. The scaled one with the
    // run's weights, which take it past 64 bits.
    const bool small = c.narrowest == HomotopyTier::kInt64;
    FlatProblem f = problem_of_run(run, rng, small ? 3 : 1000000);
    if (small) {
      for (std::int64_t& w : f.weights) w = 1 + static_cast<int>(rng() % 3);
    }
    const Traversal narrow = traverse(f, HomotopyTier::kInt64);
    ASSERT_EQ(narrow.stats.tier, c.narrowest) << c.name;
    ties += narrow.stats.perturbation_ties;
    std::vector<HomotopyTier> wider = {HomotopyTier::kGmp};
    if (c.narrowest == HomotopyTier::kInt64) {
      wider.push_back(HomotopyTier::kInt128);
    }
    for (HomotopyTier tier : wider) {
      for (int threads : {1, 3}) {
        const Traversal t = traverse(f, tier, threads);
        const std::string what = c.name + ", tier " +
                                 std::to_string(static_cast<int>(tier)) + ", " +
                                 std::to_string(threads) + " threads";
        EXPECT_EQ(t.stats.tier, tier) << what;
        EXPECT_TRUE(t.stats.wide) << what;
        EXPECT_EQ(t.cells, narrow.cells) << what;
        EXPECT_EQ(t.stats.nodes, narrow.stats.nodes) << what;
        EXPECT_EQ(t.stats.splits, narrow.stats.splits) << what;
        EXPECT_EQ(t.stats.merges_followed, narrow.stats.merges_followed)
            << what;
        EXPECT_EQ(t.stats.merges_cut, narrow.stats.merges_cut) << what;
        EXPECT_EQ(t.stats.diverged, narrow.stats.diverged) << what;
        EXPECT_EQ(t.stats.stage_cells, narrow.stats.stage_cells) << what;
        EXPECT_EQ(t.stats.perturbation_ties, narrow.stats.perturbation_ties)
            << what;
      }
    }
  }
  EXPECT_GT(ties, 0);
}

// Small supports with one point far out (a coordinate of 10^3 .. 3 10^6 in
// the last support): the 64-bit traversal overflows only late, after it has
// listed cells of its own, and the 128-bit traversal starts again from no
// cells. The run lists the cells of a traversal begun in 128 bits, each
// once, and their volumes add up to the mixed volume (the volume sum of
// the cells under another lifting).
TEST(HomotopyWideArithmetic, OverflowAfterTheFirstCellsStartsAgainFromNone) {
  using brevanto::HomotopyTier;
  std::mt19937 rng(2026);
  const SystemKind kinds[] = {SystemKind::kUnmixed, SystemKind::kSemiMixed,
                              SystemKind::kMixed};
  int restarted = 0;
  for (int trial = 0; trial < 60; ++trial) {
    System system = random_system(rng, 2 + trial % 3, kinds[trial % 3]);
    const int n = static_cast<int>(system.size());
    Point far = system.back().front();
    far[trial % n] += 1000 + static_cast<int>(rng() % 3000000);
    system.back().push_back(far);
    std::vector<std::int64_t> weights;
    std::size_t point_count = 0;
    for (const Support& support : system) point_count += support.size();
    for (std::size_t j = 0; j < point_count; ++j)
      weights.push_back(1 + static_cast<std::int64_t>(rng() % 2000000000));
    std::vector<std::vector<int>> slots;
    for (int j = 0; j < n; ++j) {
      std::vector<int> slot(n + 1, 0);
      for (int q = 1; q <= n; ++q) {
        if (q != j + 1) slot[q] = 1 + static_cast<int>(rng() % 1000000);
      }
      slots.push_back(slot);
    }
    const FlatProblem f = flat_problem(system, weights, slots);
    const Traversal run = traverse(f, HomotopyTier::kInt64);
    const Traversal wide = traverse(f, HomotopyTier::kInt128);
    if (run.stats.tier != HomotopyTier::kInt64) ++restarted;
    const std::string what = system_source(system);
    const std::int32_t count =
        static_cast<std::int32_t>(run.cells.size() / (2 * n));
    const std::int32_t wide_count =
        static_cast<std::int32_t>(wide.cells.size() / (2 * n));
    EXPECT_EQ(count, wide_count) << what;
    EXPECT_EQ(cell_set(n, run.cells.data(), count),
              cell_set(n, wide.cells.data(), wide_count))
        << what;
    mpz_class volume;
    EXPECT_EQ(exact_cell_check(f, run.cells.data(), count, volume), "") << what;
    // Another lifting subdivides the supports otherwise; its cells, found
    // in GMP integers, have the same volume sum.
    FlatProblem other = f;
    for (std::int64_t& w : other.weights)
      w = 1 + static_cast<std::int64_t>(rng() % 1000);
    const Traversal check = traverse(other, HomotopyTier::kGmp);
    mpz_class other_volume;
    EXPECT_EQ(exact_cell_check(
                  other, check.cells.data(),
                  static_cast<std::int32_t>(check.cells.size() / (2 * n)),
                  other_volume),
              "")
        << what;
    EXPECT_EQ(volume, other_volume) << what;
  }
  EXPECT_GT(restarted, 0);
}

// Sheared images found by bench/stress_kernels.py on which the 128-bit
// traversal overflows (it stopped with 98 under these pins): the program's
// default engine gives the exact mixed volume, in GMP integers. The thin
// input's volume is polymake's; on the five-dimensional one (gfan aborts,
// polymake takes more than ten minutes) the reference search gives the
// same volume under 17 of 20 pins (it stops with 97 under the others).
TEST(HomotopyWideArithmetic, ShearedInputsPastOneHundredTwentyEightBits) {
  struct Case {
    std::string name;
    System system;
    std::vector<std::int32_t> walls;
    unsigned long long volume;
  };
  const std::vector<Case> cases{
      {"thin 4-d",
       thin_sheared_system(),
       {1000000000, 1500000000, 1501989851},
       303493904911736ull},
      {"two maps, 5-d",
       {{{961211, 454656, -710391, 840467, -743272},
         {733770, 456889, -637281, 888870, -747620},
         {-320384, 444793, -327280, 1115289, -791151},
         {78734, 432496, -466301, 1031192, -791900},
         {-116809, 407905, -437531, 1075249, -823318},
         {1169448, 456697, -772050, 795812, -734827},
         {1846415, 450530, -989057, 651676, -721505}},
        {{-823280, 603997, 446195, 1064057, -483884},
         {57796, 608328, 179648, 875325, -453642},
         {-737215, 602815, 418085, 1045755, -482681},
         {-445995, 604440, 330258, 983394, -472282},
         {-1889261, 584894, 750831, 1293637, -535143},
         {-230381, 595200, 251783, 938152, -475662},
         {-701114, 595258, 397230, 1038751, -489430}},
        {{-1149330, -619595, -204331, 471387, -991805},
         {-1324819, -620511, -151303, 508993, -997830},
         {62924, -621737, -581397, 212590, -957970},
         {-1943301, -644761, 8513, 643401, -1041356},
         {-466375, -630948, -429779, 326563, -983118},
         {-1150558, -627520, -214127, 472401, -1000002},
         {-772188, -624031, -326491, 391213, -985254}},
        {{903389, -48293, -721174, 200567, 465942},
         {1026956, -39203, -747682, 173268, 478782},
         {1514413, -52448, -915194, 70392, 479709},
         {-413049, -37649, -300974, 480889, 438147},
         {912173, -29783, -700117, 196940, 485291},
         {174643, -29073, -471424, 354521, 464486}},
        {{-94886, -245818, -614515, 122824, 643938},
         {-25801, -5825, -519768, -434481, 626811},
         {-48985, -88410, -548279, -242072, 630800},
         {-176470, -531934, -722051, 788071, 661834},
         {40122, 227376, -436131, -977313, 614092},
         {35058, 212504, -447391, -943614, 617660},
         {181086, 724178, -254244, -2133172, 585268},
         {123193, 525206, -337121, -1671790, 601481}}},
       {1500104729, 1500837832, 1501152019},
       14165171729914821841ull},
  };
  for (const Case& c : cases) {
    for (std::int32_t wall : c.walls) {
      const std::string what = c.name + ", wall " + std::to_string(wall);
      PipelineRun run;
      run_pipeline(c.system, ClockPins{wall, 0}, run);
      EXPECT_EQ(run.exact_mixed_volume,
                static_cast<unsigned __int128>(c.volume))
          << what;
      const HomotopyStatsRun direct = run_stats(run);
      EXPECT_EQ(direct.stats.tier, brevanto::HomotopyTier::kGmp) << what;
      EXPECT_EQ(direct.cells, cell_set(run)) << what;
    }
  }
}

}  // namespace
}  // namespace brevanto_test
