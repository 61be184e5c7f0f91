/*
 * Round-trip checks of save_node and restore_node. Each test fills the working tables from a seed,
 * saves them under a level and a slot number, overwrites them with another seed and restores. The
 * overwrite is essential: without it, a restore that did nothing would still match.
 */
#include <gtest/gtest.h>

#include "search_fixture.hpp"

namespace brevanto {
namespace {

// Writes a state into the working tables that depends on `seed` everywhere.
void fill_state(SearchData& s, int seed) {
  for (int a = 1; a <= s.N; ++a) {
    s.x.vec()(a) = seed * 100.0 + a;
    s.basis.vec()(a) = seed + a;
    for (int b = 1; b <= s.N; ++b)
      s.inverse.mat(s.N)(a, b) = seed * 1000.0 + a * 10 + b;
  }
  for (int t = 1; t <= s.T; ++t) s.states.vec()(t) = seed * 10 + t;
}

// `last` is the last label whose state must match; later states are not looked at. The values are
// small whole numbers, which doubles hold exactly, so plain equality works.
void expect_state(const SearchData& s, int seed, int last) {
  for (int a = 1; a <= s.N; ++a) {
    EXPECT_EQ(s.x.vec()(a), seed * 100.0 + a);
    EXPECT_EQ(s.basis.vec()(a), seed + a);
    for (int b = 1; b <= s.N; ++b) {
      EXPECT_EQ(s.inverse.mat(s.N)(a, b), seed * 1000.0 + a * 10 + b);
    }
  }
  for (int t = 1; t <= last; ++t)
    EXPECT_EQ(s.states.vec()(t), seed * 10 + t) << t;
}

class NodeStore : public ::testing::Test {
 protected:
  void SetUp() override {
    // Three supports of three points: levels 1..3 own labels 1-3, 4-6, 7-9.
    make_fixture(f_,
                 {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
                  {{0, 0, 0}, {0, 0, 1}, {1, 1, 0}},
                  {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}},
                 {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9});
  }
  SearchFixture f_;
};

TEST_F(NodeStore, RestoreBringsBackTheLevelsStatesAndLeavesLaterOnes) {
  SearchData& s = f_.s;
  fill_state(s, 1);
  save_node(s, 2, 3);
  fill_state(s, 2);
  restore_node(s, 2, 3);
  // Level 2 ends at label 6: states 1-6 return to seed 1, while 7-9 keep seed 2, such as 27 at
  // label 7.
  expect_state(s, 1, 6);
  for (int t = 7; t <= 9; ++t) EXPECT_EQ(s.states.vec()(t), 20 + t);
}

TEST_F(NodeStore, LevelsKeepTheirOwnSlotsAndGrowingKeepsOldOnes) {
  SearchData& s = f_.s;
  fill_state(s, 1);
  save_node(s, 2, 1);
  fill_state(s, 2);
  // Same slot number as the level 2 save but a different state, so a slot shared between levels
  // would lose seed 1.
  save_node(s, 3, 1);
  // Far past the initial capacity: the store of level 2 grows.
  const std::int32_t far = static_cast<std::int32_t>(kInitialNodeSlots * 5 + 3);
  fill_state(s, 3);
  save_node(s, 2, far);
  fill_state(s, 4);
  restore_node(s, 2, 1);
  expect_state(s, 1, 6);
  restore_node(s, 3, 1);
  // Level 3 ends at label 9, so here every state is compared.
  expect_state(s, 2, 9);
  restore_node(s, 2, far);
  expect_state(s, 3, 6);
}

TEST_F(NodeStore, SavingTheSameNodeTwiceKeepsOneCopy) {
  SearchData& s = f_.s;
  fill_state(s, 5);
  save_node(s, 2, 2);
  save_node(s, 2, 2);
  fill_state(s, 6);
  restore_node(s, 2, 2);
  expect_state(s, 5, 6);
}

}  // namespace
}  // namespace brevanto
