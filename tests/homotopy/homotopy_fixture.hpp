// Shared pieces of the homotopy search tests: flat problems, the engine run
// directly on integer weights, and cell sets.
#pragma once

#include <gmpxx.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <sstream>
#include <string>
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

// An exact check of `count` cells of `f` (the store's layout: n x 2 count,
// column-major, one row per support), from the definition of a mixed cell
// and in GMP rationals, for coordinates and weights of any size: every row
// holds two distinct points of its support; the edge matrix is nonsingular;
// the normal x that levels every row's two points (weight + <point, x>)
// leaves every other point of the support at or above them; no cell is
// listed twice. `volume` is set to the sum of the |det| of the edge
// matrices. Returns "" when all holds, else the first fault.
inline std::string exact_cell_check(const FlatProblem& f,
                                    const std::int32_t* cells,
                                    std::int32_t count, mpz_class& volume) {
  const int n = f.n;
  auto point = [&](int label, int r) {
    return f.points[static_cast<std::size_t>(label - 1) * n + r];
  };
  volume = 0;
  std::set<std::vector<int>> seen;
  for (std::int32_t c = 0; c < count; ++c) {
    std::ostringstream where;
    where << "cell " << c + 1 << ": ";
    std::vector<int> a(n), b(n);
    for (int i = 0; i < n; ++i) {
      a[i] = cells[static_cast<std::size_t>(2 * c) * n + i];
      b[i] = cells[static_cast<std::size_t>(2 * c + 1) * n + i];
      if (a[i] == b[i] || a[i] < f.first[i] || a[i] > f.last[i] ||
          b[i] < f.first[i] || b[i] > f.last[i]) {
        return where.str() + "row " + std::to_string(i + 1) +
               " is not two points of its support";
      }
    }
    std::vector<int> key = a;
    key.insert(key.end(), b.begin(), b.end());
    if (!seen.insert(key).second) return where.str() + "listed twice";
    // Row i: (a_i - b_i) . x = w(b_i) - w(a_i), eliminated with the
    // determinant kept.
    std::vector<mpq_class> m(static_cast<std::size_t>(n) * (n + 1));
    auto at = [&](int i, int j) -> mpq_class& {
      return m[static_cast<std::size_t>(i) * (n + 1) + j];
    };
    for (int i = 0; i < n; ++i) {
      for (int r = 0; r < n; ++r) at(i, r) = point(a[i], r) - point(b[i], r);
      at(i, n) = mpq_class(mpz_class(static_cast<long>(f.weights[b[i] - 1])) -
                           static_cast<long>(f.weights[a[i] - 1]));
    }
    mpq_class det = 1;
    for (int k = 0; k < n; ++k) {
      int pivot = k;
      while (pivot < n && at(pivot, k) == 0) ++pivot;
      if (pivot == n) return where.str() + "singular edge matrix";
      if (pivot != k) {
        for (int j = 0; j <= n; ++j) std::swap(at(pivot, j), at(k, j));
        det = -det;
      }
      det *= at(k, k);
      for (int i = 0; i < n; ++i) {
        if (i == k || at(i, k) == 0) continue;
        const mpq_class factor = at(i, k) / at(k, k);
        for (int j = k; j <= n; ++j) at(i, j) -= factor * at(k, j);
      }
    }
    std::vector<mpq_class> x(n);
    for (int r = 0; r < n; ++r) x[r] = at(r, n) / at(r, r);
    auto level = [&](int label) {
      mpq_class v = mpz_class(static_cast<long>(f.weights[label - 1]));
      for (int r = 0; r < n; ++r) v += point(label, r) * x[r];
      return v;
    };
    for (int i = 0; i < n; ++i) {
      const mpq_class low = level(a[i]);
      if (level(b[i]) != low) return where.str() + "a row is not level";
      for (int t = f.first[i]; t <= f.last[i]; ++t) {
        if (level(t) < low) {
          return where.str() + "point " + std::to_string(t) +
                 " lies below the cell's row " + std::to_string(i + 1);
        }
      }
    }
    volume += abs(det.get_num());
  }
  return "";
}

}  // namespace brevanto_test
