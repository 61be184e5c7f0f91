// The homotopy search under each stage order, on bin/input.num of the
// working directory (wall clock pinned to BENCH_WALL, default 1262304000):
// CPU time per traversal, and as counters the tree nodes, the cells, the
// nodes per cell and the dropped (diverging) paths. BM_Tier: the traversal
// (search order) started in each exact tier, 64-bit, 128-bit and GMP
// integers; the counter `tier` is the one that finished it (0, 1, 2).
//
//   mkdir -p /tmp/k/bin && python3 bench/systems.py katsura 12 >
//   /tmp/k/bin/input.num (cd /tmp/k && build/bench/homotopy_orders_bench)
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>

#include "api/run_data.hpp"
#include "api/search_engine.hpp"
#include "common/cell_store.hpp"
#include "common/platform.hpp"
#include "driver/run_program.hpp"
#include "homotopy/track_mixed_cells.hpp"

namespace {

using namespace brevanto;

// The run of the input up to the search (once per process).
RunData& prepared_run() {
  static RunData* run = [] {
    auto* r = new RunData;
    read_run_input(*r);
    const char* wall = std::getenv("BENCH_WALL");
    platform_pin_wall_seconds(wall != nullptr ? std::atoi(wall) : 1262304000);
    platform_pin_elapsed_ms(0);
    r->settings.engine = SearchEngine::kHomotopy;
    run_phases(*r);
    return r;
  }();
  return *run;
}

void BM_StageOrder(benchmark::State& state) {
  RunData& run = prepared_run();
  const auto order = static_cast<StageOrder>(state.range(0));
  CellStore cells;
  create_cell_store(cells, run.n);
  HomotopyStats stats;
  std::int32_t count = 0;
  for (auto _ : state) {
    track_mixed_cells(run.n, run.point_count, run.last_labels.vec(),
                      run.first_labels.vec(), run.vertex_counts.vec(),
                      run.points.mat(run.n), run.lifting.vec(), cells, count,
                      &stats, order);
  }
  state.counters["nodes"] = static_cast<double>(stats.nodes);
  state.counters["cells"] = count;
  state.counters["nodes/cell"] =
      count > 0 ? static_cast<double>(stats.nodes) / count : 0.0;
  state.counters["dropped"] = static_cast<double>(stats.diverged);
}

// 0 search order, 1 reversed, 2 largest first, 3 smallest first.
BENCHMARK(BM_StageOrder)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_Tier(benchmark::State& state) {
  RunData& run = prepared_run();
  const auto first = static_cast<HomotopyTier>(state.range(0));
  HomotopyInput input;
  if (!make_homotopy_input(run.n, run.point_count, run.last_labels.vec(),
                           run.first_labels.vec(), run.points.mat(run.n),
                           run.lifting.vec(), StageOrder::kSearch, input)) {
    state.SkipWithError("the lifting is not the random source's");
    return;
  }
  CellStore cells;
  create_cell_store(cells, run.n);
  HomotopyStats stats;
  std::int32_t count = 0;
  for (auto _ : state) {
    track_cells(input.problem, cells, count, &stats, nullptr, nullptr, 1,
                first);
  }
  state.counters["nodes"] = static_cast<double>(stats.nodes);
  state.counters["cells"] = count;
  state.counters["tier"] = static_cast<double>(stats.tier);
}

// 0 64-bit, 1 128-bit, 2 GMP integers.
BENCHMARK(BM_Tier)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace
