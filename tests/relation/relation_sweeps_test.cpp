// Edge cases of the single-support sweep, the two-support sweep and the
// first-level edge recording.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "common/constants.hpp"
#include "relation/check_invariants.hpp"
#include "relation/mark_related.hpp"
#include "relation/relate_across_supports.hpp"
#include "relation/relate_within_support.hpp"
#include "relation_fixture.hpp"

namespace brevanto_test {
namespace {

using namespace brevanto;

// Entries outside the block a sweep may write start with this value.
constexpr int kSentinel = 7;

// One single-support sweep on a table of m = shift + M + extra labels, every
// entry kSentinel except the support's block (-1 off the diagonal).
struct WithinRun {
  int n;
  int M;
  int shift;
  int m;
  std::unique_ptr<SupportProgram> prog;
  VertexStateStorage state;
  WalkWorkStorage work;
  Table<std::int32_t> relation;
  std::int32_t filled = 0;

  WithinRun(int dim, const LiftedSupport& s, int label_shift, int extra = 2)
      : n(dim),
        M(static_cast<int>(s.points.size())),
        shift(label_shift),
        m(label_shift + static_cast<int>(s.points.size()) + extra),
        prog(make_program(dim, s)),
        state(dim + 2, m),
        work(dim + 2, m),
        relation(static_cast<std::size_t>(m) * m) {
    for (int t = 1; t <= m; ++t) {
      for (int u = 1; u <= m; ++u) {
        const bool block = t > shift && t <= shift + M && u > shift &&
                           u <= shift + M && t != u;
        rel_mat()(t, u) = block ? kUndecided : kSentinel;
      }
    }
    const VertexState st = single();
    for (int j = 1; j <= m; ++j) st.free_flags(j) = 1;
    relate_within_support(n + 1, M, shift, prog->A(), prog->C(), st, rel_mat(),
                          filled, work.view());
  }
  IMat rel_mat() const { return relation.mat(m); }
  // Relation of local points i, j of the support.
  int rel(int i, int j) const { return rel_mat()(i + shift, j + shift); }
  VertexState single() const {
    VertexState s = state.view();
    s.inverse.ld = n + 1;
    return s;
  }
  // Entries outside the block (and the diagonal) still hold kSentinel.
  bool outside_untouched() const {
    for (int t = 1; t <= m; ++t) {
      for (int u = 1; u <= m; ++u) {
        const bool block = t > shift && t <= shift + M && u > shift &&
                           u <= shift + M && t != u;
        if (!block && rel_mat()(t, u) != kSentinel) return false;
      }
    }
    return true;
  }
};

LiftedSupport support(std::vector<IntPoint> points, std::vector<double> w) {
  return LiftedSupport{std::move(points), std::move(w)};
}

std::set<int> basis_points(const VertexState& s, int N) {
  std::set<int> out;
  for (int q = 1; q <= N; ++q) {
    if (s.basis(q) != 0) out.insert(s.basis(q));
  }
  return out;
}

void expect_vertex(const WithinRun& r) {
  const VertexState s = r.single();
  const int N = r.n + 1;
  EXPECT_LE(inverse_residual(N, r.prog->A(), s), kWalkStateResidual);
  EXPECT_LE(tightness_residual(N, r.prog->A(), r.prog->C(), s),
            kWalkStateResidual);
  EXPECT_LE(feasibility_violation(N, r.M, r.prog->A(), r.prog->C(), s.y),
            kWalkStateResidual);
  EXPECT_TRUE(free_flags_match_basis(N, r.M, s));
}

TEST(RelateWithinSupport, ThreePointsInThePlaneAreOneFacet) {
  const WithinRun r(2, support({{0, 0}, {1, 0}, {0, 1}}, {0.3, 0.1, 0.2}), 2);
  EXPECT_EQ(r.filled, 3);
  EXPECT_EQ(r.rel(1, 2), 1);
  EXPECT_EQ(r.rel(1, 3), 1);
  EXPECT_EQ(r.rel(2, 3), 1);
  EXPECT_EQ(basis_points(r.single(), 3), (std::set<int>{1, 2, 3}));
  EXPECT_TRUE(r.outside_untouched());
  expect_vertex(r);
}

// The unit square: the lower diagonal is the one whose lifting sum is smaller.
TEST(RelateWithinSupport, LiftedSquareRelatesOneDiagonal) {
  struct Case {
    std::vector<double> w;
    int diagonal_14;
    int diagonal_23;
  };
  const std::vector<Case> cases = {
      {{0.0, 0.1, 0.2, 0.9}, 0, 1},  // w1 + w4 > w2 + w3
      {{0.0, 0.4, 0.5, 0.1}, 1, 0},  // w1 + w4 < w2 + w3
      {{0.6, 0.1, 0.2, 0.4}, 0, 1},
  };
  for (const Case& k : cases) {
    const WithinRun r(2, support({{0, 0}, {1, 0}, {0, 1}, {1, 1}}, k.w), 0);
    EXPECT_EQ(r.rel(1, 2), 1);
    EXPECT_EQ(r.rel(1, 3), 1);
    EXPECT_EQ(r.rel(2, 4), 1);
    EXPECT_EQ(r.rel(3, 4), 1);
    EXPECT_EQ(r.rel(1, 4), k.diagonal_14);
    EXPECT_EQ(r.rel(2, 3), k.diagonal_23);
    EXPECT_TRUE(r.outside_untouched());
    expect_vertex(r);
  }
}

TEST(RelateWithinSupport, FlatSupportRelatesItsLowerChain) {
  // On the x axis, heights 0.5, 0, 0.3, 0.1: the lower chain is 1-2-4.
  const WithinRun r(
      2, support({{0, 0}, {1, 0}, {2, 0}, {3, 0}}, {0.5, 0.0, 0.3, 0.1}), 1);
  EXPECT_EQ(r.filled, 2);
  const std::vector<std::vector<int>> want = {
      {0, 1, 0, 0}, {1, 0, 0, 1}, {0, 0, 0, 0}, {0, 1, 0, 0}};
  for (int i = 1; i <= 4; ++i) {
    for (int j = 1; j <= 4; ++j) {
      if (i == j) continue;
      EXPECT_EQ(r.rel(i, j), want[i - 1][j - 1]) << i << "," << j;
    }
  }
  EXPECT_TRUE(r.outside_untouched());
  expect_vertex(r);
}

TEST(RelateWithinSupport, SinglePointWritesNothing) {
  const WithinRun r(2, support({{1, 1}}, {0.5}), 3);
  EXPECT_EQ(r.filled, 1);
  EXPECT_TRUE(r.outside_untouched());
  EXPECT_EQ(r.single().basis(3), 1);
}

TEST(RelateWithinSupport, EqualLowestLiftingsStartAtTheFirstPoint) {
  for (const auto& pts :
       {std::vector<IntPoint>{{0}, {1}}, std::vector<IntPoint>{{1}, {0}}}) {
    const WithinRun r(1, support(pts, {0.5, 0.5}), 0);
    EXPECT_EQ(r.single().basis(2), 1);
    EXPECT_EQ(r.single().basis(1), 2);
    EXPECT_EQ(r.rel(1, 2), 1);
  }
}

TEST(PairIsTight, DifferenceOfTheTightToleranceIsTight) {
  struct Case {
    double c_i;
    bool tight;
  };
  const std::vector<Case> cases = {{kTightTolerance, true},
                                   {-kTightTolerance, true},
                                   {1.5 * kTightTolerance, false},
                                   {-1.5 * kTightTolerance, false}};
  const double g = 1.0;
  const double y = 0.0;
  for (const Case& k : cases) {
    EXPECT_EQ(pair_is_tight(1, CDVec{&g}, CDVec{&y}, k.c_i, 0.0), k.tight)
        << k.c_i;
  }
}

// relate_across_supports on k and l after k's own sweep, with the warm start
// copied as the builder does; every other entry holds kSentinel.
TEST(RelateAcrossSupports, TwoTrianglesMatchTheMinkowskiLowerHull) {
  const LiftedSupport k = support({{0, 0}, {1, 0}, {0, 1}}, {0.3, 0.1, 0.2});
  const std::vector<LiftedSupport> ls = {
      support({{0, 0}, {2, 0}, {0, 2}}, {0.7, 0.2, 0.5}),
      support({{0, 0}, {1, 1}, {2, 0}, {1, 3}}, {0.25, 0.6, 0.05, 0.9}),
  };
  for (const LiftedSupport& l : ls) {
    const int n = 2;
    const int mk = 3;
    const int ml = static_cast<int>(l.points.size());
    // Labels 1..3 for k, 4..3+ml for l, one more label after them.
    const WithinRun r(n, k, 0, ml + 1);
    ASSERT_GE(r.m, mk + ml);
    const int m = r.m;
    const int N = n + 2;
    const int M = mk + ml;
    Table<double> a(static_cast<std::size_t>(N) * M);
    Table<double> c(M);
    const DMat A = a.mat(N);
    for (int j = 1; j <= M; ++j) {
      const bool in_k = j <= mk;
      const IntPoint& p = in_k ? k.points[j - 1] : l.points[j - mk - 1];
      for (int d = 1; d <= n; ++d) A(d, j) = p[d - 1];
      A(n + 1, j) = in_k ? -1.0 : 0.0;
      A(n + 2, j) = in_k ? 0.0 : -1.0;
      c.data()[j - 1] = in_k ? -k.lifting[j - 1] : -l.lifting[j - mk - 1];
    }
    VertexStateStorage pair(N, m);
    const VertexState ps = pair.view();
    const VertexState ss = r.single();
    for (int q = 1; q <= n + 1; ++q) {
      ps.y(q) = ss.y(q);
      ps.basis(q) = ss.basis(q);
      for (int col = 1; col <= n + 1; ++col)
        ps.inverse(q, col) = ss.inverse(q, col);
    }
    for (int j = 1; j <= m; ++j)
      ps.free_flags(j) = j <= mk ? ss.free_flags(j) : 1;
    const IMat rel = r.rel_mat();
    // Within-support entries of k are decided; mark the cross block undecided.
    for (int i = 1; i <= mk; ++i) {
      for (int j = mk + 1; j <= M; ++j) set_relation(rel, i, j, kUndecided);
    }
    std::int32_t scratch = r.filled;
    relate_across_supports(N, mk, M, 0, 0, A, c.vec(), ps, rel, scratch,
                           r.work.view());
    PairTable want;
    ASSERT_TRUE(oracle_across(n, k, l, want));
    for (int i = 1; i <= mk; ++i) {
      for (int j = 1; j <= ml; ++j) {
        EXPECT_EQ(rel(i, mk + j), want[i - 1][j - 1]) << i << "," << j;
        EXPECT_EQ(rel(mk + j, i), rel(i, mk + j));
      }
    }
    // The rest of the table: k's block as its sweep left it, all else
    // untouched.
    for (int t = 1; t <= m; ++t) {
      for (int u = 1; u <= m; ++u) {
        const bool cross =
            (t <= mk && u > mk && u <= M) || (u <= mk && t > mk && t <= M);
        const bool k_block = t <= mk && u <= mk && t != u;
        if (k_block) {
          EXPECT_EQ(rel(t, u), 1);
        } else if (!cross) {
          EXPECT_EQ(rel(t, u), kSentinel) << t << "," << u;
        }
      }
    }
  }
}

TEST(RecordFirstLevelEdges, SimplexIsTheOnlyEntry) {
  const LiftedSupport first =
      support({{0, 0}, {1, 0}, {0, 1}}, {0.3, 0.1, 0.2});
  const LiftedSupport second =
      support({{0, 0}, {2, 0}, {0, 2}}, {0.7, 0.2, 0.5});
  const auto b = build_supports(2, {first, second});
  EXPECT_EQ(count_entries(*b), 1);
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) {
      if (i == j) continue;
      EXPECT_EQ(b->edges.number(i, j), 1);
    }
  }
  EXPECT_EQ(basis_points(b->entry(1), 3), (std::set<int>{1, 2, 3}));
  expect_edges_sound(*b, first, true);
}

// Square with the diagonal 2-3 in the lower hull: triangles {1,2,3} and
// {2,3,4}; the start vertex holds the lowest point 1.
TEST(RecordFirstLevelEdges, LiftedSquareHasOneEntryPerTriangle) {
  const LiftedSupport first =
      support({{0, 0}, {1, 0}, {0, 1}, {1, 1}}, {0.0, 0.1, 0.2, 0.9});
  const LiftedSupport second =
      support({{0, 0}, {2, 0}, {0, 2}}, {0.7, 0.2, 0.5});
  const auto b = build_supports(2, {first, second});
  ASSERT_EQ(count_entries(*b), 2);
  const IMat number = b->edges.number;
  // Each side points to the entry of its triangle.
  const int e_low = number(1, 2);
  const int e_high = number(2, 4);
  EXPECT_NE(e_low, e_high);
  EXPECT_EQ(number(1, 3), e_low);
  EXPECT_EQ(number(3, 4), e_high);
  EXPECT_EQ(basis_points(b->entry(e_low), 3), (std::set<int>{1, 2, 3}));
  EXPECT_EQ(basis_points(b->entry(e_high), 3), (std::set<int>{2, 3, 4}));
  // The shared diagonal keeps the entry where it appeared first.
  EXPECT_EQ(number(2, 3), 1);
  EXPECT_EQ(number(3, 2), 1);
  // The other diagonal is unrelated and has no entry.
  EXPECT_EQ(b->rel(1, 4), 0);
  EXPECT_EQ(number(1, 4), 0);
  EXPECT_EQ(number(4, 1), 0);
  expect_edges_sound(*b, first, true);
}

}  // namespace
}  // namespace brevanto_test
