// The certified decisions of the kernel on hand-made states whose floating
// inverse is disturbed so that the floating comparison is wrong or not
// certain: the certified decision is the one at the exact inverse and vertex
// of the basis list, the plain floating one (no certificate) is not.
#include "simplex/certified_decisions.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "common/constants.hpp"
#include "simplex/complete_start_basis.hpp"
#include "simplex/constraint_columns.hpp"
#include "simplex/walk_to_optimum.hpp"

namespace brevanto {
namespace {

// A vertex state given entry by entry: N rows, M points with columns a
// (N x M, column-major), right-hand sides c, W column-major.
struct Hand {
  int N;
  int M;
  std::vector<double> a, c, y, W;
  std::vector<std::int32_t> free_flags, basis;
  WalkWorkStorage work_store;

  Hand(int rows, std::vector<double> columns, std::vector<double> rhs,
       std::vector<double> point, std::vector<double> inverse,
       std::vector<std::int32_t> flags, std::vector<std::int32_t> rows_held)
      : N(rows),
        M(static_cast<int>(rhs.size())),
        a(std::move(columns)),
        c(std::move(rhs)),
        y(std::move(point)),
        W(std::move(inverse)),
        free_flags(std::move(flags)),
        basis(std::move(rows_held)),
        work_store(rows, static_cast<int>(c.size())) {}
  CDMat A() const { return CDMat{a.data(), N}; }
  CDVec C() const { return CDVec{c.data()}; }
  VertexState state() {
    return VertexState{DVec{y.data()}, IVec{free_flags.data()},
                       DMat{W.data(), N}, IVec{basis.data()}};
  }
  // The kernel work with A by rows; certified or plain floating.
  WalkWork work(bool certified) {
    WalkWork w = work_store.view();
    copy_point_rows(N, M, A(), w);
    if (!certified) w.certificate = nullptr;
    return w;
  }
};

// Basis list (1, 2) with a_1 = e_1, a_2 = e_2, so W* = I and y* = (c_1,
// c_2) = 0; the floating W is I with W(1, 1) = w11 (F(1, 1) = w11 - 1). The
// reduced cost of row 1 is g(1) W(1, 1): floating on one side of
// -kSignTolerance, exactly g(1) on the other.
struct PricingCase {
  const char* name;
  double g1;
  double w11;
  int floating_row;   // find_release_row without a certificate
  int certified_row;  // with one: the row of the exact costs
};

TEST(CertifiedDecisions, PricingTakesTheExactCostWhereTheFloatingOneIsNear) {
  const std::vector<PricingCase> cases = {
      // Exact -0.9999e-6 (not negative), floating -1.00000001e-6.
      {"floating negative, exactly not", -0.9999e-6, 1.00010002, 1, 0},
      // Exact -1.0000001e-6 (negative), floating about -0.99991e-6.
      {"floating not negative, exactly", -1.0000001e-6, 1.0 - 1.0002e-4, 0, 1},
      // Far from the tolerance: the floating cost decides.
      {"clearly negative", -0.5, 1.0001, 1, 1},
  };
  for (const PricingCase& k : cases) {
    Hand h(2, {1.0, 0.0, 0.0, 1.0}, {0.0, 0.0}, {0.0, 0.0},
           {k.w11, 0.0, 0.0, 1.0}, {0, 0}, {1, 2});
    const std::vector<double> g = {k.g1, 5.0};
    for (const bool certified : {false, true}) {
      double cost = 0.0;
      const int row =
          find_release_row(h.N, h.A(), h.C(), h.state(), CDVec{g.data()}, 5.0,
                           cost, h.work(certified));
      EXPECT_EQ(row, certified ? k.certified_row : k.floating_row)
          << k.name << (certified ? " (certified)" : " (floating)");
    }
  }
}

// Ratio test along +W(:, 1) of free points 3 and 4 at the basis (1, 2) of
// e_1, e_2 (W* = I, y* = 0); the floating column W(:, 1) carries w21 in
// row 2.
struct RatioCase {
  const char* name;
  std::vector<double> a3, a4;  // columns of points 3 and 4
  double c3, c4;
  double w21;
  int floating_point;
  int certified_point;
  double certified_step;
};

TEST(CertifiedDecisions, RatioTestOfAWalkIsDecidedOnTheExactBasis) {
  const std::vector<RatioCase> cases = {
      // Point 3's product is exactly 0 but -2e-6 in floating point: it
      // blocks (and wins) only in floating point; exactly point 4 enters
      // at step 1.
      {"blocking product exactly 0",
       {0.0, 1.0},
       {-1.0, 0.0},
       -1e-7,
       -1.0,
       -2e-6,
       3,
       4,
       1.0},
      // Exact ratios 1 (point 3) and 1 + 1e-9 (point 4); the disturbed
      // product of point 4 puts its floating ratio below 1.
      {"ratio order",
       {-1.0, 0.0},
       {-1.0, -1.0},
       -1.0,
       -1.0 - 1e-9,
       2e-9,
       4,
       3,
       1.0},
      // Equal exact ratios: the first point wins; floating point 4 is below.
      {"equal ratios", {-1.0, 0.0}, {-1.0, -1.0}, -1.0, -1.0, 2e-9, 4, 3, 1.0},
  };
  for (const RatioCase& k : cases) {
    std::vector<double> a = {1.0, 0.0, 0.0, 1.0};
    a.insert(a.end(), k.a3.begin(), k.a3.end());
    a.insert(a.end(), k.a4.begin(), k.a4.end());
    Hand h(2, a, {0.0, 0.0, k.c3, k.c4}, {0.0, 0.0}, {1.0, k.w21, 0.0, 1.0},
           {0, 0, 1, 1}, {1, 2});
    for (const bool certified : {false, true}) {
      const WalkWork work = h.work(certified);
      double step = 0.0;
      const int e = choose_entering_point(
          h.N, h.M, h.A(), work.point_rows, work.row_kinds, h.C(), h.state(), 1,
          -1.0, kNoOwnPoint, kWalkThreshold, step, work);
      EXPECT_EQ(e, certified ? k.certified_point : k.floating_point)
          << k.name << (certified ? " (certified)" : " (floating)");
      if (certified) {
        EXPECT_EQ(step, k.certified_step) << k.name;
      }
    }
  }
}

// The own point of a point walk wins a tie of exact ratios even where a
// later point's floating ratio is below its own.
TEST(CertifiedDecisions, OwnPointWinsAnExactTie) {
  Hand h(2, {1.0, 0.0, 0.0, 1.0, -1.0, 0.0, -1.0, -1.0}, {0.0, 0.0, -1.0, -1.0},
         {0.0, 0.0}, {1.0, 2e-9, 0.0, 1.0}, {0, 0, 1, 1}, {1, 2});
  for (const bool certified : {false, true}) {
    const WalkWork work = h.work(certified);
    double step = 0.0;
    // Own point 3: its reduced cost along W(:, 1) is its product, -1.
    const int e = choose_entering_point(
        h.N, h.M, h.A(), work.point_rows, work.row_kinds, h.C(), h.state(), 1,
        -1.0, 3, kPointWalkThreshold, step, work);
    EXPECT_EQ(e, certified ? 3 : 4) << (certified ? "certified" : "floating");
  }
}

// Completion of the empty row 1 (row 2 held by point 1, a_1 = e_2, so
// W* = I and y* = 0), the floating W(:, 1) carrying w21 in row 2.
TEST(CertifiedDecisions, CompletionSignMarkOfASlopeThatIsExactlyZero) {
  // Point 2 = (0, 3): slope exactly 0 (no mark, the row stays empty), 6e-6
  // in floating point (a plus mark: the floating completion pivots on it).
  for (const bool certified : {false, true}) {
    Hand h(2, {0.0, 1.0, 0.0, 3.0}, {0.0, -1.0}, {0.0, 0.0},
           {1.0, 2e-6, 0.0, 1.0}, {0, 1}, {0, 1});
    const bool filled =
        complete_row(h.N, 1, h.M, RealColumns{h.A()}, h.C(), h.state(), 1,
                     StartProducts::kFull, h.work(certified));
    EXPECT_EQ(filled, !certified) << (certified ? "certified" : "floating");
    EXPECT_EQ(h.basis[0], certified ? 0 : 2);
  }
}

TEST(CertifiedDecisions, CompletionRatioOnIntegerColumns) {
  // Points 2 = (-1, 0) and 3 = (-1, 1), both blocking the forward move;
  // exact ratios 1 and 1 - 1e-9, floating ratio of 3 above 1. The search's
  // constraint source: int32 columns with real copies, state = own label.
  const std::vector<std::int32_t> ints = {0, 1, -1, 0, -1, 1};
  const std::vector<double> reals = {0.0, 1.0, -1.0, 0.0, -1.0, 1.0};
  for (const bool certified : {false, true}) {
    Hand h(2, reals, {0.0, -1.0, -1.0 + 1e-9}, {0.0, 0.0},
           {1.0, 2e-9, 0.0, 1.0}, {0, 2, 3}, {0, 1});
    const IntColumns columns{CIMat{ints.data(), 2}, CDMat{reals.data(), 2}};
    ASSERT_TRUE(complete_row(h.N, 1, h.M, columns, h.C(), h.state(), 1,
                             StartProducts::kFull, h.work(certified)));
    EXPECT_EQ(h.basis[0], certified ? 3 : 2)
        << (certified ? "certified" : "floating");
    // The exact ratio 1 - 1e-9 rounded to a double.
    if (certified) {
      EXPECT_EQ(h.y[0], 1.0 - 1e-9);
    }
  }
}

// A W that has drifted beyond the bound (||F|| >= 1/2) is refreshed from
// the exact basis, and the bound is then valid.
TEST(CertifiedDecisions, DriftedInverseIsRefreshedFromTheExactBasis) {
  Hand h(2, {2.0, 1.0, 0.0, 1.0}, {-3.0, 0.5}, {0.0, 0.0}, {3.0, 0.0, 0.0, 3.0},
         {0, 0}, {1, 2});
  BasisCertificate& cert = *h.work_store.certificate;
  const BasisError& bound =
      certified_bound(cert, h.N, RealColumns{h.A()}, h.C(), h.state());
  ASSERT_TRUE(bound.valid);
  // B = [(2, 1), (0, 1)]: B^-T = [[1/2, -1/2], [0, 1]] column by column,
  // y* = B^-T (-3, 0.5) = (-1.75, 0.5).
  EXPECT_EQ(h.W, (std::vector<double>{0.5, 0.0, -0.5, 1.0}));
  EXPECT_EQ(h.y, (std::vector<double>{-1.75, 0.5}));
}

}  // namespace
}  // namespace brevanto
