// The certification of the gathered ratio test and its exact re-decision,
// on small states whose floating inverse was disturbed so that the
// floating ratio test is wrong.
#include "simplex/certify_gathered.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "exact/exact_basis.hpp"
#include "simplex/basis_error.hpp"
#include "simplex/constraint_columns.hpp"
#include "simplex/exact_state.hpp"

namespace brevanto {
namespace {

// Two rows held by a_1 = (1, 0) and a_2 = (0, 1) at y = 0 (c_1 = c_2 = 0),
// W = I with column 1 replaced by `w1`, and the free points given; the move
// is along +W(:, 1).
struct GatheredCase {
  std::vector<double> a;  // 2 x M
  std::vector<double> c;
  std::vector<double> y = {0.0, 0.0};
  std::vector<double> w;
  std::vector<std::int32_t> flags;
  std::vector<std::int32_t> basis = {1, 2};
  std::vector<std::int32_t> available, blockers;
  std::vector<double> deltas, slacks;

  GatheredCase(const std::vector<std::vector<double>>& points,
               const std::vector<double>& rhs, double w11, double w21) {
    a = {1.0, 0.0, 0.0, 1.0};
    c = {0.0, 0.0};
    flags = {0, 0};
    for (std::size_t k = 0; k < points.size(); ++k) {
      a.push_back(points[k][0]);
      a.push_back(points[k][1]);
      c.push_back(rhs[k]);
      flags.push_back(1);
    }
    w = {w11, w21, 0.0, 1.0};
    const std::size_t M = c.size();
    available.assign(M, 0);
    blockers.assign(M, 0);
    deltas.assign(M, 0.0);
    slacks.assign(M, 0.0);
  }
  RealColumns columns() const { return RealColumns{CDMat{a.data(), 2}}; }
  VertexState state() {
    return VertexState{DVec{y.data()}, IVec{flags.data()}, DMat{w.data(), 2},
                       IVec{basis.data()}};
  }
  GatherWork work() {
    return GatherWork{available.data(), deltas.data(), blockers.data(),
                      slacks.data()};
  }
};

struct Decision {
  int floating;
  bool certain;
  int exact;
  double step;
};

Decision decide(GatheredCase& g) {
  const int M = static_cast<int>(g.c.size());
  const RealColumns A = g.columns();
  const VertexState state = g.state();
  const GatherWork work = g.work();
  double step = 0.0;
  GatherOutcome outcome;
  Decision out{};
  out.floating = choose_entering_gathered(2, M, A, CDVec{g.c.data()}, state, 1,
                                          kWalkThreshold, step, work, &outcome);
  double scratch[4];
  const BasisError error = basis_error(2, A, CDVec{g.c.data()}, state, scratch);
  EXPECT_TRUE(error.valid);
  out.certain = gathered_is_certain(2, state, 1, kWalkThreshold, work, outcome,
                                    error, 1.0, 2.0);
  BasisSystem system;
  basis_system_of(2, A, CDVec{g.c.data()}, state, system);
  ExactBasis exact;
  EXPECT_TRUE(exact.solve(system));
  out.exact = exact_entering_gathered(2, A, CDVec{g.c.data()}, state, 1,
                                      kWalkThreshold, work, outcome, error, 1.0,
                                      2.0, exact, out.floating, step);
  out.step = step;
  return out;
}

// Point 4's product with the exact direction e_1 is 0 (it does not block);
// the disturbed column (1, 2e-6) makes it -2e-6 with the least ratio 0.5,
// so the floating test takes it. The exact test takes point 3 at ratio 1.
TEST(CertifyGathered, ExactZeroProductComputedAsBlockingDoesNotEnter) {
  GatheredCase g({{-1.0, 0.0}, {0.0, -1.0}}, {-1.0, -1e-6}, 1.0, 2e-6);
  const Decision d = decide(g);
  EXPECT_EQ(d.floating, 4);
  EXPECT_FALSE(d.certain);
  EXPECT_EQ(d.exact, 3);
  EXPECT_EQ(d.step, 1.0);
}

// Points 3 and 4 have the same exact ratio 1 (the first in label order
// wins); the disturbed column (1, -1e-9) gives point 4 the smaller
// floating ratio.
TEST(CertifyGathered, ExactTieGoesToTheLowerLabel) {
  GatheredCase g({{-1.0, 0.0}, {-2.0, 1.0}}, {-1.0, -2.0}, 1.0, -1e-9);
  const Decision d = decide(g);
  EXPECT_EQ(d.floating, 4);
  EXPECT_FALSE(d.certain);
  EXPECT_EQ(d.exact, 3);
  EXPECT_EQ(d.step, 1.0);
}

// Undisturbed and well apart: certain, and the exact test agrees.
TEST(CertifyGathered, WellSeparatedRatiosAreCertain) {
  GatheredCase g({{-1.0, 0.0}, {-1.0, 1.0}, {1.0, 0.0}}, {-1.0, -3.0, -1.0},
                 1.0, 0.0);
  const Decision d = decide(g);
  EXPECT_EQ(d.floating, 3);
  EXPECT_TRUE(d.certain);
  EXPECT_EQ(d.exact, 3);
  EXPECT_EQ(d.step, 1.0);
}

}  // namespace
}  // namespace brevanto
