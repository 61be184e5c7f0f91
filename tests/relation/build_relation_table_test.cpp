// The whole relation table against the brute-force lower hulls, plus the
// edge cases of the builder.
#include <gtest/gtest.h>

#include <random>
#include <utility>

#include "relation/check_invariants.hpp"
#include "relation_fixture.hpp"

namespace brevanto_test {
namespace {

using brevanto::count_relation_faults;

struct RandomCase {
  int n;
  int supports_min_points;
  int supports_max_points;
  int range;
  int instances;
  unsigned seed;
};

// Draws instances until `instances` of them are clean for the oracle, and
// compares every off-diagonal entry of the table.
void check_random(const RandomCase& rc) {
  std::mt19937 rng(rc.seed);
  std::uniform_int_distribution<int> size(rc.supports_min_points,
                                          rc.supports_max_points);
  int done = 0;
  int skipped = 0;
  while (done < rc.instances) {
    std::vector<LiftedSupport> supports;
    for (int k = 0; k < rc.n; ++k) {
      supports.push_back(random_support(rc.n, size(rng), rc.range, rng));
    }
    std::vector<PairTable> within(rc.n);
    std::vector<std::vector<PairTable>> across(rc.n,
                                               std::vector<PairTable>(rc.n));
    bool clean = true;
    for (int k = 0; k < rc.n && clean; ++k) {
      clean = oracle_within(rc.n, supports[k], within[k]);
      for (int l = k + 1; l < rc.n && clean; ++l) {
        clean = oracle_across(rc.n, supports[k], supports[l], across[k][l]);
      }
    }
    if (!clean) {
      ++skipped;
      continue;
    }
    ++done;
    const auto b = build_supports(rc.n, supports);
    SCOPED_TRACE("instance " + std::to_string(done));
    ASSERT_EQ(count_relation_faults(b->m, b->relation.mat(b->m)), 0);
    EXPECT_EQ(b->filled_row_count, rc.n + 1);
    for (int k = 0; k < rc.n; ++k) {
      const int mk = static_cast<int>(supports[k].points.size());
      for (int i = 0; i < mk; ++i) {
        for (int j = 0; j < mk; ++j) {
          if (i == j) continue;
          EXPECT_EQ(b->rel(b->label(k, i), b->label(k, j)), within[k][i][j])
              << "support " << k + 1 << " points " << i + 1 << "," << j + 1;
        }
      }
      for (int l = k + 1; l < rc.n; ++l) {
        const int ml = static_cast<int>(supports[l].points.size());
        for (int i = 0; i < mk; ++i) {
          for (int j = 0; j < ml; ++j) {
            EXPECT_EQ(b->rel(b->label(k, i), b->label(l, j)),
                      across[k][l][i][j])
                << "supports " << k + 1 << "," << l + 1 << " points " << i + 1
                << "," << j + 1;
          }
        }
      }
    }
    expect_edges_sound(*b, supports[0], /*generic=*/true);
    if (testing::Test::HasFailure()) return;
  }
  // The oracle rejects only near-degenerate draws; they must stay rare.
  EXPECT_LT(skipped, rc.instances);
}

TEST(BuildRelationTable, AgreesWithLowerHullsInThePlane) {
  check_random({2, 3, 6, 3, 300, 11u});
}

TEST(BuildRelationTable, AgreesWithLowerHullsInThePlaneWithManyPoints) {
  check_random({2, 7, 10, 4, 60, 12u});
}

TEST(BuildRelationTable, AgreesWithLowerHullsInSpace) {
  check_random({3, 4, 6, 2, 120, 13u});
}

LiftedSupport support(std::vector<IntPoint> points, std::vector<double> w) {
  return LiftedSupport{std::move(points), std::move(w)};
}

// Entries of labels s, t as the table holds them, for a list of pairs.
void expect_pairs(const BuiltRelation& b,
                  const std::vector<std::vector<int>>& want) {
  for (const auto& w : want) {
    EXPECT_EQ(b.rel(w[0], w[1]), w[2]) << w[0] << "," << w[1];
  }
}

// Cross entries of supports k < l (0-based) against the Minkowski oracle.
void expect_cross(const BuiltRelation& b, const std::vector<LiftedSupport>& s,
                  int k, int l) {
  PairTable want;
  ASSERT_TRUE(oracle_across(b.n, s[k], s[l], want));
  for (std::size_t i = 0; i < s[k].points.size(); ++i) {
    for (std::size_t j = 0; j < s[l].points.size(); ++j) {
      EXPECT_EQ(b.rel(b.label(k, i), b.label(l, j)), want[i][j])
          << i + 1 << "," << j + 1;
    }
  }
}

TEST(BuildRelationTable, OneDimensionRelatesTheLowerChain) {
  // Heights 0.5, 0, 0.3, 0.1 at 0..3: the lower chain is 1-2-4, one entry
  // per segment.
  const auto b =
      build_supports(1, {support({{0}, {1}, {2}, {3}}, {0.5, 0.0, 0.3, 0.1})});
  EXPECT_EQ(count_relation_faults(b->m, b->relation.mat(b->m)), 0);
  expect_pairs(
      *b, {{1, 2, 1}, {2, 4, 1}, {1, 3, 0}, {1, 4, 0}, {2, 3, 0}, {3, 4, 0}});
  EXPECT_EQ(b->filled_row_count, 2);
  EXPECT_EQ(count_entries(*b), 2);
  expect_edges_sound(*b, support({{0}, {1}, {2}, {3}}, {0.5, 0.0, 0.3, 0.1}),
                     true);
}

TEST(BuildRelationTable, FlatFirstSupportFillsFewerRows) {
  const std::vector<LiftedSupport> s = {
      support({{0, 0}, {1, 0}, {2, 0}, {3, 0}}, {0.5, 0.0, 0.3, 0.1}),
      support({{0, 0}, {2, 1}, {1, 3}}, {0.2, 0.6, 0.4}),
  };
  const auto b = build_supports(2, s);
  EXPECT_EQ(b->filled_row_count, 2);
  EXPECT_EQ(count_relation_faults(b->m, b->relation.mat(b->m)), 0);
  expect_pairs(*b, {{1, 2, 1},
                    {2, 4, 1},
                    {1, 3, 0},
                    {1, 4, 0},
                    {2, 3, 0},
                    {3, 4, 0},
                    {5, 6, 1},
                    {5, 7, 1},
                    {6, 7, 1}});
  expect_cross(*b, s, 0, 1);
  expect_edges_sound(*b, s[0], true);
}

TEST(BuildRelationTable, SinglePointFirstSupportStoresItsOneEntry) {
  const std::vector<LiftedSupport> s = {
      support({{1, 1}}, {0.5}),
      support({{0, 0}, {2, 1}, {1, 3}, {1, 1}}, {0.2, 0.6, 0.4, 0.9}),
  };
  const auto b = build_supports(2, s);
  EXPECT_EQ(b->filled_row_count, 1);
  EXPECT_EQ(count_relation_faults(b->m, b->relation.mat(b->m)), 0);
  EXPECT_EQ(b->edges.basis(1, 1), 0);
  EXPECT_EQ(b->edges.basis(2, 1), 0);
  EXPECT_EQ(b->edges.basis(3, 1), 1);
  EXPECT_EQ(b->edges.state(1, 1), 0);
  EXPECT_EQ(b->edges.point(3, 1), 0.5);
  EXPECT_EQ(b->edges.number(1, 1), 0);
  expect_cross(*b, s, 0, 1);
  // The lifted (1, 1) of support 2 lies above its triangle.
  expect_pairs(*b, {{2, 5, 0}, {3, 5, 0}, {4, 5, 0}});
}

// All four corners of the square on one lower facet: more tight points than
// rows. Every pair is related, and the one pair that never stands in a basis
// list together keeps edge number 0.
TEST(BuildRelationTable, DegenerateFacetLeavesARelatedPairWithoutEntry) {
  const LiftedSupport square =
      support({{0, 0}, {1, 0}, {0, 1}, {1, 1}}, {0.5, 0.5, 0.5, 0.5});
  const auto b = build_supports(
      2, {square, support({{0, 0}, {2, 1}, {1, 3}}, {0.2, 0.6, 0.4})});
  EXPECT_EQ(count_relation_faults(b->m, b->relation.mat(b->m)), 0);
  int without_entry = 0;
  for (int i = 1; i <= 4; ++i) {
    for (int j = i + 1; j <= 4; ++j) {
      EXPECT_EQ(b->rel(i, j), 1) << i << "," << j;
      if (b->edges.number(i, j) != 0) continue;
      ++without_entry;
      for (int e = 1; e <= count_entries(*b); ++e) {
        int together = 0;
        for (int q = 1; q <= 3; ++q) {
          together += b->edges.basis(q, e) == i || b->edges.basis(q, e) == j;
        }
        EXPECT_LT(together, 2) << "entry " << e;
      }
    }
  }
  EXPECT_EQ(without_entry, 1);
  expect_edges_sound(*b, square, false);
}

}  // namespace
}  // namespace brevanto_test
