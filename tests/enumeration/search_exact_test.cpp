// The search's exact re-decisions on small states whose floating inverse or
// vertex was disturbed so that the floating decision is wrong: the probe's
// pricing and the two-point tightness test.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "enumeration/decide_probe_tightness.hpp"
#include "search_fixture.hpp"
#include "simplex/pivot_row.hpp"

namespace brevanto {
namespace {

// Level 1 = the unit triangle; level 2 = the unit square's corners with
// the given lifting, completed from its first point (label 4) holding row
// N: the basis holds 4, 5, 6 at the lower facet through them.
void set_up_completed(SearchFixture& f, const std::vector<double>& lifting2) {
  std::vector<double> lifting = {0.0, 0.0, 0.0};
  lifting.insert(lifting.end(), lifting2.begin(), lifting2.end());
  make_fixture(f, {{{0, 0}, {1, 0}, {0, 1}}, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
               lifting);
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
  s.states.vec()(4) = 0;
  for (int rho = 1; rho <= 3; ++rho)
    for (int a = 1; a <= 3; ++a) W(a, rho) = a == rho ? 1.0 : 0.0;
  W(3, 3) = -1.0;
  s.basis.vec()(3) = 4;
  s.x.vec()(3) = f.lifting[3];
  s.filled_row_count = 1;
  s.base_row = 3;
  s.movable.vec()(1) = 3;
  s.movable_count = 1;
  ASSERT_EQ(complete_basis(s, 1), 2);
}

int row_of(const SearchData& s, int t) {
  for (int rho = 1; rho <= s.N; ++rho)
    if (s.basis.vec()(rho) == t) return rho;
  return 0;
}

// The probe of c_5 (a basis point) has reduced cost exactly 0 on the rows
// of 4 and 6: nothing to price. W(:, row of 4) is disturbed so that its
// floating cost is -2e-6; the exact pricing still finds no row, and the
// probe leaves the vertex alone.
TEST(SearchExact, ExactZeroCostComputedAsNegativePricesNothing) {
  SearchFixture f;
  set_up_completed(f, {0.0, 0.5, 0.75, 2.0});
  SearchData& s = f.s;
  const int r4 = row_of(s, 4);
  ASSERT_NE(r4, 0);
  const DMat W = s.inverse.mat(s.N);
  // c_5 = (1, 0, -1): c_5 . (1e-6, 0, -1e-6) = 2e-6.
  W(1, r4) -= 1e-6;
  W(3, r4) += 1e-6;
  const std::vector<double> probe = {1.0, 0.0, -1.0};
  double floating = 0.0;
  for (int a = 1; a <= 3; ++a) floating += probe[a - 1] * W(a, r4);
  ASSERT_LT(floating, -kSignTolerance);
  const std::vector<int> basis_before = {s.basis.vec()(1), s.basis.vec()(2),
                                         s.basis.vec()(3)};
  forget_search_basis(s);
  probe_candidate(s, 2, CDVec{probe.data()});
  for (int rho = 1; rho <= 3; ++rho)
    EXPECT_EQ(s.basis.vec()(rho), basis_before[rho - 1]) << rho;
  EXPECT_EQ(s.states.vec()(7), 7);
}

// Point 7 = (1, 1) lies 2^-33 (about 1.16e-10) above the facet through
// 4, 5, 6: the pair (4, 7) is not tight. A disturbed x(3) brings the
// floating residual inside kTightTolerance; the exact test at the basis
// vertex still says not tight. Undisturbed, the floating test decides.
TEST(SearchExact, NearTightPairIsDecidedAtTheExactVertex) {
  const double above = 0x1p-33;
  for (const double disturb : {0.0, 3e-11, -3e-11}) {
    SearchFixture f;
    set_up_completed(f, {0.0, 0.5, 0.75, 1.25 + above});
    SearchData& s = f.s;
    s.x.vec()(3) += disturb;
    forget_search_basis(s);
    std::vector<double> probe(3);
    for (int a = 1; a <= 3; ++a)
      probe[a - 1] = s.columns_real.mat(3)(a, 4) + s.columns_real.mat(3)(a, 7);
    double value = 0.0;
    for (int a = 1; a <= 3; ++a) value += probe[a - 1] * s.x.vec()(a);
    const double residual = s.rhs.vec()(4) + s.rhs.vec()(7) - value;
    if (disturb != 0.0 && std::fabs(residual) > kTightTolerance) continue;
    EXPECT_FALSE(probe_pair_is_tight(s, CDVec{probe.data()}, 4, 7))
        << disturb << " " << residual;
  }
}

// The bounds carried through pivots (track_search_pivot) hold against the
// exact inverse and vertex of each basis list: a disturbed inverse (relative
// 1e-12), then pivots on random rows with random entering points (x left
// where it is, so the basis residual grows too).
TEST(SearchExact, CarriedBoundsHoldAgainstTheExactBasis) {
  std::mt19937 rng(7);
  for (int trial = 0; trial < 20; ++trial) {
    SearchFixture f;
    set_up_completed(f, {0.0, 0.5, 0.75, 2.0});
    SearchData& s = f.s;
    const int N = s.N;
    const DMat W = s.inverse.mat(N);
    std::uniform_real_distribution<double> wobble(-1e-12, 1e-12);
    for (int k = 1; k <= N; ++k)
      for (int i = 1; i <= N; ++i) W(k, i) *= 1.0 + wobble(rng);
    forget_search_basis(s);
    ASSERT_TRUE(search_basis_error(s).valid);
    const IntColumns A = search_columns(s);
    const VertexState state = search_vertex(s);
    int carried = 0;
    for (int step = 0; step < 30; ++step) {
      const int rho = 1 + static_cast<int>(rng() % N);
      const int e = 4 + static_cast<int>(rng() % 4);
      if (s.states.vec()(e) <= 0) continue;
      double v = 0.0;
      for (int k = 1; k <= N; ++k) v += A.column(e)[k - 1] * W(k, rho);
      if (std::fabs(v) < 0.25) continue;
      const bool before = s.exact.has_residual;
      pivot_row(N, A, state, rho, e, 0.0, s.pivot_work.product.vec());
      track_search_pivot(s, rho, s.pivot_work.product.vec());
      carried += before && s.exact.has_residual ? 1 : 0;
      const BasisError& error = search_vertex_error(s);
      ASSERT_TRUE(error.valid);
      const ExactBasis* exact = search_exact_basis(s);
      ASSERT_NE(exact, nullptr);
      for (int i = 1; i <= N; ++i) {
        mpq_class column(0);
        for (int k = 1; k <= N; ++k)
          column += abs(mpq_class(W(k, i)) - exact->inverse(k, i));
        EXPECT_LE(column, mpq_class(error.direction)) << trial << " " << step;
        EXPECT_LE(abs(mpq_class(s.x.vec()(i)) - exact->vertex(i)),
                  mpq_class(error.vertex))
            << trial << " " << step;
      }
    }
    EXPECT_GT(carried, 0) << trial;
  }
}

}  // namespace
}  // namespace brevanto
