// The homotopy search on several threads: the same cell store bytes, the
// same count and the same statistics as on one thread.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/search_control.hpp"
#include "homotopy_fixture.hpp"
#include "support/expect_error.hpp"
#include "support/pipeline_systems.hpp"

namespace brevanto_test {
namespace {

struct Outcome {
  std::vector<std::int32_t> cells;  // n x 2 count, column-major
  brevanto::HomotopyStats stats;
};

Outcome run_threads(const FlatProblem& f, int threads) {
  brevanto::CellStore store;
  brevanto::create_cell_store(store, f.n);
  std::int32_t count = -1;
  Outcome out;
  brevanto::track_cells(f.view(), store, count, &out.stats, nullptr, nullptr,
                        threads);
  out.cells.assign(
      store.data.data(),
      store.data.data() + static_cast<std::size_t>(count) * 2 * f.n);
  return out;
}

void expect_same(const Outcome& a, const Outcome& b, const std::string& what) {
  EXPECT_EQ(a.cells, b.cells) << what;
  EXPECT_EQ(a.stats.nodes, b.stats.nodes) << what;
  EXPECT_EQ(a.stats.splits, b.stats.splits) << what;
  EXPECT_EQ(a.stats.merges_followed, b.stats.merges_followed) << what;
  EXPECT_EQ(a.stats.merges_cut, b.stats.merges_cut) << what;
  EXPECT_EQ(a.stats.diverged, b.stats.diverged) << what;
  EXPECT_EQ(a.stats.stage_cells, b.stats.stage_cells) << what;
  EXPECT_EQ(a.stats.perturbation_ties, b.stats.perturbation_ties) << what;
  EXPECT_EQ(a.stats.wide, b.stats.wide) << what;
  EXPECT_EQ(a.stats.tier, b.stats.tier) << what;
}

TEST(HomotopyThreads, CyclicSystemsListTheOneThreadCellsInItsOrder) {
  const double volumes[] = {70, 156, 924, 2560};
  std::mt19937 rng(11);
  for (int n = 5; n <= 8; ++n) {
    PipelineRun run;
    run_pipeline(cyclic_system(n), ClockPins{}, run);
    ASSERT_EQ(run.mixed_volume, volumes[n - 5]);
    const FlatProblem f = problem_of_run(run, rng, 1000000);
    const Outcome one = run_threads(f, 1);
    ASSERT_GT(one.cells.size(), 0u);
    for (int threads : {2, 7, 15}) {
      expect_same(one, run_threads(f, threads),
                  "cyclic-" + std::to_string(n) + ", " +
                      std::to_string(threads) + " threads");
    }
  }
}

TEST(HomotopyThreads, RandomSystemsListTheOneThreadCellsInItsOrder) {
  std::mt19937 rng(2027);
  const SystemKind kinds[] = {SystemKind::kUnmixed, SystemKind::kSemiMixed,
                              SystemKind::kMixed};
  for (int trial = 0; trial < 24; ++trial) {
    const int n = 2 + trial % 5;
    const System system = random_system(rng, n, kinds[trial % 3]);
    PipelineRun run;
    run_pipeline(system, ClockPins{1000000000 + trial, trial}, run);
    const FlatProblem f = problem_of_run(run, rng, 50);
    const Outcome one = run_threads(f, 1);
    for (int threads : {2, 7}) {
      expect_same(
          one, run_threads(f, threads),
          system_source(system) + ", " + std::to_string(threads) + " threads");
    }
  }
}

// cyclic-7 with every coordinate times 30: the 64-bit traversal overflows,
// and the threads start over in 128 bits as one thread does.
TEST(HomotopyThreads, WideRestartGivesTheOneThreadCells) {
  System system = cyclic_system(7);
  for (Support& support : system) {
    for (Point& p : support) {
      for (int& a : p) a *= 30;
    }
  }
  PipelineRun run;
  run_pipeline(system, ClockPins{}, run);
  std::mt19937 rng(5);
  const FlatProblem f = problem_of_run(run, rng, 1000000);
  const Outcome one = run_threads(f, 1);
  ASSERT_TRUE(one.stats.wide);
  ASSERT_GT(one.cells.size(), 0u);
  for (int threads : {2, 7}) {
    expect_same(one, run_threads(f, threads),
                "scaled simplices, " + std::to_string(threads) + " threads");
  }
}

// cyclic-7 with every coordinate times 1000: even the 128-bit traversal
// overflows, and the threads start over in GMP integers as one thread does.
// Every cell is a genuine mixed cell of the scaled problem's lifting
// (checked exactly), and the volumes add up to 924 * 1000^7.
TEST(HomotopyThreads, PastOneHundredTwentyEightBitsGivesTheOneThreadCells) {
  PipelineRun run;
  run_pipeline(cyclic_system(7), ClockPins{}, run);
  std::mt19937 rng(5);
  FlatProblem f = problem_of_run(run, rng, 1000000);
  for (std::int32_t& a : f.points) a *= 1000;
  const Outcome one = run_threads(f, 1);
  ASSERT_EQ(one.stats.tier, brevanto::HomotopyTier::kGmp);
  const std::int32_t count =
      static_cast<std::int32_t>(one.cells.size() / (2 * f.n));
  mpz_class volume;
  EXPECT_EQ(exact_cell_check(f, one.cells.data(), count, volume), "");
  mpz_class expected;
  mpz_ui_pow_ui(expected.get_mpz_t(), 1000, 7);
  expected *= 924;
  EXPECT_EQ(volume, expected);
  for (int threads : {2, 7}) {
    expect_same(one, run_threads(f, threads),
                "cyclic-7 times 1000, " + std::to_string(threads) + " threads");
  }
}

// A control on one thread and on several: the reports (from the calling
// thread, of the cells appended so far) never go back and never pass the
// final count, the cells are those of a run without control; a flag that
// the report sets ends the search with error 69 in every tier.
TEST(HomotopyThreads, ControlReportsAndCancelsOnEveryThreadCount) {
  std::mt19937 rng(3);
  PipelineRun nine;
  run_pipeline(cyclic_system(9), ClockPins{}, nine);
  const FlatProblem cyclic = problem_of_run(nine, rng, 1000000);
  PipelineRun eight;
  run_pipeline(cyclic_system(8), ClockPins{}, eight);
  FlatProblem huge = problem_of_run(eight, rng, 1000000);
  for (std::int32_t& a : huge.points) a *= 1000;  // the GMP tier

  struct Case {
    const char* name;
    const FlatProblem* problem;
  };
  for (const Case& c :
       {Case{"cyclic-9", &cyclic}, Case{"cyclic-8 times 1000", &huge}}) {
    const FlatProblem& f = *c.problem;
    const Outcome plain = run_threads(f, 1);
    const std::int32_t total =
        static_cast<std::int32_t>(plain.cells.size() / (2 * f.n));
    for (int threads : {1, 4}) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(threads) +
                   " threads");
      const std::thread::id caller = std::this_thread::get_id();
      std::vector<std::int32_t> counts;
      bool on_caller = true;
      brevanto::SearchControl watch(
          nullptr,
          [&](const brevanto::CellStore&, std::int32_t count) {
            counts.push_back(count);
            on_caller = on_caller && std::this_thread::get_id() == caller;
          },
          std::chrono::microseconds(200));
      brevanto::CellStore store;
      brevanto::create_cell_store(store, f.n);
      std::int32_t count = -1;
      brevanto::HomotopyStats stats;
      brevanto::track_cells(f.view(), store, count, &stats, nullptr, nullptr,
                            threads, brevanto::HomotopyTier::kInt64, &watch);
      ASSERT_EQ(count, total);
      EXPECT_EQ(
          std::vector<std::int32_t>(
              store.data.data(),
              store.data.data() + static_cast<std::size_t>(count) * 2 * f.n),
          plain.cells);
      ASSERT_FALSE(counts.empty());
      EXPECT_TRUE(on_caller);
      for (std::size_t r = 0; r < counts.size(); ++r) {
        EXPECT_LE(counts[r], total);
        if (r > 0) {
          EXPECT_LE(counts[r - 1], counts[r]);
        }
      }

      std::atomic<bool> cancel{false};
      brevanto::SearchControl stop(
          &cancel,
          [&](const brevanto::CellStore&, std::int32_t n_cells) {
            if (n_cells > 0) cancel.store(true);
          },
          std::chrono::microseconds(200));
      brevanto::CellStore cancelled_store;
      brevanto::create_cell_store(cancelled_store, f.n);
      EXPECT_ERROR(brevanto::track_cells(f.view(), cancelled_store, count,
                                         &stats, nullptr, nullptr, threads,
                                         brevanto::HomotopyTier::kInt64, &stop),
                   69, "cancelled");
      EXPECT_TRUE(cancel.load());
    }
  }
}

}  // namespace
}  // namespace brevanto_test
