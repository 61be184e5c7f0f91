// The ratio test of the vertex walks on its 128-bit and its 256-bit path:
// the same walks, pivot for pivot, bit for bit.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "common/constants.hpp"
#include "simplex/complete_start_basis.hpp"
#include "simplex/start_vertex.hpp"
#include "simplex/walk_to_optimum.hpp"

namespace brevanto {
namespace {

// A two-support program as the cross-support sweep builds it: columns
// (p, -1, 0) of support k and (q, 0, -1) of support l, so that the last two
// rows are -1.0 or 0.0 on whole blocks (row kinds) and general on mixed
// ones; integer coordinates in -range..range, liftings in [0, 1).
struct Program {
  int N = 0, M = 0;
  std::vector<double> a, c;  // N x M column-major; M right-hand sides
};

Program random_program(int n, int mk, int ml, int range, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> coordinate(-range, range);
  std::uniform_real_distribution<double> lifting(0.0, 1.0);
  Program p;
  p.N = n + 2;
  p.M = mk + ml;
  for (int j = 1; j <= p.M; ++j) {
    for (int r = 0; r < n; ++r) p.a.push_back(coordinate(rng));
    p.a.push_back(j <= mk ? -1.0 : 0.0);
    p.a.push_back(j <= mk ? 0.0 : -1.0);
    p.c.push_back(-lifting(rng));
  }
  return p;
}

// Everything a run of walks leaves behind: each pivot (entering point,
// row), and the final y and W as bits.
struct Trace {
  std::vector<int> pivots;
  std::vector<std::uint64_t> bits;
};

std::uint64_t bits_of(double v) {
  std::uint64_t b = 0;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// From the start vertex of support k completed with full products, a point
// walk for every free point (own point, threshold kPointWalkThreshold), then
// a pair walk for the first points of both supports (kWalkThreshold). The
// ratio tests on 256-bit vectors when `wide`, else on 128-bit ones.
Trace run_walks(const Program& p, bool wide) {
  const CDMat A{p.a.data(), p.N};
  const CDVec c{p.c.data()};
  const VertexStateStorage store(p.N, p.M);
  const WalkWorkStorage work_store(p.N, p.M);
  const VertexState state = store.view();
  WalkWork work = work_store.view();
  work.wide_ratio_test = wide;
  for (int j = 1; j <= p.M; ++j) state.free_flags(j) = 1;
  std::int32_t filled = 0;
  set_start_vertex(p.N, p.M, A, c, state, filled);
  complete_start_basis(p.N, p.M, A, c, state, filled, StartProducts::kFull,
                       work);
  Trace trace;
  const auto record = [&](int e, int i) {
    trace.pivots.push_back(e);
    trace.pivots.push_back(i);
  };
  const std::int64_t cap = walk_pivot_cap(p.N, p.M);
  for (int j = 1; j <= p.M; ++j) {
    if (state.free_flags(j) != 1) continue;
    walk_to_optimum(p.N, p.M, A, c, state, A.col(j), j, kPointWalkThreshold,
                    record, cap, work);
  }
  std::vector<double> g(static_cast<std::size_t>(p.N));
  for (int k = 1; k <= p.N; ++k) g[k - 1] = A(k, 1) + A(k, p.M);
  walk_to_optimum(p.N, p.M, A, c, state, CDVec{g.data()}, kNoOwnPoint,
                  kWalkThreshold, record, cap, work);
  for (int k = 1; k <= p.N; ++k) trace.bits.push_back(bits_of(state.y(k)));
  for (int k = 1; k <= p.N * p.N; ++k)
    trace.bits.push_back(bits_of(state.inverse.p[k - 1]));
  for (int l = 1; l <= p.M; ++l) {
    trace.bits.push_back(bits_of(work.slopes(l)));
    trace.bits.push_back(bits_of(work.heights(l)));
  }
  return trace;
}

TEST(RatioTestPaths, BothVectorWidthsWalkAlikeBitForBit) {
  if (!wide_ratio_test_available()) {
    GTEST_SKIP() << "no 256-bit path on this processor or build";
  }
  struct Case {
    int n, mk, ml, range;
  };
  // Point counts below, at and across the block and group sizes.
  const Case cases[] = {{2, 3, 4, 3},   {2, 8, 8, 2},   {3, 9, 7, 5},
                        {3, 16, 21, 4}, {4, 13, 30, 6}, {5, 40, 24, 9}};
  int pivots = 0;
  for (const Case& k : cases) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
      const Program p = random_program(k.n, k.mk, k.ml, k.range, seed);
      const Trace wide = run_walks(p, true);
      const Trace narrow = run_walks(p, false);
      EXPECT_EQ(wide.pivots, narrow.pivots)
          << k.n << " " << k.mk << " " << seed;
      EXPECT_EQ(wide.bits, narrow.bits) << k.n << " " << k.mk << " " << seed;
      pivots += static_cast<int>(wide.pivots.size()) / 2;
    }
  }
  EXPECT_GT(pivots, 0);
}

}  // namespace
}  // namespace brevanto
