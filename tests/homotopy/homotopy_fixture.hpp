// Shared pieces of the homotopy search tests: flat problems, the engine run
// directly on integer weights, and cell sets.
#pragma once

#include <algorithm>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "common/cell_store.hpp"
#include "homotopy/track_mixed_cells.hpp"
#include "support/pipeline_run.hpp"

namespace brevanto_test {

// A cell as its rows sorted by label: supports own consecutive label
// ranges, so this is one row per support in support order.
using Cell = std::vector<std::pair<int, int>>;
using CellSet = std::set<Cell>;

inline CellSet cell_set(int n, const std::int32_t* cells, std::int32_t count) {
  CellSet set;
  for (std::int32_t c = 0; c < count; ++c) {
    Cell cell;
    for (int r = 0; r < n; ++r) {
      const int a = cells[static_cast<std::size_t>(2 * c) * n + r];
      const int b = cells[static_cast<std::size_t>(2 * c + 1) * n + r];
      cell.emplace_back(std::min(a, b), std::max(a, b));
    }
    std::sort(cell.begin(), cell.end());
    set.insert(cell);
  }
  return set;
}

inline CellSet cell_set(const brevanto_test::PipelineRun& run) {
  return cell_set(run.n, run.cells.data(), run.cell_count);
}

// Supports in label order with integer weights, for track_cells.
struct FlatProblem {
  int n = 0;
  int T = 0;
  std::vector<std::int32_t> points;  // n x T
  std::vector<std::int32_t> first, last;
  std::vector<std::int64_t> weights;  // T
  std::vector<std::int64_t> lambda;   // (n + 1) x n
  std::vector<std::int32_t> order;    // n, 1-based

  brevanto::HomotopyProblem view() const {
    brevanto::HomotopyProblem p;
    p.n = n;
    p.point_count = T;
    p.first_labels = brevanto::CIVec{first.data()};
    p.last_labels = brevanto::CIVec{last.data()};
    p.points = brevanto::CIMat{points.data(), n};
    p.weights = brevanto::Vec<const std::int64_t>{weights.data()};
    p.slot_liftings = brevanto::Mat<const std::int64_t>{lambda.data(), n + 1};
    p.stage_order = brevanto::CIVec{order.data()};
    return p;
  }
};

// The problem of `system` (no vertex filter) with the given weights (label
// order), slot liftings lambda_j(e_q) = slots[j][q] and the stage order
// 1..n.
inline FlatProblem flat_problem(const System& system,
                                const std::vector<std::int64_t>& weights,
                                const std::vector<std::vector<int>>& slots) {
  FlatProblem f;
  f.n = static_cast<int>(system.size());
  for (const Support& support : system) {
    f.first.push_back(f.T + 1);
    for (const Point& p : support) {
      for (int a : p) f.points.push_back(a);
      ++f.T;
    }
    f.last.push_back(f.T);
  }
  f.weights = weights;
  for (const std::vector<int>& slot : slots) {
    for (int v : slot) f.lambda.push_back(v);
  }
  for (int k = 1; k <= f.n; ++k) f.order.push_back(k);
  return f;
}

// The problem a pipeline run searched (supports after the vertex filter and
// the ordering; weights recovered from its lifting), with slot liftings
// drawn from `rng` in 1..range and the stage order 1..n.
template <class Rng>
FlatProblem problem_of_run(const PipelineRun& run, Rng& rng,
                           std::int64_t range) {
  FlatProblem f;
  f.n = run.n;
  f.T = run.point_count;
  f.points = run.points;
  f.first = run.first_labels;
  f.last = run.last_labels;
  for (double v : run.lifting)
    f.weights.push_back(brevanto::lifting_integer(v));
  for (int j = 1; j <= f.n; ++j) {
    for (int q = 0; q <= f.n; ++q) {
      f.lambda.push_back(
          q == 0 || q == j ? 0 : 1 + static_cast<std::int64_t>(rng() % range));
    }
  }
  for (int k = 1; k <= f.n; ++k) f.order.push_back(k);
  return f;
}

// The cells and counts of one traversal.
struct HomotopyStatsRun {
  CellSet cells;
  brevanto::HomotopyStats stats;
};

// track_cells on `f`: the cell set (and the stats when asked for).
inline CellSet homotopy_cells(const FlatProblem& f,
                              brevanto::HomotopyStats* stats = nullptr) {
  brevanto::CellStore store;
  brevanto::create_cell_store(store, f.n);
  std::int32_t count = -1;
  brevanto::track_cells(f.view(), store, count, stats);
  return cell_set(f.n, store.data.data(), count);
}

}  // namespace brevanto_test
