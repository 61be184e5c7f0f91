// The relation table of sheared supports with coordinates near 1e6, where
// the floating walks' rounding errors reach the sign tolerance, against the
// exact pair programs: every entry must be the exact answer.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "exact/exact_lp.hpp"
#include "relation/check_invariants.hpp"
#include "relation/relate_across_supports.hpp"
#include "relation_fixture.hpp"
#include "simplex/vertex_state.hpp"

namespace brevanto_test {
namespace {

using brevanto::count_relation_faults;
using brevanto::exact_pair_slack_within;

// Whether points i and j (0-based) of the lifted supports k and l (0-based,
// k == l for one support) are related, by the exact pair program: the
// single-support program (columns (p, -1), right-hand sides -w) or the
// two-support one (columns (p, -1, 0) and (q, 0, -1)).
bool exactly_related(int n, const std::vector<LiftedSupport>& s, int k, int i,
                     int l, int j) {
  const bool within = k == l;
  const int N = within ? n + 1 : n + 2;
  std::vector<double> a;
  std::vector<double> c;
  const auto add = [&](const LiftedSupport& support, int last_row) {
    for (std::size_t t = 0; t < support.points.size(); ++t) {
      for (int r = 0; r < n; ++r) a.push_back(support.points[t][r]);
      if (within) {
        a.push_back(-1.0);
      } else {
        a.push_back(last_row == 1 ? -1.0 : 0.0);
        a.push_back(last_row == 2 ? -1.0 : 0.0);
      }
      c.push_back(-support.lifting[t]);
    }
  };
  add(s[k], 1);
  if (!within) add(s[l], 2);
  const int M = static_cast<int>(c.size());
  const int jj = within ? j + 1 : static_cast<int>(s[k].points.size()) + j + 1;
  bool related = false;
  EXPECT_TRUE(exact_pair_slack_within(N, M, a.data(), c.data(), i + 1, jj,
                                      1e-10, related));
  return related;
}

// Builds the table of the supports under three random liftings and checks
// every pair of points of one or two supports against the exact pair
// program.
void expect_exact_table(const std::vector<std::vector<IntPoint>>& points) {
  const int n = static_cast<int>(points.size());
  for (const unsigned seed : {1u, 2u, 3u}) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> lifting(0.0, 1.0);
    std::vector<LiftedSupport> supports;
    for (const auto& p : points) {
      LiftedSupport s{p, {}};
      for (std::size_t t = 0; t < p.size(); ++t)
        s.lifting.push_back(lifting(rng));
      supports.push_back(s);
    }
    const auto b = build_supports(n, supports);
    SCOPED_TRACE("lifting seed " + std::to_string(seed));
    ASSERT_EQ(count_relation_faults(b->m, b->relation.mat(b->m)), 0);
    for (int k = 0; k < n; ++k) {
      const int mk = static_cast<int>(supports[k].points.size());
      for (int l = k; l < n; ++l) {
        const int ml = static_cast<int>(supports[l].points.size());
        for (int i = 0; i < mk; ++i) {
          for (int j = k == l ? i + 1 : 0; j < ml; ++j) {
            EXPECT_EQ(b->rel(b->label(k, i), b->label(l, j)) == 1,
                      exactly_related(n, supports, k, i, l, j))
                << "supports " << k + 1 << "," << l + 1 << " points " << i + 1
                << "," << j + 1;
          }
        }
      }
    }
  }
}

TEST(ExactRelation, ShearedSupportsNearAMillionMatchTheExactPairPrograms) {
  // Four supports in dimension 4, each under its own unimodular map, with
  // coordinates up to about 2e6 (a stress input of the reference engine);
  // the repeated point of support 2 left out.
  const std::vector<std::vector<IntPoint>> points = {
      {{668165, -254068, 1492089, 1676094},
       {499234, -287450, 1344514, 1185908},
       {235496, -345872, 1128521, 422890},
       {544955, -280154, 1388427, 1319202},
       {402654, -307134, 1261512, 905878},
       {206647, -348599, 1096526, 338109}},
      {{230728, -868765, 473975, 1493173},
       {36940, -913905, 320324, 933323},
       {-158, -921411, 288316, 825739},
       {237578, -863619, 471296, 1511685},
       {-126479, -947184, 179817, 459486}},
      {{-471641, 645067, -659563, 1854185},
       {-584105, 619636, -750483, 1529003},
       {-568667, 623702, -739316, 1573434},
       {-442792, 647794, -627568, 1938966},
       {-494978, 642443, -684490, 1785753}},
      {{424944, -422939, 19443, -276298},
       {-990524, 264814, 437247, -195940},
       {1597951, -992886, -326788, -342753},
       {-1036090, 286955, 450693, -193443},
       {-1417147, 472104, 563171, -171778},
       {452948, -436546, 11178, -277865}},
  };
  expect_exact_table(points);
}

// The warm start of a two-support sweep in dimension 1: support k = {0, 1}
// flat at height 0 (exact vertex alpha = beta = 0, held in rows 1 and 2),
// support l = {1, -1} at height 0.5, so both points of l are exactly equally
// low and the first one takes row 3. A drifted alpha = 1e-12 makes the
// second one lower in floating point.
TEST(ExactRelation, WarmStartTakesTheExactlyLowestPoint) {
  const int N = 3;
  const std::vector<double> a = {0.0, -1.0, 0.0,  1.0,  -1.0, 0.0,
                                 1.0, 0.0,  -1.0, -1.0, 0.0,  -1.0};
  const std::vector<double> c = {0.0, 0.0, -0.5, -0.5};
  for (const bool certified : {false, true}) {
    std::vector<double> y = {1e-12, 0.0, 0.0};
    std::vector<std::int32_t> free_flags = {0, 0, 1, 1};
    // Column i of W is row i of the inverse of [a_2, a_1, e_3].
    std::vector<double> W = {1.0, 0.0, 0.0, -1.0, -1.0, 0.0, 0.0, 0.0, 1.0};
    std::vector<std::int32_t> basis = {2, 1, 0};
    const brevanto::VertexState state{
        brevanto::DVec{y.data()}, brevanto::IVec{free_flags.data()},
        brevanto::DMat{W.data(), N}, brevanto::IVec{basis.data()}};
    const brevanto::WalkWorkStorage store(N, 4);
    brevanto::WalkWork work = store.view();
    if (!certified) work.certificate = nullptr;
    EXPECT_EQ(brevanto::lowest_point(N, 2, 4, brevanto::CDMat{a.data(), N},
                                     brevanto::CDVec{c.data()}, state, work),
              certified ? 3 : 4)
        << (certified ? "certified" : "floating");
  }
}

}  // namespace
}  // namespace brevanto_test
