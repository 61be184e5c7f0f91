// The binomial solver: its exact group of angle offsets against a brute
// force, its solutions against a direct evaluation of the system in complex
// long double, and the start systems of whole mixed subdivisions.
#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include "brevanto/brevanto.hpp"
#include "exact/solution_group.hpp"

namespace brevanto {
namespace {

using Exponents = std::vector<std::vector<std::int64_t>>;
using Complex = std::complex<double>;
using LongComplex = std::complex<long double>;

// det of a small integer matrix by cofactors (exact in 64 bits here).
std::int64_t determinant(const Exponents& e) {
  // Expands along row 0 and recurses on the minors until one entry is left, so e must be square
  // with at least one row. For [[2, 4], [1, 2]] this gives 2 * 2 - 4 * 1 = 0.
  const std::size_t n = e.size();
  if (n == 1) return e[0][0];
  std::int64_t d = 0;
  for (std::size_t j = 0; j < n; ++j) {
    Exponents minor;
    for (std::size_t i = 1; i < n; ++i) {
      std::vector<std::int64_t> row;
      for (std::size_t k = 0; k < n; ++k)
        if (k != j) row.push_back(e[i][k]);
      minor.push_back(row);
    }
    const std::int64_t c = e[0][j] * determinant(minor);
    d += (j % 2 == 0) ? c : -c;
  }
  return d;
}

// Row after row in one array, the layout in which the tests hand a matrix to solution_group. In
// flat(e).data() the temporary vector lives until the end of the full expression, so the pointer
// holds for the duration of the call.
std::vector<std::int64_t> flat(const Exponents& e) {
  std::vector<std::int64_t> f;
  for (const auto& row : e) f.insert(f.end(), row.begin(), row.end());
  return f;
}

// Draws whole matrices until one is nonsingular, since the tests take |det| as the number of
// solutions. The range must be at least 1: with 0 each draw is the zero matrix and the loop does
// not end.
Exponents random_matrix(std::mt19937_64& rng, int n, int range) {
  std::uniform_int_distribution<int> pick(-range, range);
  for (;;) {
    Exponents e(n, std::vector<std::int64_t>(n));
    for (auto& row : e)
      for (auto& v : row) v = pick(rng);
    if (determinant(e) != 0) return e;
  }
}

// Every G in [0, D)^n with E G = 0 (mod D), by brute force.
std::set<std::vector<std::uint64_t>> brute_group(const Exponents& e,
                                                 std::uint64_t d) {
  // Tries all d^n vectors, so callers have to keep d and n small; the size of the entries of E
  // does not matter for the cost.
  const std::size_t n = e.size();
  std::set<std::vector<std::uint64_t>> found;
  std::vector<std::uint64_t> g(n, 0);
  for (;;) {
    bool zero = true;
    for (std::size_t i = 0; i < n && zero; ++i) {
      // Signed 128 bits keep the sign of a negative entry. In 64 bits the product with the
      // unsigned g[k] would be taken modulo 2^64, and its remainder by d would be wrong.
      __int128 s = 0;
      for (std::size_t k = 0; k < n; ++k) s += __int128{e[i][k]} * g[k];
      zero = s % static_cast<__int128>(d) == 0;
    }
    if (zero) found.insert(g);
    // Counts up in base d with g[0] as the fastest digit: a digit that reaches d goes back to 0
    // and carries. For n = 2, d = 2 the order is (0,0), (1,0), (0,1), (1,1). Once the carry leaves
    // the last digit, k == n and each vector has been tried. With d = 1 this happens at once and
    // just the zero vector is found.
    std::size_t k = 0;
    while (k < n && ++g[k] == d) g[k++] = 0;
    if (k == n) return found;
  }
}

TEST(SolutionGroup, ListsExactlyTheGroupOfTheBruteForce) {
  std::mt19937_64 rng(7);
  for (int trial = 0; trial < 120; ++trial) {
    const int n = 1 + trial % 3;
    const Exponents e = random_matrix(rng, n, n == 1 ? 12 : 4);
    const std::uint64_t d =
        static_cast<std::uint64_t>(std::llabs(determinant(e)));
    // The brute force costs d^3 steps here, at most 64000 with this limit. Smaller n needs no
    // limit: entries up to 4 give d <= 32 for n = 2. The matrix is already drawn, so a skipped
    // trial does not shift the later ones.
    if (n == 3 && d > 40) continue;
    SolutionGroup group;
    ASSERT_TRUE(solution_group(n, flat(e).data(), group));
    // By the Smith form, E G = 0 (mod D) has the product of gcd(s_i, D) solutions. Every s_i
    // divides D = |det E|, so the product is D itself.
    ASSERT_EQ(group.order, d);
    std::set<std::vector<std::uint64_t>> listed;
    std::vector<std::uint64_t> g(n), work(n);
    for (std::uint64_t s = 0; s < d; ++s) {
      group_element(group, s, g.data(), work.data());
      listed.insert(g);
    }
    // An element listed twice would leave the set smaller than d, so this line tells repeats apart
    // from wrong elements.
    EXPECT_EQ(listed.size(), d) << "trial " << trial;
    EXPECT_EQ(listed, brute_group(e, d)) << "trial " << trial;
  }
}

TEST(SolutionGroup, HugeEntriesTakeTheGmpTierToTheSameGroup) {
  // U S with S = [[2, 0, 0], [1, 3, 0], [0, 0, 1]] (determinant 6) and U a
  // product of elementary matrices with multipliers near 2^29: entries of
  // 60 bits, whose gcd steps pass 128 bits.
  const Exponents e = {{576460764651454517, 1610612745, 864691146171875403},
                       {1073741841, 3, 1610612760},
                       {536870908, 1610612724, 1}};
  SolutionGroup group;
  ASSERT_TRUE(solution_group(3, flat(e).data(), group));
  // U has determinant 1 or -1, so the order is that of S. It is written out because the 64-bit
  // cofactors of determinant() would overflow on these entries.
  ASSERT_EQ(group.order, 6u);
  std::set<std::vector<std::uint64_t>> listed;
  std::vector<std::uint64_t> g(3), work(3);
  for (std::uint64_t s = 0; s < 6; ++s) {
    group_element(group, s, g.data(), work.data());
    listed.insert(g);
  }
  EXPECT_EQ(listed, brute_group(e, 6));
}

TEST(SolutionGroup, SingularMatricesListNothing) {
  // Row 1 is twice row 2, so the determinant is 0 and there is no finite group to list.
  const Exponents e = {{2, 4}, {1, 2}};
  SolutionGroup group;
  EXPECT_FALSE(solution_group(2, flat(e).data(), group));
}

// x^e in complex long double by repeated multiplication (e >= 0) or its
// inverse: the direct evaluation that the log-polar solver is checked by.
LongComplex power(LongComplex x, std::int64_t e) {
  // Square and multiply: b runs through x, x^2, x^4, .. and r collects those whose bit is set in
  // |e|. For e = -5 (binary 101) r becomes x * x^4, and the inverse is taken once at the end. With
  // e = 0 the loop is not entered and the result is 1; a negative e needs x != 0.
  LongComplex r = 1.0L, b = x;
  std::uint64_t m = e < 0 ? static_cast<std::uint64_t>(-e) : e;
  while (m) {
    if (m & 1) r *= b;
    b *= b;
    m >>= 1;
  }
  return e < 0 ? 1.0L / r : r;
}

// The largest |x^e_i / beta_i - 1| over all solutions, directly.
long double direct_residual(const Exponents& e,
                            const std::vector<Complex>& beta,
                            const BinomialSolutions& sol) {
  // Solution s occupies values[s * n] to values[s * n + n - 1]. Without solutions the result is 0,
  // which would pass a residual bound, so the tests assert the count first.
  long double worst = 0;
  const std::size_t n = e.size();
  for (std::size_t s = 0; s < sol.count(); ++s)
    for (std::size_t i = 0; i < n; ++i) {
      LongComplex v = 1.0L;
      for (std::size_t k = 0; k < n; ++k)
        v *= power(LongComplex(sol.values[s * n + k]), e[i][k]);
      worst = std::max(worst, std::abs(v / LongComplex(beta[i]) - 1.0L));
    }
  return worst;
}

// The least distance between two solutions, coordinate by coordinate
// relative to the coordinate's modulus.
double least_separation(const BinomialSolutions& sol) {
  // This start value is returned when there are fewer than two solutions, so the result means
  // something only from two on.
  double least = 1e300;
  const std::size_t n = sol.n;
  for (std::size_t s = 0; s < sol.count(); ++s)
    for (std::size_t t = s + 1; t < sol.count(); ++t) {
      double dist = 0;
      // The largest coordinate difference counts, because two solutions are distinct as soon as
      // they differ in one coordinate.
      for (std::size_t k = 0; k < n; ++k)
        dist = std::max(
            dist, std::abs(sol.values[s * n + k] - sol.values[t * n + k]) /
                      std::abs(sol.values[s * n + k]));
      least = std::min(least, dist);
    }
  return least;
}

TEST(BinomialSolutions, AllSolutionsOfRandomSystems) {
  std::mt19937_64 rng(11);
  // Moduli lie between e^-3 and e^3, about 0.05 to 20, so no right-hand side is 0, which the
  // solver rejects.
  std::uniform_real_distribution<double> angle(-3.14, 3.14), logm(-3, 3);
  for (int trial = 0; trial < 150; ++trial) {
    const int n = 1 + trial % 5;
    const Exponents e = random_matrix(rng, n, 4);
    std::vector<Complex> beta(n);
    for (auto& b : beta) b = std::polar(std::exp(logm(rng)), angle(rng));
    const BinomialSolutions sol = binomial_solutions(e, beta);
    const std::uint64_t d = std::llabs(determinant(e));
    ASSERT_EQ(sol.count(), d) << "trial " << trial;
    EXPECT_TRUE(sol.certified) << sol.problem;
    EXPECT_LT(sol.max_residual, 1e-12);
    // Checks the returned values independently of the residual that the solver reports about
    // itself.
    EXPECT_LT(direct_residual(e, beta, sol), 1e-12L) << "trial " << trial;
    // The separation compares all pairs, about two million at d = 2000; a single solution has no
    // pair.
    if (d > 1 && d <= 2000) {
      EXPECT_GT(least_separation(sol), 1e-9);
    }
  }
}

TEST(BinomialSolutions, LargeExponentsKeepTheirAngles) {
  // Scaled simplices: cells of volume near 10^5, and one exponent of 10^5
  // beside exponents of both signs.
  struct Case {
    Exponents e;
    std::uint64_t count;
  };
  // The counts are the determinants: 316^2 = 99856, 10^5, and 46 * 46 * 47 = 99452, where the
  // entries -1 and 3 add nothing.
  const std::vector<Case> cases = {
      {{{316, 0}, {0, 316}}, 99856},
      {{{10, 0, 0, 0, 0},
        {0, 10, 0, 0, 0},
        {0, 0, 10, 0, 0},
        {0, 0, 0, 10, 0},
        {0, 0, 0, 0, 10}},
       100000},
      {{{46, -1, 0}, {0, 46, 0}, {3, 0, 47}}, 99452},
  };
  for (const Case& c : cases) {
    const std::size_t n = c.e.size();
    std::vector<Complex> beta(n);
    // Gives each equation its own modulus and angle: 1 and 0.7 for i = 0, 2.2 and -3.3 for i = 4.
    // The unsigned i is converted to double before the subtraction, so the angle does go negative.
    for (std::size_t i = 0; i < n; ++i)
      beta[i] = std::polar(1.0 + 0.3 * i, 0.7 - i);
    const BinomialSolutions sol = binomial_solutions(c.e, beta);
    ASSERT_EQ(sol.count(), c.count);
    EXPECT_TRUE(sol.certified) << sol.problem;
    EXPECT_LT(sol.max_residual, 1e-12);
    EXPECT_LT(direct_residual(c.e, beta, sol), 1e-12L);
  }
}

TEST(BinomialSolutions, ModuliBeyondTheDoubleRangeAreReported) {
  // log|x| = E^-1 (700, -700) = (2100, -1400): past the double range,
  // though both right-hand sides are doubles.
  const BinomialSolutions sol =
      binomial_solutions({{1, 1}, {1, 2}}, {std::exp(700.0), std::exp(-700.0)});
  // The determinant is 1, so one solution is still counted. The range failure shows in certified
  // and problem and is not thrown as an Error.
  EXPECT_EQ(sol.count(), 1u);
  EXPECT_FALSE(sol.certified);
  EXPECT_EQ(sol.problem,
            "the solutions cannot be certified distinct in double precision "
            "(moduli outside the double range, or more than about 10^13 "
            "solutions)");
}

TEST(BinomialSolutions, BadSystemsAreErrors) {
  struct Case {
    Exponents e;
    std::vector<Complex> beta;
    std::string message;
  };
  // Positions in the messages count from 1. The last matrix is regular, but its determinant 2^26 *
  // 2^26 = 2^52 is past the limit of 2^50, so it shares the message of the singular one.
  const std::vector<Case> cases = {
      {{{2, 4}, {1, 2}},
       {1.0, 1.0},
       "the exponent matrix is singular or has more than 2^50 solutions"},
      {{{1, 0}, {0}}, {1.0, 1.0}, "exponent vector 2 has 1 entries, not 2"},
      {{{1, 0}, {0, 1}},
       {1.0},
       "a binomial system needs n exponent vectors and n values"},
      {{{1, 0}, {0, 1}}, {1.0, 0.0}, "value 2 is zero or not finite"},
      {{{1 << 26, 0}, {0, 1 << 26}},
       {1.0, 1.0},
       "the exponent matrix is singular or has more than 2^50 solutions"},
  };
  for (const Case& c : cases) {
    try {
      binomial_solutions(c.e, c.beta);
      // Reached when nothing was thrown. The failure is not fatal, so the remaining cases still
      // run.
      ADD_FAILURE() << c.message;
    } catch (const Error& error) {
      EXPECT_EQ(error.number(), 95);
      EXPECT_EQ(std::string(error.what()), c.message);
    }
  }
}

// The supports of cyclic-n: x_1 + .. + x_n, the sums of the products of k
// cyclically consecutive variables, and x_1 .. x_n - 1.
Supports cyclic(int n) {
  // Equation k has n points, one for each starting variable i, with indices wrapping around: n =
  // 5, k = 2, i = 4 sets entries 4 and 0. At k = n all n starts would give the same point, so the
  // last support is built separately.
  Supports s;
  for (int k = 1; k < n; ++k) {
    Support support;
    for (int i = 0; i < n; ++i) {
      Point p(n, 0);
      for (int j = 0; j < k; ++j) p[(i + j) % n] = 1;
      support.push_back(p);
    }
    s.push_back(support);
  }
  s.push_back({Point(n, 1), Point(n, 0)});
  return s;
}

TEST(StartSystem, EveryCellsSolutionsSolveItsStartSystem) {
  for (int n : {5, 6}) {
    const Supports supports = cyclic(n);
    const StartSystem system = start_system(supports, 3);
    std::uint64_t total = 0;
    for (std::size_t k = 0; k < system.cells.cells.size(); ++k) {
      const Cell& cell = system.cells.cells[k];
      const BinomialSolutions sol = start_solutions(supports, system, k);
      ASSERT_EQ(sol.count(), static_cast<std::size_t>(cell.volume.to_int64()));
      EXPECT_TRUE(sol.certified) << sol.problem;
      total += sol.count();
      // c(a) x^a + c(b) x^b = 0 for every equation, evaluated directly.
      for (std::size_t s = 0; s < sol.count(); ++s)
        for (int i = 0; i < n; ++i) {
          const auto term = [&](std::size_t j) {
            LongComplex v = system.coefficients[i][j];
            for (int q = 0; q < n; ++q)
              v *= power(LongComplex(sol.values[s * n + q]), supports[i][j][q]);
            return v;
          };
          const LongComplex a = term(cell.points[i][0]),
                            b = term(cell.points[i][1]);
          // Relative to one term, since the monomials may be large or small at a solution although
          // the coefficients have modulus 1.
          EXPECT_LT(std::abs(a + b) / std::abs(a), 1e-12L);
        }
    }
    EXPECT_EQ(total,
              static_cast<std::uint64_t>(system.cells.mixed_volume.to_int64()));
    // 70 and 156 are the known root counts of cyclic-5 and cyclic-6, so this catches an error that
    // the cells and the mixed volume share.
    EXPECT_EQ(total, n == 5 ? 70u : 156u);
    for (const auto& c : system.coefficients)
      for (const Complex& v : c) EXPECT_NEAR(std::abs(v), 1.0, 1e-15);
  }
}

TEST(StartSystem, CallersCoefficientsAndTheirErrors) {
  // The triangles of a linear and a quadratic equation in two variables: mixed volume 1 * 2 = 2,
  // the total expected below for whatever lifting and nonzero coefficients are passed.
  const Supports supports = {{{0, 0}, {1, 0}, {0, 1}},
                             {{0, 0}, {2, 0}, {0, 2}}};
  const Lifting lifting = mixed_cells(supports, 5).lifting;
  const Coefficients c = {{1.0, 2.0, {0.0, 1.0}}, {3.0, -1.0, 0.5}};
  const StartSystem system = start_system(supports, lifting, c);
  std::uint64_t total = 0;
  for (std::size_t k = 0; k < system.cells.cells.size(); ++k)
    total += start_solutions(supports, system, k).count();
  EXPECT_EQ(total, 2u);
  try {
    // Differs from the accepted c in one entry, 0 in place of i, so the error can come from that
    // coefficient alone.
    start_system(supports, lifting, {{1.0, 2.0, 0.0}, {3.0, -1.0, 0.5}});
    ADD_FAILURE();
  } catch (const Error& error) {
    EXPECT_EQ(std::string(error.what()),
              "coefficient 3 of support 1 is zero or not finite");
  }
}

}  // namespace
}  // namespace brevanto
