#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "common/errors.hpp"
#include "search_fixture.hpp"
#include "support/expect_error.hpp"

namespace brevanto {
namespace {

// Integer column times real column, summed over rows 1..N in order.
double column_dot(const std::int32_t* c, const double* v, int N) {
  double sum = 0.0;
  for (int a = 0; a < N; ++a) sum += static_cast<double>(c[a]) * v[a];
  return sum;
}

// Level 1 = the unit triangle; level 2 = `second` with its lifting. The state
// is the one enter_next_support leaves before completing the basis: level 2
// in plain form, its first point b (label 4) holding row N, rows 1..n empty.
void set_up_entry(SearchFixture& f, const std::vector<std::vector<int>>& second,
                  const std::vector<double>& second_lifting) {
  std::vector<double> lifting = {0.0, 0.0, 0.0};
  lifting.insert(lifting.end(), second_lifting.begin(), second_lifting.end());
  make_fixture(f, {{{0, 0}, {1, 0}, {0, 1}}, second}, lifting);
  SearchData& s = f.s;
  const IMat c = s.columns.mat(s.N);
  const DMat W = s.inverse.mat(s.N);
  for (int t = 4; t <= s.T; ++t) {
    c(1, t) = f.points[2 * (t - 1)];
    c(2, t) = f.points[2 * (t - 1) + 1];
    c(3, t) = -1;
    for (int a = 1; a <= 3; ++a) s.columns_real.mat(s.N)(a, t) = c(a, t);
    s.rhs.vec()(t) = -f.lifting[t - 1];
    s.states.vec()(t) = t;
  }
  const int b = 4;
  s.states.vec()(b) = 0;
  for (int rho = 1; rho <= 3; ++rho) {
    for (int a = 1; a <= 3; ++a) W(a, rho) = a == rho ? 1.0 : 0.0;
  }
  W(3, 1) = c(1, b);
  W(3, 2) = c(2, b);
  W(3, 3) = -1.0;
  s.basis.vec()(3) = b;
  s.x.vec()(3) = f.lifting[b - 1];
  s.filled_row_count = 1;
  s.base_row = 3;
  s.movable.vec()(1) = 3;
  s.movable_count = 1;
}

TEST(CompleteBasis, FillsEveryRowAtALowerFacetThroughTheBasePoint) {
  SearchFixture f;
  set_up_entry(f, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}, {0.0, 0.5, 0.7, 2.0});
  SearchData& s = f.s;
  EXPECT_EQ(complete_basis(s, 1), 2);
  EXPECT_EQ(s.filled_row_count, 3);
  EXPECT_EQ(s.level_filled.vec()(2), 3);
  // Row 1 moves backward (two plus marks) and meets (1, 0) first.
  EXPECT_EQ(s.basis.vec()(1), 5);
  EXPECT_EQ(s.basis.vec()(2), 6);
  EXPECT_EQ(s.basis.vec()(3), 4);
  ASSERT_EQ(s.movable_count, 3);
  EXPECT_EQ(s.movable.vec()(2), 1);
  EXPECT_EQ(s.movable.vec()(3), 2);
  EXPECT_EQ(s.states.vec()(5), 0);
  EXPECT_EQ(s.states.vec()(6), 0);
  EXPECT_EQ(s.states.vec()(7), 7);
  EXPECT_LT(inverse_residual(s), 1e-12);
  // Basis points tight, the fourth point above the facet.
  const IMat c = s.columns.mat(3);
  for (int t = 4; t <= 7; ++t) {
    const double value = column_dot(&c(1, t), s.x.data(), 3);
    if (t < 7) {
      EXPECT_NEAR(value, s.rhs.vec()(t), 1e-12) << t;
    } else {
      EXPECT_GT(value, s.rhs.vec()(t));
    }
  }
}

TEST(CompleteBasis, FullBasisIsLeftAlone) {
  SearchFixture f;
  set_up_entry(f, {{0, 0}, {1, 0}, {0, 1}}, {0.0, 0.5, 0.7});
  SearchData& s = f.s;
  s.filled_row_count = 3;  // claims every row filled
  EXPECT_EQ(complete_basis(s, 1), 0);
  EXPECT_EQ(s.level_filled.vec()(2), 3);
  EXPECT_EQ(s.basis.vec()(1), 0);
  EXPECT_EQ(s.movable_count, 1);
}

TEST(CompleteBasis, RowNoPointCanFillStaysEmpty) {
  SearchFixture f;
  // Every point has first coordinate 0: no move along row 1 meets one.
  set_up_entry(f, {{0, 0}, {0, 1}, {0, 2}}, {0.0, 0.5, 3.0});
  SearchData& s = f.s;
  EXPECT_EQ(complete_basis(s, 1), 1);
  EXPECT_EQ(s.basis.vec()(1), 0);
  EXPECT_EQ(s.basis.vec()(2), 5);
  EXPECT_EQ(s.level_filled.vec()(2), 2);
  EXPECT_LT(inverse_residual(s), 1e-12);
}

TEST(CompleteBasis, NoAvailablePointFillsNothing) {
  SearchFixture f;
  set_up_entry(f, {{0, 0}, {1, 0}, {0, 1}}, {0.0, 0.5, 0.7});
  SearchData& s = f.s;
  s.states.vec()(5) = -1;
  s.states.vec()(6) = -1;
  EXPECT_EQ(complete_basis(s, 1), 0);
  EXPECT_EQ(s.level_filled.vec()(2), 1);
  EXPECT_EQ(s.movable_count, 1);
}

TEST(CompleteBasis, TieOfSignCountsMovesForward) {
  SearchFixture f;
  // Row 1: (1, 0) marks +1, (-1, 0) marks -1; forward takes (-1, 0).
  set_up_entry(f, {{0, 0}, {1, 0}, {-1, 0}}, {0.0, 1.0, 1.0});
  EXPECT_GE(complete_basis(f.s, 1), 1);
  EXPECT_EQ(f.s.basis.vec()(1), 6);
}

TEST(CompleteBasis, EqualRatiosEnterTheLowestLabel) {
  SearchFixture f;
  // Both points mark -1 on row 1 with ratio 1.
  set_up_entry(f, {{0, 0}, {-1, 1}, {-1, 0}}, {0.0, 1.0, 1.0});
  EXPECT_GE(complete_basis(f.s, 1), 1);
  EXPECT_EQ(f.s.basis.vec()(1), 5);
}

// A NaN right-hand side makes every ratio of the row NaN: no point enters,
// and the completion stops instead of writing a state for point 0 (one slot
// before the point states).
TEST(CompleteBasis, RatioTestWithoutEnteringPointIsAnInternalError) {
  SearchFixture f;
  set_up_entry(f, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}, {0.0, 0.5, 0.7, 2.0});
  for (int t = 5; t <= 7; ++t) f.s.rhs.vec()(t) = std::nan("");
  EXPECT_ERROR(complete_basis(f.s, 1), kErrorInternal,
               "internal error: basis completion found no entering point");
}

// From the completed vertex (lower facet through points 4, 5, 6), the probe
// of point 7 = (1, 1) at height 2 walks until 7 is tight: its lifted point
// lies above that facet, and along alpha with alpha_1 + alpha_2 <= -2 it is
// the lowest of the four. Every pair that 7 then forms with a point of
// another movable row is untested (-1) and becomes pending under node 1.
TEST(ProbeCandidate, ProbeColumnIsMadeTightAndItsPairsPending) {
  SearchFixture f;
  set_up_entry(f, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}, {0.0, 0.5, 0.7, 2.0});
  SearchData& s = f.s;
  ASSERT_EQ(complete_basis(s, 1), 2);
  const PairTable pending = pair_table(s);
  for (int t = 4; t <= 7; ++t) {
    for (int u = t + 1; u <= 7; ++u) pending(t, u) = -1;
  }
  const std::vector<double> probe = {1.0, 1.0, -1.0};  // c_7 as reals
  probe_candidate(s, 2, CDVec{probe.data()});

  int row_of_7 = 0;
  for (int rho = 1; rho <= 3; ++rho) {
    if (s.basis.vec()(rho) == 7) row_of_7 = rho;
  }
  ASSERT_NE(row_of_7, 0);
  EXPECT_EQ(s.states.vec()(7), 0);
  const IMat c = s.columns.mat(3);
  EXPECT_NEAR(column_dot(&c(1, 7), s.x.data(), 3), s.rhs.vec()(7), 1e-12);
  EXPECT_LT(inverse_residual(s), 1e-12);
  ASSERT_GE(s.node_counter, 1);
  for (int place = 1; place <= s.movable_count; ++place) {
    const int held = s.basis.vec()(s.movable.vec()(place));
    if (held == 7 || held <= 0) continue;
    EXPECT_GE(pending(held < 7 ? held : 7, held < 7 ? 7 : held), 1) << held;
  }
}

}  // namespace
}  // namespace brevanto
