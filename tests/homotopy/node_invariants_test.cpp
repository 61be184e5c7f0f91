// Along the whole traversal, every node's determinant D (carried by the
// adjugate updates, never recomputed) is the determinant of its edge
// matrix, rebuilt here from its pairs: corner q of the support regenerated
// at stage k is v + d e_q (v the componentwise minimum, d the largest
// coordinate sum above v), a slot point of a later support is e_q.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "homotopy_fixture.hpp"
#include "support/bareiss_oracle.hpp"
#include "support/pipeline_systems.hpp"

namespace brevanto_test {
namespace {

struct Check {
  const FlatProblem* f;
  std::vector<std::vector<long long>> v;  // per support: minimum
  std::vector<long long> d;               // per support: dilation
  int nodes = 0;
  int faults = 0;
  std::string first_fault;
};

void check_node(void* context, const brevanto::HomotopyNode& node) {
  Check& c = *static_cast<Check*>(context);
  const FlatProblem& f = *c.f;
  const int n = f.n;
  // Support s (search order) is regenerated at the stage whose order entry
  // is s.
  std::vector<int> stage_of(static_cast<std::size_t>(n + 1));
  for (int k = 1; k <= n; ++k) stage_of[f.order[k - 1]] = k;
  auto point = [&](int s, int entry) {
    std::vector<long long> p(static_cast<std::size_t>(n), 0);
    if (entry > 0) {
      for (int r = 0; r < n; ++r) p[r] = f.points[(entry - 1) * n + r];
      return p;
    }
    const int q = -entry;
    if (stage_of[s] == node.stage) {
      p = c.v[s - 1];
      if (q > 0) p[q - 1] += c.d[s - 1];
    } else if (q > 0) {
      p[q - 1] = 1;
    }
    return p;
  };
  std::vector<__int128> edge(static_cast<std::size_t>(n * n));
  for (int s = 1; s <= n; ++s) {
    const std::vector<long long> a = point(s, node.pairs[2 * (s - 1)]);
    const std::vector<long long> b = point(s, node.pairs[2 * (s - 1) + 1]);
    // Column-major with row s - 1 the edge of support s.
    for (int r = 0; r < n; ++r) edge[(s - 1) + r * n] = a[r] - b[r];
  }
  ++c.nodes;
  const __int128 det = bareiss_determinant(n, edge);
  // The engine's rows follow the stage order: the same matrix with its rows
  // permuted, so the same determinant up to the sign of the permutation.
  int sign = 1;
  for (int x = 0; x < n; ++x) {
    for (int y = x + 1; y < n; ++y) sign *= f.order[x] > f.order[y] ? -1 : 1;
  }
  if (det * sign != node.determinant && c.faults++ == 0) {
    c.first_fault = "node " + std::to_string(c.nodes) + " stage " +
                    std::to_string(node.stage) + ": D " +
                    std::to_string(node.determinant) + ", edge determinant " +
                    std::to_string(static_cast<long long>(det * sign));
  }
}

TEST(HomotopyNodes, EveryDeterminantIsThatOfTheNodeEdges) {
  std::mt19937 rng(99991u);
  std::mt19937_64 lambda_rng(5u);
  const SystemKind kinds[] = {SystemKind::kMixed, SystemKind::kSemiMixed,
                              SystemKind::kUnmixed};
  int total_nodes = 0;
  for (int round = 0; round < 10; ++round) {
    for (int n = 2; n <= 6; ++n) {
      for (SystemKind kind : kinds) {
        const System system = random_system(rng, n, kind);
        PipelineRun run;
        run_pipeline(system, ClockPins{1400000000 + round * 31 + n, 0}, run);
        FlatProblem f = problem_of_run(run, lambda_rng, 2147483647);
        std::shuffle(f.order.begin(), f.order.end(), lambda_rng);
        Check check;
        check.f = &f;
        for (int s = 1; s <= n; ++s) {
          std::vector<long long> v(static_cast<std::size_t>(n), 0);
          for (int r = 0; r < n; ++r) {
            v[r] = f.points[(f.first[s - 1] - 1) * n + r];
            for (int t = f.first[s - 1]; t <= f.last[s - 1]; ++t) {
              v[r] = std::min<long long>(v[r], f.points[(t - 1) * n + r]);
            }
          }
          long long d = 0;
          for (int t = f.first[s - 1]; t <= f.last[s - 1]; ++t) {
            long long sum = 0;
            for (int r = 0; r < n; ++r) sum += f.points[(t - 1) * n + r] - v[r];
            d = std::max(d, sum);
          }
          check.v.push_back(v);
          check.d.push_back(d);
        }
        brevanto::CellStore store;
        brevanto::create_cell_store(store, n);
        std::int32_t count = 0;
        brevanto::track_cells(f.view(), store, count, nullptr, check_node,
                              &check);
        EXPECT_EQ(check.faults, 0)
            << check.first_fault << " in " << system_source(system);
        total_nodes += check.nodes;
      }
    }
  }
  EXPECT_GT(total_nodes, 1000);
}

}  // namespace
}  // namespace brevanto_test
