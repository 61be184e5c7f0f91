// The fraction-free elimination in each tier: at the tiers' edges (a result
// or an intermediate entry on the last value of a type, and one past it),
// on rank-deficient and inconsistent systems, and against oracles that share
// none of its steps (the Leibniz expansion of the determinant, the rank as
// the order of the largest nonzero minor, the product A y = D b).
#include "arithmetic/fraction_free.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "arithmetic/tiers.hpp"

namespace brevanto {
namespace {

const char* const kOverflow = "overflow";

// A GMP integer in tier T; throws ArithmeticOverflow when it does not fit.
template <class T>
T in_tier(const Big& v) {
  if constexpr (kBig<T>) {
    return v;
  } else {
    const Big magnitude_of_v = abs(v);
    if (mpz_sizeinbase(magnitude_of_v.get_mpz_t(), 2) > 127)
      throw ArithmeticOverflow{};
    const Big high = magnitude_of_v >> 64;
    const Big low = magnitude_of_v - (high << 64);
    Wide w = static_cast<Wide>(high.get_ui());
    w = (w << 64) | static_cast<Wide>(low.get_ui());
    return narrow<T>(v < 0 ? -w : w);
  }
}

std::string text(std::int64_t v) { return Big(static_cast<long>(v)).get_str(); }
std::string text(Wide v) { return widen<Big>(v).get_str(); }
std::string text(const Big& v) { return v.get_str(); }

// A matrix given row by row as decimal text, in tier T, column-major.
template <class T>
std::vector<T> matrix(int rows, int cols, const std::vector<const char*>& e) {
  std::vector<T> m(static_cast<std::size_t>(rows) * cols);
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j)
      m[static_cast<std::size_t>(j) * rows + i] =
          in_tier<T>(Big(e[static_cast<std::size_t>(i) * cols + j]));
  return m;
}

enum class Op { kDeterminant, kRank, kSolve };

struct Case {
  const char* what;
  Op op;
  int rows, cols, unknowns;
  std::vector<const char*> entries;  // row by row
  const char* expected[3];           // in 64 bits, 128 bits, GMP
};

// The result of one case in tier T as text: the determinant; the rank; or
// "rank r pivots c.. | D x per right-hand column" ("none" when
// inconsistent).
template <class T>
std::string run(const Case& c) {
  try {
    std::vector<T> m = matrix<T>(c.rows, c.cols, c.entries);
    const Mat<T> a{m.data(), c.rows};
    switch (c.op) {
      case Op::kDeterminant:
        return text(fraction_free_determinant(c.rows, a));
      case Op::kRank:
        return std::to_string(fraction_free_rank(c.rows, c.cols, a));
      case Op::kSolve: {
        std::vector<int> pivots(static_cast<std::size_t>(c.rows) + 1, 0);
        const int r =
            fraction_free_solve(c.rows, c.cols, c.unknowns, a, pivots.data());
        if (r < 0) return "none";
        std::string s = "rank " + std::to_string(r) + " pivots";
        for (int t = 0; t < r; ++t) s += " " + std::to_string(pivots[t]);
        s += " |";
        for (int k = c.unknowns + 1; k <= c.cols; ++k)
          for (int t = 1; t <= r; ++t) s += " " + text(a(t, k));
        return s;
      }
    }
  } catch (const ArithmeticOverflow&) {
    return kOverflow;
  }
  return "";
}

constexpr const char* k63 = "9223372036854775807";    // INT64_MAX
constexpr const char* k63m = "-9223372036854775808";  // INT64_MIN
constexpr const char* k127 = "170141183460469231731687303715884105727";
constexpr const char* k127m = "-170141183460469231731687303715884105728";
constexpr const char* k2_62 = "4611686018427387904";
constexpr const char* k2_62m = "-4611686018427387904";
constexpr const char* k2_126 = "85070591730234615865843651857942052864";
constexpr const char* k2_63 = "9223372036854775808";
constexpr const char* k2_64m1 = "18446744073709551615";

TEST(FractionFree, EveryOperationAtTheEdgesOfEachTier) {
  const Case cases[] = {
      // A 2 x 2 determinant is one step: its value lands on the edges.
      {"det = INT64_MAX",
       Op::kDeterminant,
       2,
       2,
       2,
       {k63, "-1", "0", "1"},
       {k63, k63, k63}},
      {"det = INT64_MAX + 1",
       Op::kDeterminant,
       2,
       2,
       2,
       {k63, "-1", "1", "1"},
       {kOverflow, "9223372036854775808", "9223372036854775808"}},
      {"det = INT64_MIN",
       Op::kDeterminant,
       2,
       2,
       2,
       {k2_62m, "0", "0", "2"},
       {k63m, k63m, k63m}},
      {"det = INT64_MIN - 1",
       Op::kDeterminant,
       2,
       2,
       2,
       {k2_62m, "1", "1", "2"},
       {kOverflow, "-9223372036854775809", "-9223372036854775809"}},
      // A row exchange negates the last pivot: INT64_MIN becomes 2^63.
      {"det = -(INT64_MIN) after an exchange",
       Op::kDeterminant,
       2,
       2,
       2,
       {"0", "1", k63m, "5"},
       {kOverflow, "9223372036854775808", "9223372036854775808"}},
      // Products of 2^63 and 2^64 - 1 just inside 128 bits; their
      // difference on the 128-bit edges.
      {"det = 2^127 - 1",
       Op::kDeterminant,
       2,
       2,
       2,
       {k2_63, "-9223372036854775807", "1", k2_64m1},
       {kOverflow, k127, k127}},
      {"det = 2^127",
       Op::kDeterminant,
       2,
       2,
       2,
       {k2_63, "-9223372036854775808", "1", k2_64m1},
       {kOverflow, kOverflow, "170141183460469231731687303715884105728"}},
      {"det = -2^127",
       Op::kDeterminant,
       2,
       2,
       2,
       {"-9223372036854775808", k2_63, "1", k2_64m1},
       {kOverflow, k127m, k127m}},
      {"det = -2^127 - 1",
       Op::kDeterminant,
       2,
       2,
       2,
       {"-9223372036854775808", "9223372036854775809", "1", k2_64m1},
       {kOverflow, kOverflow, "-170141183460469231731687303715884105729"}},
      // The first step's entry 3 2^62 - 1 passes 64 bits; the determinant
      // 2^63 - 1 does not.
      {"an intermediate minor past 64 bits",
       Op::kDeterminant,
       3,
       3,
       3,
       {k2_62, "1", "0", "1", "3", "1", "0", "1", "1"},
       {kOverflow, k63, k63}},
      // A product passes 128 bits although the step's result would not.
      {"a product past 128 bits",
       Op::kDeterminant,
       2,
       2,
       2,
       {k2_126, k2_63, k2_63, "2"},
       {kOverflow, kOverflow, k2_126}},
      {"singular",
       Op::kDeterminant,
       3,
       3,
       3,
       {"1", "2", "3", "2", "4", "6", "7", "8", "9"},
       {"0", "0", "0"}},
      {"zero leading entries: exchanges",
       Op::kDeterminant,
       3,
       3,
       3,
       {"0", "0", "2", "0", "3", "0", "5", "0", "0"},
       {"-30", "-30", "-30"}},
      {"0 x 0", Op::kDeterminant, 0, 0, 0, {}, {"1", "1", "1"}},
      {"rank of a 3 x 4 of rank 2",
       Op::kRank,
       3,
       4,
       4,
       {"0", "2", "4", "6", "0", "1", "2", "3", "0", "3", "5", "7"},
       {"2", "2", "2"}},
      {"rank where the step passes 64 bits",
       Op::kRank,
       2,
       2,
       2,
       {k63, "2", "2", k63},
       {kOverflow, "2", "2"}},
      {"rank 0",
       Op::kRank,
       2,
       3,
       3,
       {"0", "0", "0", "0", "0", "0"},
       {"0", "0", "0"}},
      // x = (1, 2), D = 2 - 3 = -1: D x = (-1, -2).
      {"solve 2 x 2",
       Op::kSolve,
       2,
       3,
       2,
       {"1", "1", "3", "3", "2", "7"},
       {"rank 2 pivots 1 2 | -1 -2", "rank 2 pivots 1 2 | -1 -2",
        "rank 2 pivots 1 2 | -1 -2"}},
      // Column 2 depends on column 1: pivots 1 and 3, x2 = 0.
      {"solve with a dependent column",
       Op::kSolve,
       3,
       4,
       3,
       {"1", "2", "0", "1", "1", "2", "1", "3", "2", "4", "1", "4"},
       {"rank 2 pivots 1 3 | 1 2", "rank 2 pivots 1 3 | 1 2",
        "rank 2 pivots 1 3 | 1 2"}},
      {"solve inconsistent",
       Op::kSolve,
       2,
       3,
       2,
       {"1", "2", "1", "2", "4", "3"},
       {"none", "none", "none"}},
      // The elimination stays in 64 bits, D x_1 = -2^70 does not.
      {"back substitution past 64 bits",
       Op::kSolve,
       2,
       3,
       2,
       {"1", "1099511627776", "0", "0", "1", "1073741824"},
       {kOverflow, "rank 2 pivots 1 2 | -1180591620717411303424 1073741824",
        "rank 2 pivots 1 2 | -1180591620717411303424 1073741824"}},
      {"solve two right-hand sides",
       Op::kSolve,
       2,
       4,
       2,
       {"2", "0", "1", "0", "0", "3", "0", "1"},
       {"rank 2 pivots 1 2 | 3 0 0 2", "rank 2 pivots 1 2 | 3 0 0 2",
        "rank 2 pivots 1 2 | 3 0 0 2"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run<std::int64_t>(c), c.expected[0]) << c.what << ", 64 bits";
    EXPECT_EQ(run<Wide>(c), c.expected[1]) << c.what << ", 128 bits";
    EXPECT_EQ(run<Big>(c), c.expected[2]) << c.what << ", GMP";
  }
}

// in_narrowest_tier runs the attempt in the first tier that holds it.
TEST(FractionFree, TheNarrowestTierThatHoldsTheComputation) {
  const auto tier_of = [](std::vector<const char*> e) {
    return in_narrowest_tier([&](auto tier) {
      using T = typename decltype(tier)::Type;
      std::vector<T> m = matrix<T>(2, 2, e);
      fraction_free_determinant(2, Mat<T>{m.data(), 2});
      return kBig<T> ? 2 : sizeof(T) == 8 ? 0 : 1;
    });
  };
  EXPECT_EQ(tier_of({k63, "-1", "0", "1"}), 0);
  EXPECT_EQ(tier_of({k63, "-1", "1", "1"}), 1);
  EXPECT_EQ(tier_of({k2_126, "0", "0", "2"}), 2);
  EXPECT_EQ(tier_of({k63m, "0", "0", "1"}), 0);
}

// The Leibniz expansion over every permutation, in GMP integers.
Big leibniz(int n, const std::vector<Big>& m, std::vector<int>& perm, int k,
            int sign) {
  if (k == n) {
    Big p = sign;
    for (int j = 0; j < n; ++j)
      p *= m[static_cast<std::size_t>(j) * n + perm[j]];
    return p;
  }
  Big s = 0;
  for (int i = k; i < n; ++i) {
    std::swap(perm[k], perm[i]);
    s += leibniz(n, m, perm, k + 1, i == k ? sign : -sign);
    std::swap(perm[k], perm[i]);
  }
  return s;
}

// The rank as the order of the largest nonzero minor (rows x cols <= 5 x 5).
int minor_rank(int rows, int cols, const std::vector<Big>& m) {
  for (int k = std::min(rows, cols); k > 0; --k) {
    for (int rs = 0; rs < (1 << rows); ++rs) {
      if (__builtin_popcount(rs) != k) continue;
      for (int cs = 0; cs < (1 << cols); ++cs) {
        if (__builtin_popcount(cs) != k) continue;
        std::vector<Big> sub;
        for (int j = 0; j < cols; ++j)
          if (cs >> j & 1)
            for (int i = 0; i < rows; ++i)
              if (rs >> i & 1)
                sub.push_back(m[static_cast<std::size_t>(j) * rows + i]);
        std::vector<int> perm(k);
        for (int i = 0; i < k; ++i) perm[i] = i;
        if (leibniz(k, sub, perm, 0, 1) != 0) return k;
      }
    }
  }
  return 0;
}

template <class T>
std::vector<T> in_tier(const std::vector<Big>& m) {
  std::vector<T> out;
  for (const Big& v : m) out.push_back(in_tier<T>(v));
  return out;
}

Big as_big(std::int64_t v) { return Big(static_cast<long>(v)); }
Big as_big(Wide v) { return widen<Big>(v); }
Big as_big(const Big& v) { return v; }

// Random matrices of every shape up to 5 x 5, entries of 2 to 40 bits,
// many singular: determinant, rank and solve in every tier that holds them
// agree with the oracles; the GMP tier always holds them.
TEST(FractionFree, AgreesWithOraclesOnRandomMatrices) {
  std::mt19937_64 random(20270104);
  int held[3] = {0, 0, 0};
  for (int trial = 0; trial < 600; ++trial) {
    const int rows = 1 + static_cast<int>(random() % 5);
    const int unknowns = 1 + static_cast<int>(random() % 5);
    const int bits = std::vector<int>{2, 3, 12, 30, 40}[random() % 5];
    const long span = 1L << bits;
    std::vector<Big> m(static_cast<std::size_t>(rows) * (unknowns + 1));
    for (Big& v : m)
      v = static_cast<long>(random() %
                            static_cast<std::uint64_t>(2 * span + 1)) -
          span;
    // Often a row copied onto another, or twice another plus a third.
    if (rows > 2 && trial % 3 == 0)
      for (int j = 0; j <= unknowns; ++j)
        m[static_cast<std::size_t>(j) * rows] =
            2 * m[static_cast<std::size_t>(j) * rows + 1] -
            m[static_cast<std::size_t>(j) * rows + 2];
    const std::vector<Big> coefficients(
        m.begin(), m.begin() + static_cast<std::ptrdiff_t>(rows) * unknowns);
    const int r = minor_rank(rows, unknowns, coefficients);
    const bool consistent = minor_rank(rows, unknowns + 1, m) == r;
    Big det = 0;
    if (rows == unknowns) {
      std::vector<int> perm(rows);
      for (int i = 0; i < rows; ++i) perm[i] = i;
      det = leibniz(rows, coefficients, perm, 0, 1);
    }
    const auto check = [&](auto tier, int which) {
      using T = typename decltype(tier)::Type;
      try {
        std::vector<T> a = in_tier<T>(coefficients);
        EXPECT_EQ(fraction_free_rank(rows, unknowns, Mat<T>{a.data(), rows}),
                  r);
        if (rows == unknowns) {
          a = in_tier<T>(coefficients);
          EXPECT_EQ(
              as_big(fraction_free_determinant(rows, Mat<T>{a.data(), rows})),
              det);
        }
        a = in_tier<T>(m);
        const Mat<T> s{a.data(), rows};
        std::vector<int> pivots(static_cast<std::size_t>(rows));
        const int got =
            fraction_free_solve(rows, unknowns + 1, unknowns, s, pivots.data());
        ASSERT_EQ(got, consistent ? r : -1);
        if (got > 0) {
          // y = D x at the pivot columns, 0 elsewhere: A y = D b.
          const Big d = as_big(s(got, pivots[got - 1]));
          EXPECT_NE(d, 0);
          std::vector<Big> y(static_cast<std::size_t>(unknowns), 0);
          for (int t = 1; t <= got; ++t)
            y[pivots[t - 1] - 1] = as_big(s(t, unknowns + 1));
          for (int i = 0; i < rows; ++i) {
            Big lhs = 0;
            for (int j = 0; j < unknowns; ++j)
              lhs += m[static_cast<std::size_t>(j) * rows + i] * y[j];
            EXPECT_EQ(lhs, d * m[static_cast<std::size_t>(unknowns) * rows + i])
                << "trial " << trial;
          }
        }
        ++held[which];
      } catch (const ArithmeticOverflow&) {
        EXPECT_FALSE(kBig<T>);
      }
    };
    check(Tier<std::int64_t>{}, 0);
    check(Tier<Wide>{}, 1);
    check(Tier<Big>{}, 2);
  }
  // The trials reach past each machine tier.
  EXPECT_LT(held[0], held[1]);
  EXPECT_LT(held[1], held[2]);
}

}  // namespace
}  // namespace brevanto
