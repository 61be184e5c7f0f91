// Shares of the homotopy pieces as the processes of brevanto-mpi run them:
// every process opens its own pieces, runs its share on threads, and gives
// parts whenever it is asked; a part runs in another process's pieces. The
// outputs, with every part's cells put back at its placeholder, are the
// cells of the one-thread traversal in its order.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "homotopy_fixture.hpp"
#include "support/pipeline_systems.hpp"

namespace brevanto_test {
namespace {

using brevanto::HomotopyTier;

std::vector<std::int32_t> one_thread_cells(const FlatProblem& f,
                                           brevanto::HomotopyStats& stats) {
  brevanto::CellStore store;
  brevanto::create_cell_store(store, f.n);
  std::int32_t count = -1;
  brevanto::track_cells(f.view(), store, count, &stats);
  return std::vector<std::int32_t>(
      store.data.data(),
      store.data.data() + static_cast<std::size_t>(count) * 2 * f.n);
}

// A job of `processes` simulated processes of `threads` threads each that
// asks every process for a part at every tick: the cells in output order,
// the number of parts given, and the counts of every process's pieces added
// up, the opening (which every process does) once.
struct Job {
  std::vector<std::int32_t> cells;
  int parts = 0;
  brevanto::HomotopyStats stats;
};

void add_counts(brevanto::HomotopyStats& into,
                const brevanto::HomotopyStats& from, int times) {
  into.nodes += times * from.nodes;
  into.splits += times * from.splits;
  into.merges_followed += times * from.merges_followed;
  into.merges_cut += times * from.merges_cut;
  into.diverged += times * from.diverged;
  into.stage_cells += times * from.stage_cells;
  into.perturbation_ties += times * from.perturbation_ties;
}

Job run_job(const FlatProblem& f, HomotopyTier tier, int processes,
            int threads) {
  const brevanto::HomotopyProblem problem = f.view();
  std::vector<std::unique_ptr<brevanto::HomotopyPieces>> pieces;
  for (int p = 0; p < processes; ++p) {
    pieces.emplace_back(new brevanto::HomotopyPieces);
    EXPECT_TRUE(brevanto::open_homotopy_pieces(problem, tier, 5, *pieces[p]));
  }
  Job job;
  add_counts(job.stats, brevanto::homotopy_piece_stats(*pieces[0]),
             1 - processes);
  const std::int64_t count = brevanto::homotopy_piece_count(*pieces[0]);
  // Outputs per piece (a process's share), per part (its run).
  std::map<std::int64_t, std::vector<brevanto::ShareOutput>> of_piece;
  std::map<std::int64_t, std::vector<brevanto::ShareOutput>> of_part;
  std::vector<std::pair<std::int64_t, std::vector<unsigned char>>> parts;
  std::int64_t runs = 0;
  const auto run_share = [&](int p, const std::vector<unsigned char>* part,
                             std::int64_t part_id) {
    brevanto::ShareGifts gifts;
    // Ids distinct over the runs.
    gifts.next_id = count + 1000000 * runs++;
    gifts.id_step = 1;
    gifts.wanted.store(1);
    brevanto::ShareRun share;
    share.threads = threads;
    share.gifts = &gifts;
    share.period = std::chrono::microseconds(20);
    share.part = part;
    for (std::int64_t k = p; part == nullptr && k < count; k += processes) {
      share.pieces.push_back(k);
    }
    share.commit = [&](brevanto::ShareOutput& out) {
      if (part != nullptr) {
        EXPECT_EQ(out.piece, -1);
        of_part[part_id].push_back(std::move(out));
      } else {
        of_piece[out.piece].push_back(std::move(out));
      }
    };
    share.tick = [&] { gifts.wanted.store(1); };
    EXPECT_TRUE(brevanto::run_homotopy_share(*pieces[p], share));
    std::lock_guard<std::mutex> guard(gifts.lock);
    for (auto& g : gifts.given) {
      parts.push_back(std::move(g));
      ++job.parts;
    }
  };
  for (int p = 0; p < processes; ++p) run_share(p, nullptr, -1);
  // Every part on the next process, which may give parts in turn.
  for (std::size_t k = 0; k < parts.size(); ++k) {
    std::vector<unsigned char> bytes = parts[k].second;
    run_share(static_cast<int>(k % processes), &bytes, parts[k].first);
  }
  // Output order: the pieces in turn, each part's outputs at its place.
  std::vector<const brevanto::ShareOutput*> stack;
  const auto push_all = [&](const std::vector<brevanto::ShareOutput>& outs) {
    for (auto it = outs.rbegin(); it != outs.rend(); ++it)
      stack.push_back(&*it);
  };
  for (int p = 0; p < processes; ++p) {
    add_counts(job.stats, brevanto::homotopy_piece_stats(*pieces[p]), 1);
  }
  for (std::int64_t k = count; k-- > 0;) push_all(of_piece[k]);
  while (!stack.empty()) {
    const brevanto::ShareOutput* out = stack.back();
    stack.pop_back();
    if (out->part >= 0) {
      EXPECT_EQ(out->cells.count, 0);
      EXPECT_EQ(of_part.count(out->part), 1u) << "part " << out->part;
      push_all(of_part[out->part]);
      continue;
    }
    job.cells.insert(job.cells.end(), out->cells.store.data.data(),
                     out->cells.store.data.data() +
                         static_cast<std::size_t>(out->cells.count) * 2 * f.n);
  }
  return job;
}

TEST(HomotopyProcessShare, PartsPutBackListTheOneThreadCellsInItsOrder) {
  struct Case {
    std::string name;
    System system;
  };
  std::vector<Case> cases;
  for (int n = 6; n <= 7; ++n) {
    cases.push_back({"cyclic-" + std::to_string(n), cyclic_system(n)});
  }
  std::mt19937 rng(77);
  cases.push_back({"random mixed", random_system(rng, 5, SystemKind::kMixed)});
  for (const Case& c : cases) {
    PipelineRun run;
    run_pipeline(c.system, ClockPins{}, run);
    const FlatProblem f = problem_of_run(run, rng, 1000000);
    brevanto::HomotopyStats one;
    const std::vector<std::int32_t> expected = one_thread_cells(f, one);
    ASSERT_GT(expected.size(), 0u) << c.name;
    for (HomotopyTier tier :
         {HomotopyTier::kInt64, HomotopyTier::kInt128, HomotopyTier::kGmp}) {
      for (const auto& layout :
           {std::make_pair(1, 1), std::make_pair(3, 1), std::make_pair(2, 3)}) {
        const std::string what = c.name + ", tier " +
                                 std::to_string(static_cast<int>(tier)) + ", " +
                                 std::to_string(layout.first) + " x " +
                                 std::to_string(layout.second);
        const Job job = run_job(f, tier, layout.first, layout.second);
        EXPECT_EQ(job.cells, expected) << what;
        // Every node analysed once, by one process.
        EXPECT_EQ(job.stats.nodes, one.nodes) << what;
        EXPECT_EQ(job.stats.splits, one.splits) << what;
        EXPECT_EQ(job.stats.merges_followed, one.merges_followed) << what;
        EXPECT_EQ(job.stats.merges_cut, one.merges_cut) << what;
        EXPECT_EQ(job.stats.diverged, one.diverged) << what;
        EXPECT_EQ(job.stats.stage_cells, one.stage_cells) << what;
        EXPECT_EQ(job.stats.perturbation_ties, one.perturbation_ties) << what;
        // Machine-integer slots move; GMP slots stay with their process.
        if (tier == HomotopyTier::kGmp) {
          EXPECT_EQ(job.parts, 0) << what;
        } else {
          EXPECT_GT(job.parts, 0) << what;
        }
      }
    }
  }
}

}  // namespace
}  // namespace brevanto_test
