// The rigorous bounds of basis_error against the exact inverse and vertex of
// the same basis list (ExactBasis), on well and badly conditioned bases whose
// floating inverse has drifted.
#include "simplex/basis_error.hpp"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "exact/exact_basis.hpp"
#include "simplex/constraint_columns.hpp"
#include "simplex/exact_state.hpp"

namespace brevanto {
namespace {

// A basis of N integer columns (some rows empty), its floating inverse by
// Gauss-Jordan with partial pivoting, disturbed by a relative `drift`, and
// y = W c on the occupied rows.
struct Case {
  int N = 0;
  std::vector<double> a, c, w, y;
  std::vector<std::int32_t> flags, basis;
};

bool make_case(std::mt19937& rng, int N, int range, double drift, bool skew,
               Case& out) {
  out.N = N;
  out.a.assign(static_cast<std::size_t>(N) * N, 0.0);
  out.c.assign(N, 0.0);
  out.basis.assign(N, 0);
  out.flags.assign(N, 0);
  std::uniform_int_distribution<int> coord(-range, range);
  std::uniform_real_distribution<double> lift(0.0, 1.0);
  std::vector<double> b(static_cast<std::size_t>(N) * N, 0.0);  // B by columns
  for (int q = 0; q < N; ++q) {
    const bool empty = q > 0 && rng() % 5 == 0;
    out.basis[q] = empty ? 0 : q + 1;
    for (int k = 0; k < N; ++k) {
      double v = empty ? (k == q ? 1.0 : 0.0) : coord(rng);
      // Skewed: column q nearly repeats column 0 (a badly conditioned B).
      if (skew && !empty && q == 1 && out.basis[0] != 0)
        v = b[k] + (k == 0 ? 1.0 : 0.0);
      b[static_cast<std::size_t>(q) * N + k] = v;
      out.a[static_cast<std::size_t>(q) * N + k] = empty ? 0.0 : v;
    }
    out.c[q] = lift(rng);
  }
  // Inverse of B^T (W^T B = I means W = B^-T): solve with partial pivoting.
  std::vector<double> m(static_cast<std::size_t>(N) * 2 * N, 0.0);
  const auto at = [&](int r, int k) -> double& { return m[r * 2 * N + k]; };
  for (int r = 0; r < N; ++r) {
    for (int k = 0; k < N; ++k)
      at(r, k) = b[static_cast<std::size_t>(r) * N + k];
    at(r, N + r) = 1.0;
  }
  for (int k = 0; k < N; ++k) {
    int p = k;
    for (int r = k + 1; r < N; ++r)
      if (std::fabs(at(r, k)) > std::fabs(at(p, k))) p = r;
    if (at(p, k) == 0.0) return false;
    for (int a = 0; a < 2 * N; ++a) std::swap(at(p, a), at(k, a));
    const double piv = at(k, k);
    for (int a = 0; a < 2 * N; ++a) at(k, a) /= piv;
    for (int r = 0; r < N; ++r) {
      if (r == k) continue;
      const double f = at(r, k);
      for (int a = 0; a < 2 * N; ++a) at(r, a) -= f * at(k, a);
    }
  }
  // (B^T)^-1 = W; column rho of W is row rho of B^-1 = column rho of B^-T.
  std::uniform_real_distribution<double> wobble(-drift, drift);
  out.w.assign(static_cast<std::size_t>(N) * N, 0.0);
  for (int rho = 0; rho < N; ++rho)
    for (int k = 0; k < N; ++k)
      out.w[static_cast<std::size_t>(rho) * N + k] =
          at(k, N + rho) * (1.0 + wobble(rng));
  out.y.assign(N, 0.0);
  for (int k = 0; k < N; ++k) {
    double s = 0.0;
    for (int rho = 0; rho < N; ++rho)
      if (out.basis[rho] != 0)
        s += out.w[static_cast<std::size_t>(rho) * N + k] * out.c[rho];
    out.y[k] = s;
  }
  // Empty rows keep y(q) = 0 in the kernel's states.
  for (int q = 0; q < N; ++q)
    if (out.basis[q] == 0) out.y[q] = 0.0;
  return true;
}

TEST(BasisError, BoundsHoldAgainstTheExactInverseAndVertex) {
  std::mt19937 rng(20261224);
  int checked = 0;
  int valid = 0;
  for (int trial = 0; trial < 300; ++trial) {
    const int N = 2 + static_cast<int>(rng() % 9);
    const int range = trial % 3 == 0 ? 4 : trial % 3 == 1 ? 1000 : 1000000;
    const double drift = trial % 4 == 0 ? 0.0 : trial % 4 == 1 ? 1e-14 : 1e-9;
    Case k;
    if (!make_case(rng, N, range, drift, trial % 5 == 0, k)) continue;
    const RealColumns A{CDMat{k.a.data(), N}};
    const VertexState state{DVec{k.y.data()}, IVec{k.flags.data()},
                            DMat{k.w.data(), N}, IVec{k.basis.data()}};
    std::vector<double> scratch(2 * N);
    const BasisError e =
        basis_error(N, A, CDVec{k.c.data()}, state, scratch.data());
    BasisSystem system;
    basis_system_of(N, A, CDVec{k.c.data()}, state, system);
    ExactBasis exact;
    ASSERT_TRUE(exact.solve(system));
    ++checked;
    if (!e.valid) continue;
    ++valid;
    // Direction bound: every column of W - W*.
    for (int i = 1; i <= N; ++i) {
      mpq_class s = 0;
      for (int r = 1; r <= N; ++r)
        s += abs(mpq_class(k.w[(i - 1) * N + (r - 1)]) - exact.inverse(r, i));
      EXPECT_LE(s, mpq_class(e.direction)) << "trial " << trial;
    }
    // Vertex bound.
    for (int r = 1; r <= N; ++r)
      EXPECT_LE(abs(mpq_class(k.y[r - 1]) - exact.vertex(r)),
                mpq_class(e.vertex))
          << "trial " << trial;
    // A product with a random integer column, formed in row order.
    std::vector<double> a(N);
    std::uniform_int_distribution<int> coord(-range, range);
    double a_inf = 0.0, a_one = 0.0;
    for (double& v : a) {
      v = coord(rng);
      a_inf = std::max(a_inf, std::fabs(v));
      a_one += std::fabs(v);
    }
    for (int i = 1; i <= N; ++i) {
      double d = 0.0, w_one = 0.0;
      for (int r = 0; r < N; ++r) {
        d += k.w[(i - 1) * N + r] * a[r];
        w_one += std::fabs(k.w[(i - 1) * N + r]);
      }
      mpq_class exact_d;
      exact.direction_product(a.data(), i, exact_d);
      EXPECT_LE(abs(mpq_class(d) - exact_d),
                mpq_class(direction_product_error(e, N, a_inf, w_one)));
    }
    double h = 0.0;
    for (int r = 0; r < N; ++r) h += k.y[r] * a[r];
    mpq_class exact_h;
    exact.height(a.data(), exact_h);
    EXPECT_LE(abs(mpq_class(h) - exact_h),
              mpq_class(height_error(e, N, a_one, a_inf)));
  }
  EXPECT_GT(checked, 250);
  EXPECT_GT(valid, checked / 2);  // the bound is established on most bases
}

TEST(BasisError, NoBoundFromAWrongInverse) {
  // W is the inverse of another matrix: ||F|| >= 1/2, no bound.
  const int N = 2;
  std::vector<double> a = {1, 0, 0, 1};
  std::vector<double> w = {0, 1, 1, 0};
  std::vector<double> c = {0.5, 0.25}, y = {0.5, 0.25};
  std::vector<std::int32_t> flags = {0, 0}, basis = {1, 2};
  const VertexState state{DVec{y.data()}, IVec{flags.data()}, DMat{w.data(), N},
                          IVec{basis.data()}};
  std::vector<double> scratch(2 * N);
  EXPECT_FALSE(basis_error(N, RealColumns{CDMat{a.data(), N}}, CDVec{c.data()},
                           state, scratch.data())
                   .valid);
}

TEST(NearThreshold, CertainOnlyBeyondTheErrorAndTheRounding) {
  EXPECT_FALSE(near_threshold(-2e-6, -1e-6, 1e-12));
  EXPECT_TRUE(near_threshold(-1.0000001e-6, -1e-6, 1e-12));
  EXPECT_TRUE(near_threshold(-1e-6, -1e-6, 0.0));  // on the threshold
  EXPECT_FALSE(near_threshold(0.0, -1e-6, 0.0));
  EXPECT_TRUE(near_threshold(1.0, -1e-6, 2.0));
  EXPECT_TRUE(near_threshold(std::nan(""), 0.0, 0.0));
}

}  // namespace
}  // namespace brevanto
