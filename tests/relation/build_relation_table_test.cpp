// The whole relation table against the brute-force lower hulls, plus the
// edge cases of the builder.
#include <gtest/gtest.h>

#include <random>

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
            EXPECT_EQ(b->rel(b->label(k, i), b->label(l, j)), across[k][l][i][j])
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

}  // namespace
}  // namespace brevanto_test
