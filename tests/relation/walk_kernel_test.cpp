// The vertex walk kernel: completion, pivots and walks on hand-made and
// random programs.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "common/constants.hpp"
#include "common/errors.hpp"
#include "relation/check_invariants.hpp"
#include "relation/relate_within_support.hpp"
#include "relation_fixture.hpp"
#include "simplex/complete_start_basis.hpp"
#include "simplex/start_vertex.hpp"
#include "simplex/walk_to_optimum.hpp"
#include "support/expect_error.hpp"

namespace brevanto_test {
namespace {

using namespace brevanto;

// A program given by its constraint columns, with one walk state and work.
struct Program {
  int N;
  int M;
  std::vector<double> a;  // N x M, column-major
  std::vector<double> c;
  VertexStateStorage store;
  WalkWorkStorage work_store;

  Program(int rows, const std::vector<std::vector<double>>& columns,
          const std::vector<double>& rhs)
      : N(rows),
        M(static_cast<int>(columns.size())),
        c(rhs),
        store(rows, static_cast<int>(columns.size())),
        work_store(rows, static_cast<int>(columns.size())) {
    for (const auto& col : columns) a.insert(a.end(), col.begin(), col.end());
    for (int j = 1; j <= M; ++j) state().free_flags(j) = 1;
  }
  CDMat A() const { return CDMat{a.data(), N}; }
  CDVec C() const { return CDVec{c.data()}; }
  VertexState state() const { return store.view(); }
  WalkWork work() const { return work_store.view(); }
};

// Single-support program of points (as reals) with liftings w.
Program support_program(const std::vector<std::vector<double>>& points,
                        const std::vector<double>& w) {
  std::vector<std::vector<double>> cols;
  std::vector<double> rhs;
  for (std::size_t j = 0; j < points.size(); ++j) {
    std::vector<double> col = points[j];
    col.push_back(-1.0);
    cols.push_back(col);
    rhs.push_back(-w[j]);
  }
  return Program(static_cast<int>(points[0].size()) + 1, cols, rhs);
}

Program random_program(int n, int count, unsigned seed) {
  std::mt19937 rng(seed);
  const LiftedSupport s = random_support(n, count, 3, rng);
  std::vector<std::vector<double>> pts;
  for (const IntPoint& p : s.points) pts.emplace_back(p.begin(), p.end());
  return support_program(pts, s.lifting);
}

void expect_vertex(const Program& p) {
  const VertexState s = p.state();
  EXPECT_LE(inverse_residual(p.N, p.A(), s), kWalkStateResidual);
  EXPECT_LE(tightness_residual(p.N, p.A(), p.C(), s), kWalkStateResidual);
  EXPECT_LE(feasibility_violation(p.N, p.M, p.A(), p.C(), s.y),
            kWalkStateResidual);
  EXPECT_TRUE(free_flags_match_basis(p.N, p.M, s));
}

int start_and_complete(const Program& p, StartProducts products) {
  std::int32_t filled = 0;
  set_start_vertex(p.N, p.M, p.A(), p.C(), p.state(), filled);
  complete_start_basis(p.N, p.M, p.A(), p.C(), p.state(), filled, products,
                       p.work());
  return filled;
}

const auto kNoStep = [](int, int) {};

TEST(CompleteStartBasis, FillsEveryRowInGeneralPosition) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    const Program p = random_program(3, 7, seed);
    EXPECT_EQ(start_and_complete(p, StartProducts::kTriangular), 4);
    for (int r = 1; r <= p.N; ++r) EXPECT_NE(p.state().basis(r), 0);
    expect_vertex(p);
  }
}

TEST(CompleteStartBasis, TriangularProductsGiveTheFullResult) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    const Program tri = random_program(3, 7, seed);
    const Program full = random_program(3, 7, seed);
    start_and_complete(tri, StartProducts::kTriangular);
    start_and_complete(full, StartProducts::kFull);
    for (int r = 1; r <= tri.N; ++r) {
      EXPECT_EQ(tri.state().basis(r), full.state().basis(r));
      EXPECT_EQ(tri.state().y(r), full.state().y(r));
      for (int l = 1; l <= tri.N; ++l) {
        EXPECT_EQ(tri.state().inverse(r, l), full.state().inverse(r, l));
      }
    }
  }
}

TEST(CompleteStartBasis, FlatPointsLeaveARowEmpty) {
  // On the line y = 0 of the plane: row 2 (the y slope) cannot be filled.
  const Program p =
      support_program({{0, 0}, {1, 0}, {2, 0}, {3, 0}}, {0.5, 0.0, 0.3, 0.1});
  EXPECT_EQ(start_and_complete(p, StartProducts::kTriangular), 2);
  EXPECT_EQ(p.state().basis(2), 0);
  EXPECT_NE(p.state().basis(1), 0);
  expect_vertex(p);  // includes: empty row of W is e_2, y(2) = 0
}

TEST(CompleteStartBasis, RefusesTriangularProductsOnAWarmStart) {
  const Program p = support_program({{0}, {1}}, {0.0, 1.0});
  p.state().basis(1) = 1;
  std::int32_t filled = 0;
  EXPECT_ERROR_PREFIX(
      complete_start_basis(p.N, p.M, p.A(), p.C(), p.state(), filled,
                           StartProducts::kTriangular, p.work()),
      kErrorInternal, "internal error: ");
}

// On the line, from the lowest point p = 0 the forward move (towards
// negative slopes) is blocked by the points left of 0 with ratio
// (w_j - w0) / (0 - p_j); equal ratios go to the first point in index order.
TEST(CompleteStartBasis, EqualRatiosTakeTheFirstPoint) {
  struct Case {
    std::vector<std::vector<double>> points;
    std::vector<double> w;
    int entering;
  };
  const std::vector<Case> cases = {
      {{{-2}, {-1}, {0}, {1}, {2}}, {2, 1, 0, 5, 6}, 1},
      {{{-1}, {-2}, {0}, {1}, {2}}, {1, 2, 0, 5, 6}, 1},
      {{{1}, {-1}, {-2}, {0}, {2}}, {5, 1, 2, 0, 6}, 2},
  };
  for (const Case& k : cases) {
    const Program p = support_program(k.points, k.w);
    EXPECT_EQ(start_and_complete(p, StartProducts::kTriangular), 2);
    EXPECT_EQ(p.state().basis(1), k.entering);
  }
}

// A slope of exactly +-kSignTolerance takes no part; a larger one does.
TEST(CompleteStartBasis, SlopeAtTheSignToleranceGivesNoMark) {
  struct Case {
    double coordinate;
    int filled;
  };
  const std::vector<Case> cases = {
      {kSignTolerance, 1},
      {-kSignTolerance, 1},
      {2 * kSignTolerance, 2},
      {-2 * kSignTolerance, 2},
  };
  for (const Case& k : cases) {
    const Program p = support_program({{0}, {k.coordinate}}, {0.0, 1.0});
    EXPECT_EQ(start_and_complete(p, StartProducts::kTriangular), k.filled)
        << k.coordinate;
  }
}

// y >= 0 componentwise by points 1 and 2 (both in the basis, W = I),
// point 3: y1 <= 5, point 4 the same constraint as 3.
Program box_program() {
  Program p(2, {{1, 0}, {0, 1}, {-1, 0}, {-1, 0}}, {0, 0, -5, -5});
  const VertexState s = p.state();
  s.basis(1) = 1;
  s.basis(2) = 2;
  s.free_flags(1) = 0;
  s.free_flags(2) = 0;
  s.inverse(1, 1) = 1.0;
  s.inverse(2, 2) = 1.0;
  return p;
}

TEST(WalkToOptimum, ReducedCostAtTheSignToleranceDoesNotPivot) {
  struct Case {
    double slope;
    int pivots;
  };
  const std::vector<Case> cases = {{-kSignTolerance, 0},
                                   {-2 * kSignTolerance, 1}};
  for (const Case& k : cases) {
    const Program p = box_program();
    const std::vector<double> g = {k.slope, 1.0};
    int pivots = 0;
    walk_to_optimum(
        p.N, p.M, p.A(), p.C(), p.state(), CDVec{g.data()}, kNoOwnPoint,
        kWalkThreshold, [&](int, int) { ++pivots; }, walk_pivot_cap(p.N, p.M),
        p.work());
    EXPECT_EQ(pivots, k.pivots) << k.slope;
  }
}

TEST(WalkToOptimum, EqualRatiosTakeTheFirstPointAndTheOwnPointWinsTies) {
  struct Case {
    int own_point;
    int entering;
  };
  // Objective a_3 = a_4 = (-1, 0): points 3 and 4 both block at y1 = 5.
  const std::vector<Case> cases = {{kNoOwnPoint, 3}, {4, 4}, {3, 3}};
  for (const Case& k : cases) {
    const Program p = box_program();
    const std::vector<double> g = {-1.0, 0.0};
    int entered = 0;
    walk_to_optimum(
        p.N, p.M, p.A(), p.C(), p.state(), CDVec{g.data()}, k.own_point,
        kWalkThreshold,
        [&](int e, int i) {
          entered = e;
          EXPECT_EQ(i, 1);
        },
        walk_pivot_cap(p.N, p.M), p.work());
    EXPECT_EQ(entered, k.entering);
    EXPECT_EQ(p.state().y(1), 5.0);
    EXPECT_EQ(p.state().free_flags(1), 1);  // the leaving point is free again
    expect_vertex(p);
  }
}

TEST(WalkToOptimum, NoEnteringPointEndsTheWalkWithoutAPivot) {
  // Minimising -y1 + y2 with only y1 <= 5 dropped: no point blocks.
  Program p(2, {{1, 0}, {0, 1}, {1, 1}}, {0, 0, -5});
  const VertexState s = p.state();
  s.basis(1) = 1;
  s.basis(2) = 2;
  s.free_flags(1) = 0;
  s.free_flags(2) = 0;
  s.inverse(1, 1) = 1.0;
  s.inverse(2, 2) = 1.0;
  const std::vector<double> g = {-1.0, 1.0};
  int pivots = 0;
  walk_to_optimum(
      p.N, p.M, p.A(), p.C(), s, CDVec{g.data()}, kNoOwnPoint, kWalkThreshold,
      [&](int, int) { ++pivots; }, walk_pivot_cap(p.N, p.M), p.work());
  EXPECT_EQ(pivots, 0);
  EXPECT_EQ(s.basis(1), 1);
  EXPECT_EQ(s.y(1), 0.0);
}

// Point walks from the completed start vertex of random supports, with every
// invariant checked after every pivot; each walk ends with its point in the
// basis (reduced costs of a unit vector) or strictly above the vertex.
TEST(WalkToOptimum, KeepsTheInverseAndFeasibilityAfterEveryPivot) {
  int total_pivots = 0;
  int entered = 0;
  for (int n = 2; n <= 3; ++n) {
    for (unsigned seed = 1; seed <= 15; ++seed) {
      const Program p = random_program(n, 8, 100 * n + seed);
      start_and_complete(p, StartProducts::kTriangular);
      for (int j = 1; j <= p.M; ++j) {
        if (p.state().free_flags(j) != 1) continue;
        walk_to_optimum(
            p.N, p.M, p.A(), p.C(), p.state(), p.A().col(j), j,
            kPointWalkThreshold,
            [&](int e, int i) {
              ++total_pivots;
              EXPECT_EQ(p.state().basis(i), e);
              expect_vertex(p);
            },
            walk_pivot_cap(p.N, p.M), p.work());
        if (p.state().free_flags(j) == 1) {
          // Only a point lifted above the lower hull stays out.
          EXPECT_GT(sum_products(1, p.N, p.A().col(j), p.state().y) - p.C()(j),
                    kTightTolerance)
              << "point " << j;
          continue;
        }
        ++entered;
        for (int i = 1; i <= p.N; ++i) {
          const double r =
              sum_products(1, p.N, p.state().inverse.col(i), p.A().col(j));
          EXPECT_NEAR(r, p.state().basis(i) == j ? 1.0 : 0.0,
                      kWalkStateResidual);
        }
      }
    }
  }
  EXPECT_GT(total_pivots, 0);
  EXPECT_GT(entered, 0);
}

TEST(WalkToOptimum, PivotCapIsAnInternalError) {
  const Program p = random_program(2, 8, 5);
  start_and_complete(p, StartProducts::kTriangular);
  int j = 1;
  while (p.state().free_flags(j) != 1) ++j;
  EXPECT_ERROR(walk_to_optimum(p.N, p.M, p.A(), p.C(), p.state(), p.A().col(j),
                               j, kPointWalkThreshold, kNoStep,
                               /*pivot_cap=*/0, p.work()),
               kErrorInternal,
               "internal error: vertex walk reached its pivot cap of 0 pivots "
               "(N = 3, M = 8)");
}

}  // namespace
}  // namespace brevanto_test
