// Gauss-Jordan elimination over exact rationals: solutions checked by
// multiplying back, singular systems refused, and one pivot step against
// its formula.
#include "arithmetic/rational_solve.hpp"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "arithmetic/fraction_free.hpp"

namespace brevanto {
namespace {

using Q = mpq_class;

// Random n x n systems with k right-hand sides, entries p / q (|p| <= 20,
// q in 1..4), a third of them made singular by a repeated combination of
// rows; some with zero leading entries so that rows are exchanged. Singular
// or not is told by the determinant of the integer elimination.
TEST(RationalSolve, SolvesOrRefusesRandomSystems) {
  std::mt19937 random(7);
  int solved = 0, singular = 0;
  for (int trial = 0; trial < 300; ++trial) {
    const int n = 1 + static_cast<int>(random() % 6);
    const int k = 1 + static_cast<int>(random() % 3);
    const int cols = n + k;
    std::vector<Q> m(static_cast<std::size_t>(n) * cols);
    const Mat<Q> a{m.data(), n};
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= cols; ++j) {
        const long p = static_cast<long>(random() % 41) - 20;
        a(i, j) =
            Q(mpz_class(p), mpz_class(static_cast<long>(1 + random() % 4)));
        a(i, j).canonicalize();
      }
    if (n > 1 && trial % 4 == 1)
      a(1, 1) = 0;  // an exchange at the first column
    if (n > 1 &&
        trial % 3 ==
            0)  // row n = row 1 / 3 - 2 row 2 (row 2 = row 1 for n = 2)
      for (int j = 1; j <= n; ++j)
        a(n, j) = a(1, j) / 3 - 2 * a(n > 2 ? 2 : 1, j);
    // Singular exactly when the rows times 36 (every denominator divides
    // it) have determinant 0 by the fraction-free elimination.
    std::vector<Big> scaled(static_cast<std::size_t>(n) * n);
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) {
        const Q x = a(i, j) * 36;
        scaled[static_cast<std::size_t>(j - 1) * n + (i - 1)] = x.get_num();
      }
    const bool dependent =
        fraction_free_determinant(n, Mat<Big>{scaled.data(), n}) == 0;
    const std::vector<Q> original = m;
    const Mat<const Q> A{original.data(), n};
    if (!rational_solve(n, cols, a)) {
      EXPECT_TRUE(dependent) << "trial " << trial;
      ++singular;
      continue;
    }
    EXPECT_FALSE(dependent) << "trial " << trial;
    ++solved;
    for (int i = 1; i <= n; ++i) {
      for (int j = 1; j <= n; ++j) EXPECT_EQ(a(i, j), i == j ? 1 : 0);
      for (int c = n + 1; c <= cols; ++c) {
        Q s = 0;
        for (int j = 1; j <= n; ++j) s += A(i, j) * a(j, c);
        EXPECT_EQ(s, A(i, c)) << "trial " << trial << " row " << i;
      }
    }
  }
  EXPECT_GT(solved, 100);
  EXPECT_GT(singular, 50);
}

// A 1 x 1 zero and a zero column are singular; a leading zero is not.
TEST(RationalSolve, PivotsOnTheFirstNonzeroRow) {
  std::vector<Q> z = {Q(0), Q(5)};
  EXPECT_FALSE(rational_solve(1, 2, Mat<Q>{z.data(), 1}));
  // [0 2 | 4; 3 0 | 9] -> x = (3, 2).
  std::vector<Q> m = {Q(0), Q(3), Q(2), Q(0), Q(4), Q(9)};
  const Mat<Q> a{m.data(), 2};
  ASSERT_TRUE(rational_solve(2, 3, a));
  EXPECT_EQ(a(1, 3), 3);
  EXPECT_EQ(a(2, 3), 2);
  std::vector<Q> c = {Q(1), Q(2), Q(0), Q(0), Q(1), Q(1)};
  EXPECT_FALSE(rational_solve(2, 3, Mat<Q>{c.data(), 2}));
}

// One step on (2, 3): row 2 divided by a(2, 3), column 3 cleared elsewhere;
// `first` leaves the columns before it alone.
TEST(RationalSolve, OnePivotStep) {
  // rows: [1 2 3 4], [2 0 4 6], [0 5 0 1]
  std::vector<Q> m = {Q(1), Q(2), Q(0), Q(2), Q(0), Q(5),
                      Q(3), Q(4), Q(0), Q(4), Q(6), Q(1)};
  const Mat<Q> a{m.data(), 3};
  rational_pivot(3, 4, a, 2, 3, 1);
  const Q expected[3][4] = {{Q(-1, 2), Q(2), Q(0), Q(-1, 2)},
                            {Q(1, 2), Q(0), Q(1), Q(3, 2)},
                            {Q(0), Q(5), Q(0), Q(1)}};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 4; ++j)
      EXPECT_EQ(a(i, j), expected[i - 1][j - 1]) << i << "," << j;
  std::vector<Q> b = {Q(7), Q(7), Q(2), Q(4), Q(6), Q(8)};
  const Mat<Q> t{b.data(), 2};
  rational_pivot(2, 3, t, 1, 2, 2);
  EXPECT_EQ(t(1, 1), 7);  // before `first`: untouched
  EXPECT_EQ(t(2, 1), 7);
  EXPECT_EQ(t(1, 2), 1);
  EXPECT_EQ(t(1, 3), 3);
  EXPECT_EQ(t(2, 2), 0);
  EXPECT_EQ(t(2, 3), 8 - 4 * 3);
}

}  // namespace
}  // namespace brevanto
