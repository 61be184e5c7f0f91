// cell_normal against an exact rational oracle, on liftings built to put
// other points level with a cell, or a few units in the last place above or
// below it: the verdict (strict, tied, not lowest) and the rounded normal
// must be the exact ones, on small and large coordinates and lifting values.
#include "api/cell_normal.hpp"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "api/run_data.hpp"
#include "exact/exact_lifting.hpp"

namespace brevanto {
namespace {

using QVec = std::vector<mpq_class>;

// v with <a_r - b_r, v> = w(b_r) - w(a_r) for the rows, by Gauss-Jordan on
// rationals; empty when the rows' edges are dependent.
QVec exact_normal(int n, const std::vector<std::int32_t>& points,
                  const std::vector<double>& lifting, const std::vector<int>& a,
                  const std::vector<int>& b) {
  std::vector<QVec> m(n, QVec(n + 1));
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c)
      m[r][c] = mpq_class(points[(a[r] - 1) * n + c]) -
                mpq_class(points[(b[r] - 1) * n + c]);
    m[r][n] = mpq_class(lifting[b[r] - 1]) - mpq_class(lifting[a[r] - 1]);
  }
  for (int c = 0; c < n; ++c) {
    int p = c;
    while (p < n && m[p][c] == 0) ++p;
    if (p == n) return {};
    std::swap(m[p], m[c]);
    for (int r = 0; r < n; ++r) {
      if (r == c || m[r][c] == 0) continue;
      const mpq_class f = m[r][c] / m[c][c];
      for (int k = c; k <= n; ++k) m[r][k] -= f * m[c][k];
    }
  }
  QVec v(n);
  for (int r = 0; r < n; ++r) v[r] = m[r][n] / m[r][r];
  return v;
}

mpq_class lifted(int n, const std::vector<std::int32_t>& points,
                 const std::vector<double>& lifting, const QVec& v, int j) {
  mpq_class s(lifting[j - 1]);
  for (int c = 0; c < n; ++c) s += v[c] * points[(j - 1) * n + c];
  return s;
}

struct Scale {
  const char* name;
  std::int64_t coordinates;  // |p(a)| below this
  double lifting;            // the cell points' lifting values below this
  bool integral = false;     // whole lifting values (as the draws are)
};

TEST(CellNormal, VerdictAndNormalAreTheExactOnes) {
  const std::vector<Scale> scales = {
      {"small", 20, 1.0},
      {"wide coordinates", 1 << 28, 1e6},
      {"tiny lifting", 1000, 1e-200},
      {"large lifting", 1000, 1e200},
      // Negative weights (chunks of the weights' sign), and normals in the
      // subnormal range.
      {"negative lifting", 30, -1.0},
      {"subnormal normals", 1000, 1e-305},
      // Whole values (the draws'): solved in 64 bits, in 128 bits on wide
      // coordinates, and with normals past 2^53.
      {"whole lifting", 20, 2147483648.0, true},
      {"whole lifting, wide coordinates", 1 << 28, 2147483648.0, true},
  };
  std::mt19937_64 rng(20270105);
  int verdicts[3] = {0, 0, 0};
  for (const Scale& scale : scales) {
    for (int trial = 0; trial < 150; ++trial) {
      SCOPED_TRACE(testing::Message() << scale.name << ", trial " << trial);
      const int n = 1 + static_cast<int>(rng() % 5);
      const int per = 3 + static_cast<int>(rng() % 6);  // points per support
      const int total = n * per;
      RunData run;
      run.n = n;
      run.point_count = total;
      run.first_labels.allocate(n);
      run.last_labels.allocate(n);
      std::vector<std::int32_t> points(static_cast<std::size_t>(n) * total);
      for (std::int32_t& x : points) {
        x = static_cast<std::int32_t>(
            static_cast<std::int64_t>(rng() % (2 * scale.coordinates + 1)) -
            scale.coordinates);
      }
      std::vector<double> lifting(total);
      std::uniform_real_distribution<double> unit(0.0, 1.0);
      for (double& x : lifting) {
        x = unit(rng) * scale.lifting;
        if (scale.integral) x = std::floor(x);
      }
      // Every other trial: a dyadic normal m 2^e (|m| <= 1000) and the
      // lifting K_s - <p, v> on support s, all exact doubles, so that the
      // other points can lie exactly level with the cell.
      if (trial % 2 == 1) {
        const int e = static_cast<int>(std::floor(
            std::log2(scale.lifting /
                      (1000.0 * n * static_cast<double>(scale.coordinates)))));
        std::vector<mpq_class> dyadic(n);
        for (mpq_class& x : dyadic) {
          x = mpq_class(static_cast<long>(rng() % 2001) - 1000);
          x *= mpq_class(std::ldexp(1.0, e));
        }
        for (int s = 0; s < n; ++s) {
          const mpq_class K =
              mpq_class(static_cast<long>(rng() % 2001)) * std::ldexp(1.0, e);
          for (int j = s * per; j < (s + 1) * per; ++j) {
            mpq_class t = K;
            for (int c = 0; c < n; ++c)
              t -= dyadic[c] * points[static_cast<std::size_t>(j) * n + c];
            lifting[j] = t.get_d();
          }
        }
      }
      // Row r of the cell: the first two points of support r + 1.
      std::vector<int> a(n), b(n);
      std::vector<std::int32_t> cells(static_cast<std::size_t>(2) * n);
      for (int s = 1; s <= n; ++s) {
        run.first_labels.vec()(s) = (s - 1) * per + 1;
        run.last_labels.vec()(s) = s * per;
        a[s - 1] = (s - 1) * per + 1;
        b[s - 1] = (s - 1) * per + 2;
        cells[s - 1] = a[s - 1];
        cells[n + s - 1] = b[s - 1];
      }
      const QVec v = exact_normal(n, points, lifting, a, b);
      if (v.empty()) continue;  // not a cell
      // Every other point put at the cell's level, then moved by -2..2
      // units in the last place (mostly up), or left where it was.
      for (int s = 1; s <= n; ++s) {
        const mpq_class level = lifted(n, points, lifting, v, a[s - 1]);
        for (int j = a[s - 1] + 2; j <= s * per; ++j) {
          if (rng() % 4 == 0) continue;
          mpq_class t = level;
          for (int c = 0; c < n; ++c) t -= v[c] * points[(j - 1) * n + c];
          double x = t.get_d();
          if (mpq_class(x) != t && rng() % 2 == 0)
            x = std::nextafter(x, x < 0 ? -HUGE_VAL : HUGE_VAL);
          // Mostly level or above: the cell stays lowest in most trials.
          const int draw = static_cast<int>(rng() % 16);
          const int steps = draw < 8 ? 0 : draw < 14 ? 1 + draw % 2 : -1;
          for (int k = 0; k < std::abs(steps); ++k)
            x = std::nextafter(x, steps < 0 ? -HUGE_VAL : HUGE_VAL);
          lifting[j - 1] = x;
        }
      }
      // The verdict the exact lifted values give.
      CellFit want = CellFit::kStrict;
      for (int s = 1; s <= n && want != CellFit::kNotLowest; ++s) {
        const mpq_class level = lifted(n, points, lifting, v, a[s - 1]);
        for (int j = a[s - 1] + 2; j <= s * per; ++j) {
          const int side = cmp(lifted(n, points, lifting, v, j), level);
          if (side < 0) want = CellFit::kNotLowest;
          if (side == 0 && want == CellFit::kStrict) want = CellFit::kTied;
        }
      }
      ExactLifting w;
      exact_lifting(n, run.first_labels.vec(), run.last_labels.vec(), total,
                    CDVec{lifting.data()}, w);
      CellNormalWork work;
      std::vector<double> normal;
      const CellFit got =
          cell_normal(run, CIMat{points.data(), n}, CIMat{cells.data(), n}, 1,
                      w, work, normal);
      EXPECT_EQ(static_cast<int>(got), static_cast<int>(want));
      verdicts[static_cast<int>(want)] += 1;
      ASSERT_EQ(normal.size(), static_cast<std::size_t>(n));
      for (int c = 0; c < n; ++c) {
        // The nearest double: within half a unit in the last place.
        const mpq_class error = abs(mpq_class(normal[c]) - v[c]);
        const double up = std::nextafter(normal[c], HUGE_VAL);
        const double down = std::nextafter(normal[c], -HUGE_VAL);
        EXPECT_LE(2 * error, abs(mpq_class(up) - mpq_class(normal[c])));
        EXPECT_LE(2 * error, abs(mpq_class(normal[c]) - mpq_class(down)));
      }
    }
  }
  // The cases reach every verdict.
  EXPECT_GT(verdicts[0], 20);
  EXPECT_GT(verdicts[1], 20);
  EXPECT_GT(verdicts[2], 20);
}

// Normals exactly halfway between two doubles round to the even one. In
// one dimension the cell {0, 1} of the support {0, 1, 5} has the normal
// v = w(0) - w(1), a difference of two doubles that can need 54 bits.
TEST(CellNormal, HalfwayNormalsRoundToEven) {
  struct Case {
    double w0, w1, normal;
  };
  const double u = std::ldexp(1.0, -52);  // the unit in the last place of 1
  const Case cases[] = {
      {1 + u, u / 2, 1.0},            // 1 + u/2: down to even 1
      {1 + 2 * u, u / 2, 1 + 2 * u},  // 1 + 3u/2: up to even 1 + 2u
      {-(1 + u), -u / 2, -1.0},       // negative, down to even
      {1 + u, u / 4, 1 + u},          // 1 + 3u/4: nearest, no tie
      {3.0, 1.0, 2.0},                // exact
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w0 << " " << c.w1);
    RunData run;
    run.n = 1;
    run.point_count = 3;
    run.first_labels.allocate(1);
    run.last_labels.allocate(1);
    run.first_labels.vec()(1) = 1;
    run.last_labels.vec()(1) = 3;
    std::vector<std::int32_t> points = {0, 1, 5};
    std::vector<double> lifting = {c.w0, c.w1, 1e6};
    std::vector<std::int32_t> cells = {1, 2};
    ExactLifting w;
    exact_lifting(1, run.first_labels.vec(), run.last_labels.vec(), 3,
                  CDVec{lifting.data()}, w);
    CellNormalWork work;
    std::vector<double> normal;
    cell_normal(run, CIMat{points.data(), 1}, CIMat{cells.data(), 1}, 1, w,
                work, normal);
    ASSERT_EQ(normal.size(), 1u);
    EXPECT_EQ(normal[0], c.normal);
  }
}

}  // namespace
}  // namespace brevanto
