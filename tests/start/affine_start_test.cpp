// Affine start systems: the start points of the stable cells add up to the
// stable mixed volume; every cell's solutions solve its binomial system and
// are distinct; and on every cell's coordinate subspace the support's
// equations split into those that vanish there identically and as many as
// the variables that do not vanish, whose cell points avoid the vanishing
// variables and the added origin, so that the affine points solve their
// binomials too.
#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "brevanto/brevanto.hpp"

namespace brevanto {
namespace {

using Complex = std::complex<long double>;

Supports katsura(int n) {
  const int v = n + 1;
  const auto unit = [&](std::vector<int> idx) {
    Point p(static_cast<std::size_t>(v), 0);
    for (int i : idx) ++p[static_cast<std::size_t>(i)];
    return p;
  };
  Supports eqs;
  for (int m = 0; m < n; ++m) {
    std::set<Point> pts;
    for (int l = -n; l <= n; ++l) {
      const int a = l < 0 ? -l : l;
      const int b = m - l < 0 ? l - m : m - l;
      if (a <= n && b <= n) pts.insert(unit({a, b}));
    }
    pts.insert(unit({m}));
    eqs.emplace_back(pts.begin(), pts.end());
  }
  std::set<Point> last = {unit({})};
  for (int i = 0; i < v; ++i) last.insert(unit({i}));
  eqs.emplace_back(last.begin(), last.end());
  return eqs;
}

// x_i^2 - x_i, i = 1..n.
Supports squares(int n) {
  Supports s(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    Point square(static_cast<std::size_t>(n), 0), linear = square;
    square[static_cast<std::size_t>(i)] = 2;
    linear[static_cast<std::size_t>(i)] = 1;
    s[static_cast<std::size_t>(i)] = {square, linear};
  }
  return s;
}

// c x^p at x (long double), the added origin's monomial 1.
Complex term(const AffineStartSystem& system, const Supports& supports,
             std::size_t i, std::int64_t p, const std::complex<double>* x) {
  const std::size_t j =
      p == kAddedOrigin ? supports[i].size() : static_cast<std::size_t>(p);
  Complex t = system.coefficients[i][j];
  if (p == kAddedOrigin) return t;
  for (std::size_t k = 0; k < supports.size(); ++k)
    for (std::int32_t e = 0; e < supports[i][j][k]; ++e) t *= Complex(x[k]);
  return t;
}

struct Case {
  std::string name;
  Supports supports;
  std::uint64_t affine;
};

std::vector<Case> cases() {
  return {
      {"published", {{{3, 5}, {0, 2}, {2, 1}}, {{1, 1}, {2, 0}, {0, 0}}}, 10},
      {"squares3", squares(3), 8},
      {"squares5", squares(5), 32},
      {"cubic", {{{3, 0}, {1, 0}}, {{0, 2}, {0, 1}, {1, 1}}}, 6},
      {"inner_vertex", {{{0, 0}, {2, 0}, {2, 3}, {3, 2}}, {{0, 1}, {0, 3}}}, 8},
      {"katsura6", katsura(6), 64},
  };
}

TEST(AffineStartSystem, StartPointsOfEveryStableCell) {
  for (const Case& c : cases()) {
    for (const std::uint32_t seed : {0u, 11u}) {
      SCOPED_TRACE(c.name + " seed " + std::to_string(seed));
      const Supports& s = c.supports;
      const std::size_t n = s.size();
      const AffineStartSystem system = affine_start_system(s, seed);
      ASSERT_EQ(system.coefficients.size(), n);
      for (std::size_t i = 0; i < n; ++i) {
        const bool added =
            std::find(s[i].begin(), s[i].end(), Point(n, 0)) == s[i].end();
        EXPECT_EQ(system.coefficients[i].size(), s[i].size() + added);
        EXPECT_EQ(system.lifting[i].size(), s[i].size() + added);
      }
      std::uint64_t rows = 0;
      for (std::size_t k = 0; k < system.cells.cells.size(); ++k) {
        const StableCell& cell = system.cells.cells[k];
        const AffineStartSolutions a = affine_start_solutions(s, system, k);
        const BinomialSolutions& y = a.solutions;
        ASSERT_EQ(Volume(y.count()), cell.volume);
        EXPECT_TRUE(y.certified) << y.problem;
        EXPECT_LT(y.max_residual, 1e-12);
        rows += y.count();
        // Distinct, by a direct comparison.
        for (std::size_t p = 0; p < y.count(); ++p)
          for (std::size_t q = p + 1; q < y.count(); ++q) {
            double d = 0.0;
            for (std::size_t m = 0; m < n; ++m)
              d = std::max(d,
                           std::abs(y.values[p * n + m] - y.values[q * n + m]));
            EXPECT_GT(d, 1e-8);
          }
        std::size_t kept = 0, live = 0;
        for (std::size_t m = 0; m < n; ++m) kept += !a.vanishing[m];
        for (std::size_t i = 0; i < n; ++i) {
          const auto off = [&](const Point& p) {
            for (std::size_t m = 0; m < n; ++m)
              if (a.vanishing[m] && p[m] != 0) return true;
            return false;
          };
          if (std::all_of(s[i].begin(), s[i].end(), off)) continue;
          ++live;  // the cell's two points lie on the subspace
          for (const std::int64_t p : cell.points[i]) {
            ASSERT_NE(p, kAddedOrigin);
            EXPECT_FALSE(off(s[i][static_cast<std::size_t>(p)]));
          }
          for (std::size_t r = 0; r < y.count(); ++r) {
            const std::complex<double>* x = &a.affine_points[r * n];
            const Complex ta = term(system, s, i, cell.points[i][0], x);
            const Complex tb = term(system, s, i, cell.points[i][1], x);
            EXPECT_LT(std::abs(ta + tb) / std::abs(ta), 1e-12L);
          }
        }
        EXPECT_EQ(live, kept);
        // The lifted normal: <a_i - b_i, v> = w(b_i) - w(a_i), in doubles.
        ASSERT_EQ(a.lifted_normal.size(), n);
        for (std::size_t i = 0; i < n; ++i) {
          const auto at = [&](std::int64_t p) {
            const std::size_t j =
                p == kAddedOrigin ? s[i].size() : static_cast<std::size_t>(p);
            long double value = system.lifting[i][j];
            if (p != kAddedOrigin)
              for (std::size_t m = 0; m < n; ++m)
                value +=
                    static_cast<long double>(s[i][j][m]) * a.lifted_normal[m];
            return value;
          };
          const long double u = at(cell.points[i][0]);
          const long double v = at(cell.points[i][1]);
          EXPECT_LE(std::abs(u - v), 1e-12L * std::max(std::abs(u), 1.0L));
        }
        for (std::size_t r = 0; r < y.count(); ++r)
          for (std::size_t m = 0; m < n; ++m)
            EXPECT_EQ(a.affine_points[r * n + m],
                      a.vanishing[m] ? 0.0 : y.values[r * n + m]);
      }
      EXPECT_EQ(rows, c.affine);
      EXPECT_EQ(system.cells.stable_mixed_volume, Volume(c.affine));
    }
  }
}

// x_i^2 - x_i: every stable cell is its own coarse cell, so its affine
// point is a root: the 2^n points are the roots of c x_i^2 + d x_i.
TEST(AffineStartSystem, SquaresGiveTheRoots) {
  const int n = 4;
  const Supports s = squares(n);
  const AffineStartSystem system = affine_start_system(s, 3);
  std::set<std::vector<bool>> patterns;
  for (std::size_t k = 0; k < system.cells.cells.size(); ++k) {
    const AffineStartSolutions a = affine_start_solutions(s, system, k);
    ASSERT_EQ(a.solutions.count(), 1u);
    patterns.insert(a.vanishing);
    for (std::size_t i = 0; i < s.size(); ++i) {
      const Complex x = a.affine_points[i];
      const Complex value = Complex(system.coefficients[i][0]) * x * x +
                            Complex(system.coefficients[i][1]) * x;
      EXPECT_LT(std::abs(value), 1e-12L);
      EXPECT_EQ(a.vanishing[i], x == Complex(0));
    }
  }
  EXPECT_EQ(patterns.size(), std::size_t{1} << n);
}

TEST(AffineStartSystem, CoefficientsAndLifting) {
  const Supports s = {{{1, 0}, {2, 0}, {1, 0}}, {{0, 0}, {0, 1}, {1, 1}}};
  const AffineStartSystem system = affine_start_system(s, 7);
  const Coefficients torus = start_coefficients(s, 7);
  // The caller's points draw as the torus start system; the origin after.
  ASSERT_EQ(system.coefficients[0].size(), 4u);
  for (std::size_t i = 0; i < 2; ++i)
    for (std::size_t j = 0; j < s[i].size(); ++j)
      EXPECT_EQ(system.coefficients[i][j], torus[i][j]);
  Supports more = s;
  more.push_back({{0, 0}, {0, 0}});
  EXPECT_EQ(system.coefficients[0][3], start_coefficients(more, 7)[2][0]);
  // The repeated point takes no part; the added origin's weight is the
  // largest of its support.
  EXPECT_EQ(system.lifting[0][2], kNotLifted);
  EXPECT_GT(system.lifting[0][3], system.lifting[0][0]);
  EXPECT_GT(system.lifting[0][3], system.lifting[0][1]);
  EXPECT_EQ(system.lifting[1].size(), 3u);
  for (const std::int64_t w : system.lifting[1]) EXPECT_NE(w, kNotLifted);
}

TEST(AffineStartSystem, Errors) {
  const Supports s = {{{0, 0}, {1, 0}}, {{0, 1}, {2, -3}}};
  try {
    affine_start_system(s, 0);
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.number(), 95);
    EXPECT_STREQ(e.what(),
                 "point 2 of support 2 has the negative exponent -3: roots "
                 "in C^n have no count");
  }
  const Supports good = {{{2, 0}, {1, 0}}, {{0, 2}, {0, 1}}};
  const AffineStartSystem system = affine_start_system(good, 0);
  try {
    affine_start_solutions(good, system, 4);
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.number(), 95);
    EXPECT_STREQ(e.what(), "cell 4 of 4 does not exist");
  }
  try {
    affine_start_solutions({{{2, 0}}, {{0, 2}, {0, 1}}}, system, 0);
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.number(), 95);
    EXPECT_STREQ(e.what(), "the start system was made for other supports");
  }
}

}  // namespace
}  // namespace brevanto
