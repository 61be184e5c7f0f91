// The pair test of the sweeps near its tolerance: the floating residual
// decides where it is certain, the exact basis vertex elsewhere.
#include <gtest/gtest.h>

#include <vector>

#include "relation/decide_pair_tightness.hpp"
#include "relation/relate_within_support.hpp"

namespace brevanto {
namespace {

// n = 1, N = 2: points p = 0, 1000, 2000 with lifting values 0, w2, 1
// (constraint columns (p, -1), right-hand sides -w). Basis: point 1 in row
// 1, point 3 in row 2, so the basis vertex is y* = (-1/2000, 0) and point 2
// has the exact slack 0.5 - w2 there. The floating state carries
// y(1) = fl(-0.0005) + shift, as a long walk may leave it.
struct PairCase {
  const char* name;
  double w2;
  double shift;
  bool floating;  // the plain floating test, pair_is_tight
  bool related;   // the decision
};

TEST(PairTightness, ExactVertexDecidesInsideTheErrorBound) {
  const std::vector<PairCase> cases = {
      // Exactly on the facet, a clean state: the floating test is certain.
      {"tight, clean state", 0.5, 0.0, true, true},
      // Exactly on the facet, residual 3e-10 from a drifted y: the floating
      // test says no, the exact vertex says yes.
      {"tight, drifted state", 0.5, 3e-13, false, true},
      // Exactly on the facet, drifted so far that the floating residual
      // (3e-9) lies beyond a 2^-30 window of its magnitudes: only the
      // rigorous bound of the drifted vertex sends it to the exact test.
      {"tight, drifted beyond a relative window", 0.5, 3e-12, false, true},
      // 2^-32 above the facet (more than the tolerance), drifted so that the
      // floating residual is below the tolerance: exactly not related.
      {"slack 2^-32, drifted state", 0.5 + 0x1p-32, -1.5e-13, true, false},
      // Far from the facet: the floating test stands.
      {"slack 0.25", 0.75, 3e-13, false, false},
  };
  for (const PairCase& k : cases) {
    const int N = 2;
    std::vector<double> A = {0.0, -1.0, 1000.0, -1.0, 2000.0, -1.0};
    std::vector<double> c = {0.0, -k.w2, -1.0};
    std::vector<double> y = {-0.0005 + k.shift, 0.0};
    std::vector<std::int32_t> free_flags = {0, 1, 0};
    // Column rho of W is row rho of the inverse of [a_1 a_3].
    std::vector<double> W = {-1.0 / 2000.0, -1.0, 1.0 / 2000.0, 0.0};
    std::vector<std::int32_t> basis = {1, 3};
    const VertexState state{DVec{y.data()}, IVec{free_flags.data()},
                            DMat{W.data(), N}, IVec{basis.data()}};
    std::vector<double> g(N);
    form_pair_objective(N, CDMat{A.data(), N}, 1, 2, DVec{g.data()});
    EXPECT_EQ(pair_is_tight(N, CDVec{g.data()}, CDVec{y.data()}, c[0], c[1]),
              k.floating)
        << k.name;
    EXPECT_EQ(decide_pair_tightness(N, 3, CDMat{A.data(), N}, CDVec{c.data()},
                                    state, 1, 2, CDVec{g.data()}, WalkWork{}),
              k.related)
        << k.name;
  }
}

}  // namespace
}  // namespace brevanto
