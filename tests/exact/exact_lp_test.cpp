// The exact pair program: is the optimum of min (a_i + a_j) . y over F
// equal to c_i + c_j (both points on one lower facet)?
#include "exact/exact_lp.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace brevanto {
namespace {

TEST(ExactPairProgram, DecidesTheEdgesOfALiftedSquare) {
  // The unit square in the plane, (1,1) lifted to 1 and the others to 0:
  // one lower facet holds (0,0), (1,0), (0,1); (1,1) sits above it. Columns
  // (p, -1), right-hand sides -w.
  const std::vector<double> A = {0, 0, -1, 1, 0, -1, 0, 1, -1, 1, 1, -1};
  struct Case {
    int i, j;
    double w4;
    bool related;
  };
  const std::vector<Case> cases = {
      {1, 2, 1.0, true},        // a side of the low triangle
      {2, 3, 1.0, true},        // the diagonal that is an edge
      {1, 4, 1.0, false},       // the other diagonal
      {2, 4, 1.0, true},        // a side of the upper triangle
      {1, 4, 0.0, true},        // all four on one facet: every pair related
      {1, 4, -0x1p-40, true},   // (1,1) just below: now this diagonal
      {2, 3, -0x1p-40, false},  // and not the other one
  };
  for (const Case& k : cases) {
    const std::vector<double> c = {0.0, 0.0, 0.0, -k.w4};
    bool within = !k.related;
    ASSERT_TRUE(exact_pair_slack_within(3, 4, A.data(), c.data(), k.i, k.j, 0.0,
                                        within));
    EXPECT_EQ(within, k.related) << k.i << "-" << k.j << " w4 " << k.w4;
  }
}

// A degenerate program on which the simplex method cycles when the leaving
// row among tied ratios is simply the first one: the right-hand side
// g = 2 a_6 lies on a face of the cone of the columns, and the pivots of
// the second phase revisit a basis unless the lowest basic column leaves.
// The optimum of max c . lambda, A lambda = g, lambda >= 0 is 2 c_6 = -4
// (checked over every basis of four columns in rationals), so the slack
// is exactly 0.
TEST(ExactPairProgram, EndsOnADegenerateProgramThatCycles) {
  const std::vector<double> A = {-3, -1, 4, 3,  5,  1,  1,  1, -4, -4, 4,  -5,
                                 5,  1,  4, -2, -3, -3, 4,  2, -5, 2,  -5, -2,
                                 3,  3,  0, -1, 1,  2,  -5, 0, 1,  -3, 2,  -4};
  const std::vector<double> c = {-1, -3, 3, -3, 5, -2, -4, -5, 3};
  for (const double threshold : {0.0, -0x1p-30}) {
    bool within = threshold < 0;
    ASSERT_TRUE(exact_pair_slack_within(4, 9, A.data(), c.data(), 6, 6,
                                        threshold, within));
    EXPECT_EQ(within, threshold >= 0) << "threshold " << threshold;
  }
}

}  // namespace
}  // namespace brevanto
