/*
 * Checks cell volumes against independent determinants, from small entries up to a volume too
 * large for 128 bits. OneCell turns an edge matrix into a store with a single cell, so a test
 * chooses the determinant through set_edges and reads its absolute value back with volume. The
 * reference is a Bareiss determinant, a worked number or an elimination in rationals.
 */
#include "volume/cell_volume.hpp"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "support/bareiss_oracle.hpp"
#include "volume/unimodular_determinant.hpp"

namespace brevanto {
namespace {

// Cell 1 of a one-cell store whose row i is the pair (2i-1, 2i) of `points`.
struct OneCell {
  int n;
  std::vector<std::int32_t> points;  // n x 2n
  std::vector<std::int32_t> cells;   // n x 2
  std::vector<std::int64_t> wide;
  std::vector<Int128> wider;

  explicit OneCell(int dim) : n(dim), points(dim * 2 * dim), cells(2 * dim) {
    // Labels are 1-based and stored by column: n = 2 gives cells = {1, 3, 2, 4}, the pairs (1, 2)
    // and (3, 4).
    for (int i = 1; i <= n; ++i) {
      cells[(i - 1)] = 2 * i - 1;
      cells[(i - 1) + n] = 2 * i;
    }
    wide.resize(n * n);
    wider.resize(n * n);
  }
  // Edge i = column i of `edges` (point 2i-1 = edge, point 2i = origin).
  void set_edges(const std::vector<std::int64_t>& edges) {
    for (int i = 0; i < n; ++i) {
      for (int r = 0; r < n; ++r) {
        // The second point of the pair is the origin, so the difference taken by cell_volume is
        // the edge itself. Entries must fit in 32 bits, or this cast changes them.
        points[r + (2 * i) * n] = static_cast<std::int32_t>(edges[r + i * n]);
        points[r + (2 * i + 1) * n] = 0;
      }
    }
  }
  bool volume(Int128& v) {
    return cell_volume(n, CIMat{points.data(), n}, CIMat{cells.data(), n}, 1,
                       CellVolumeWork{Mat<std::int64_t>{wide.data(), n},
                                      Mat<Int128>{wider.data(), n}},
                       v);
  }
  // The type of v selects the overload; this one computes the 128-bit volume first and then rounds
  // it to a double.
  bool volume(double& v) {
    return cell_volume(n, CIMat{points.data(), n}, CIMat{cells.data(), n}, 1,
                       CellVolumeWork{Mat<std::int64_t>{wide.data(), n},
                                      Mat<Int128>{wider.data(), n}},
                       v);
  }
};

TEST(CellVolume, SameAsThirtyTwoBitDeterminantOnSmallEntries) {
  std::mt19937 gen(7);
  for (int trial = 0; trial < 2000; ++trial) {
    const int n = 1 + trial % 6;
    std::uniform_int_distribution<int> dist(-5, 5);
    std::vector<std::int64_t> edges(n * n);
    std::vector<__int128> wide(n * n);
    for (int e = 0; e < n * n; ++e) wide[e] = edges[e] = dist(gen);
    OneCell cell(n);
    cell.set_edges(edges);
    double v = -1;
    ASSERT_TRUE(cell.volume(v));
    const __int128 expected = brevanto_test::bareiss_absolute(n, wide);
    // Equality of doubles is exact here: by Hadamard's bound the volume is at most (5 sqrt 6)^6 =
    // 3375000, far below 2^53.
    ASSERT_EQ(v, static_cast<double>(expected)) << "trial " << trial;
  }
}

TEST(CellVolume, ExactWhereThirtyTwoBitsWrap) {
  struct Case {
    const char* name;
    int n;
    std::vector<std::int64_t> edges;  // column-major
    double expected;
  };
  // The edges are columns, so the second case is |-2000000 * 1999999 - 7 * 3| = 2000000 * 1999999
  // + 21. Each expected value passes 32 bits but is still an exact double.
  const std::vector<Case> cases = {
      {"plane, 1e5 simplex", 2, {100000, 0, 0, 100000}, 1e10},
      {"plane, opposite edges",
       2,
       {-2000000, 3, 7, 1999999},
       2000000.0 * 1999999 + 21},
      {"space, 1e6 entries",
       3,
       {1000000, 0, 0, 0, 1000000, 0, 0, 0, 1000000},
       1e18},
  };
  for (const Case& c : cases) {
    OneCell cell(c.n);
    cell.set_edges(c.edges);
    double v = -1;
    ASSERT_TRUE(cell.volume(v)) << c.name;
    EXPECT_EQ(v, c.expected) << c.name;
  }
}

TEST(CellVolume, AgreesWithOracleOnLargeRandomEntries) {
  std::mt19937 gen(99);
  for (int trial = 0; trial < 500; ++trial) {
    const int n = 2 + trial % 3;
    std::uniform_int_distribution<int> dist(-1000000, 1000000);
    std::vector<std::int64_t> edges(n * n);
    for (auto& e : edges) e = dist(gen);
    OneCell cell(n);
    cell.set_edges(edges);
    double v = -1;
    ASSERT_TRUE(cell.volume(v)) << "trial " << trial;
    const Int128 expected = brevanto_test::bareiss_absolute(
        n, std::vector<Int128>(edges.begin(), edges.end()));
    // These volumes can pass 2^53, so both sides are rounded from 128-bit integers; a difference
    // smaller than the rounding would not show.
    ASSERT_EQ(v, static_cast<double>(expected)) << "trial " << trial;
  }
}

// Edge matrices whose column algorithm passes 128 bits in its intermediate
// entries although the volume does not: the first is the edge matrix of a
// mixed cell of a sheared five-dimensional system (|det| of 61 bits), the
// others random ones of dimension 5 (entries up to 2 * 10^6) and 6 (up to
// 3 * 10^5).
TEST(CellVolume, ExactWhereTheColumnAlgorithmPassesOneHundredTwentyEightBits) {
  const std::vector<std::int64_t> found = {
      -487457,  13245,    167512,  102876,  -927,   1443266, 19546,
      -420573,  -310243,  62861,   2006225, 23024,  -589910, -430811,
      83386,    -2166799, -5737,   661777,  463613, -69646,  -299663,
      -1057140, -384930,  2459861, 60353};
  OneCell cell(5);
  cell.set_edges(found);
  // A volume cannot be negative, so -1 shows up if the call leaves v unset.
  Int128 v = -1;
  ASSERT_TRUE(cell.volume(v));
  EXPECT_TRUE(v == static_cast<Int128>(1397269478466201282LL));
  std::mt19937 gen(2026);
  int past = 0;
  for (int trial = 0; trial < 400; ++trial) {
    const int n = 5 + trial % 2;
    // Hadamard's bound gives (2 * 10^6 sqrt 5)^5, about 1.8 * 10^33, for n = 5 and (3 * 10^5 sqrt
    // 6)^6, about 1.6 * 10^35, for n = 6. Both are below 2^127, so volume must succeed in each
    // trial.
    const int range = n == 5 ? 2000000 : 300000;  // |det| below 2^127
    std::uniform_int_distribution<int> dist(-range, range);
    std::vector<std::int64_t> edges(n * n);
    for (auto& e : edges) e = dist(gen);
    OneCell one(n);
    one.set_edges(edges);
    std::vector<Int128> copy(edges.begin(), edges.end());
    Int128 column = 0;
    // The column algorithm runs alone on a copy, and past counts the trials where its checked
    // 128-bit arithmetic gives up.
    past += determinant_steps<CheckedArithmetic<Int128>>(
                n, Mat<Int128>{copy.data(), n}, column)
                ? 0
                : 1;
    ASSERT_TRUE(one.volume(v)) << "trial " << trial;
    // Oracle: Gaussian elimination in rationals, compared in decimal.
    std::vector<mpq_class> q(edges.size());
    for (std::size_t e = 0; e < edges.size(); ++e)
      q[e] = static_cast<long>(edges[e]);
    mpq_class det = 1;
    for (int k = 0; k < n && det != 0; ++k) {
      // Any nonzero pivot will do, because rationals do not round. A column without one means a
      // zero determinant, and the signs flipped by row swaps are dropped by abs at the end.
      int p = k;
      while (p < n && q[k * n + p] == 0) ++p;  // column k, row p
      if (p == n) {
        det = 0;
        break;
      }
      for (int c = 0; c < n; ++c) std::swap(q[c * n + p], q[c * n + k]);
      det *= q[k * n + k];
      for (int r = k + 1; r < n; ++r) {
        // The factor must be a stored mpq_class: the first step of the inner loop (c = k) zeroes
        // the entry it was computed from.
        const mpq_class f = q[k * n + r] / q[k * n + k];
        for (int c = k; c < n; ++c) q[c * n + r] -= f * q[c * n + k];
      }
    }
    std::string digits;
    // The digits come out from the lowest up, so each goes to the front: 407 builds 7, 07, 407.
    // Zero never enters the loop and is handled below.
    for (Int128 x = v; x > 0; x /= 10)
      digits.insert(digits.begin(), static_cast<char>('0' + x % 10));
    if (digits.empty()) digits = "0";
    ASSERT_EQ(digits, mpz_class(abs(det)).get_str()) << "trial " << trial;
  }
  // Without this check the trials could stay within 128 bits and leave the GMP elimination
  // untested.
  EXPECT_GT(past, 0);  // some of them do pass 128 bits in the column algorithm
}

TEST(CellVolume, ReportsVolumesBeyondOneHundredTwentyEightBits) {
  const int n = 6;
  std::vector<std::int64_t> edges(n * n, 0);
  // The entry still fits in 32 bits, but the volume (2 * 10^9)^6 = 6.4 * 10^55 is far past 2^127,
  // so the call must return false.
  for (int i = 0; i < n; ++i) edges[i + i * n] = 2000000000;  // det 2^186-ish
  OneCell cell(n);
  cell.set_edges(edges);
  double v = -1;
  EXPECT_FALSE(cell.volume(v));
}

}  // namespace
}  // namespace brevanto
