#include <gtest/gtest.h>

#include <vector>

#include "search_fixture.hpp"

namespace brevanto {
namespace {

// Sets x = 0 (so a lifted value is the lifting value), W = I, the candidate
// mask to all 1, and the open directions: row 3 is the base row; the rows in
// `movable_after_base` follow it in the movable list, `empty_rows` are empty.
void set_directions(SearchData& s, const std::vector<int>& movable_after_base,
                    const std::vector<int>& empty_rows) {
  const DMat W = s.inverse.mat(s.N);
  for (int a = 1; a <= s.N; ++a) {
    s.x.vec()(a) = 0.0;
    for (int b = 1; b <= s.N; ++b) W(a, b) = a == b ? 1.0 : 0.0;
  }
  for (int q = 1; q <= s.T; ++q) s.mask.vec()(q) = 1;
  s.base_row = s.N;
  s.movable.vec()(1) = s.N;
  s.movable_count = 1;
  for (int row : movable_after_base) s.movable.vec()(++s.movable_count) = row;
  s.empty_count = 0;
  for (int row : empty_rows) s.empty.vec()(++s.empty_count) = row;
}

struct PruneCase {
  const char* name;
  bool row_one_movable;  // row 1 open forward only (else open both ways)
  int third_x;           // first coordinate of the third point of support 2
  std::vector<int> expected_mask;  // labels 4, 5, 6
};

// Support 2 = (0, 0), (0, 5), (third_x, 0) with lifted values 1, 1, 0: the
// exchange sort ranks them 3, 2, 1, so of the tied pair the second point
// survives and the first is pruned by it; the third point (best) prunes the
// others only where row 1 cannot separate them.
TEST(SelectNextSupport, RanksAndPrunesOnTheOpenDirections) {
  const PruneCase cases[] = {
      {"empty row, third point right", false, 1, {0, 1, 1}},
      {"empty row, third point left", false, -1, {0, 1, 1}},
      {"movable row, third point right", true, 1, {0, 1, 1}},
      {"movable row, third point left", true, -1, {0, 0, 1}},
  };
  for (const PruneCase& pc : cases) {
    SCOPED_TRACE(pc.name);
    SearchFixture f;
    make_fixture(f,
                 {{{0, 0}, {1, 0}, {0, 1}}, {{0, 0}, {0, 5}, {pc.third_x, 0}}},
                 {0.0, 0.0, 0.0, 1.0, 1.0, 0.0});
    SearchData& s = f.s;
    if (pc.row_one_movable) {
      set_directions(s, {1}, {});
    } else {
      set_directions(s, {}, {1});
    }
    EXPECT_EQ(select_next_support(s, 1), 6);
    EXPECT_EQ(s.x.vec()(3), 0.0);
    for (int q = 4; q <= 6; ++q) {
      EXPECT_EQ(s.mask.vec()(q), pc.expected_mask[q - 4]) << q;
      EXPECT_EQ(s.level_masks.mat(s.T)(q, 1), pc.expected_mask[q - 4]) << q;
    }
  }
}

TEST(SelectNextSupport, WithoutOpenDirectionsOnlyTheBestSurvives) {
  SearchFixture f;
  make_fixture(f, {{{0, 0}, {1, 0}, {0, 1}}, {{0, 0}, {3, 0}, {0, 3}, {1, 1}}},
               {0.0, 0.0, 0.0, 0.9, 0.4, 0.6, 0.7});
  SearchData& s = f.s;
  set_directions(s, {}, {});
  s.x.vec()(1) = 0.1;  // values 0.9, 0.7, 0.6, 0.8
  EXPECT_EQ(select_next_support(s, 1), 6);
  EXPECT_DOUBLE_EQ(s.x.vec()(3), 0.6);
  EXPECT_EQ(s.select_work.candidate_counts.vec()(2), 1);
  EXPECT_EQ(s.mask.vec()(6), 1);
}

class SupportChoice : public ::testing::Test {
 protected:
  void SetUp() override {
    // Support 2 has four points, support 3 three; every row is open.
    make_fixture(f_,
                 {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                  {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                  {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}},
                 {0, 0, 0, 0, 0.5, 0.4, 0.3, 0.2, 0.7, 0.1, 0.8});
    set_directions(f_.s, {}, {1, 2, 3});
  }
  SearchFixture f_;
};

TEST_F(SupportChoice, FewestCandidatesMovesToTheNextLevel) {
  SearchData& s = f_.s;
  // Best of support 3 is its second point; as a search label of level 2
  // (first label 5) that is 6.
  EXPECT_EQ(select_next_support(s, 1), 6);
  EXPECT_DOUBLE_EQ(s.x.vec()(4), 0.1);
  const int order[] = {1, 3, 2};
  const int counts[] = {4, 3, 4};
  const int first[] = {1, 5, 8};
  const int last[] = {4, 7, 11};
  for (int L = 1; L <= 3; ++L) {
    EXPECT_EQ(s.level_order.vec()(L), order[L - 1]) << L;
    EXPECT_EQ(s.level_counts.vec()(L), counts[L - 1]) << L;
    EXPECT_EQ(s.level_first.vec()(L), first[L - 1]) << L;
    EXPECT_EQ(s.level_last.vec()(L), last[L - 1]) << L;
  }
  EXPECT_EQ(level_offset(s, 2), 4);
  EXPECT_EQ(level_offset(s, 3), -3);
}

TEST_F(SupportChoice, EqualCountsKeepTheLowerLevel) {
  SearchData& s = f_.s;
  s.mask.vec()(6) = 0;  // support 2 down to three candidates
  // Best of support 2 is its fourth point (value 0.2): label 8.
  EXPECT_EQ(select_next_support(s, 1), 8);
  EXPECT_DOUBLE_EQ(s.x.vec()(4), 0.2);
  for (int L = 1; L <= 3; ++L) EXPECT_EQ(s.level_order.vec()(L), L);
  EXPECT_EQ(s.level_first.vec()(3), 9);
  EXPECT_EQ(s.level_last.vec()(3), 11);
}

}  // namespace
}  // namespace brevanto
