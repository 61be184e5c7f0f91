/*
 * Tests the column determinant and its extended gcd directly, without a cell store. Two small
 * wrappers fix the checked integer type and fail the test if an operation overflows. Worked cases
 * pin down single results, and random inputs are then checked by the Bezout identity and by a
 * Bareiss determinant.
 */
#include "volume/unimodular_determinant.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "support/bareiss_oracle.hpp"

namespace brevanto {
namespace {

// The column algorithm in checked 64-bit arithmetic and its extended gcd in
// checked 32-bit arithmetic (no case here overflows).
std::int64_t det_of(int n, const std::vector<std::int32_t>& columns) {
  std::vector<std::int64_t> wide(columns.begin(), columns.end());
  std::int64_t result = -1;
  // The steps work on the widened copy, so the caller's columns stay as they were. EXPECT is
  // needed because ASSERT cannot be used in a function that returns a value.
  EXPECT_TRUE(determinant_steps<CheckedArithmetic<std::int64_t>>(
      n, Mat<std::int64_t>{wide.data(), n}, result));
  return result;
}

void extended_gcd(std::int32_t a, std::int32_t b, std::int32_t& g,
                  std::int32_t& u, std::int32_t& v) {
  EXPECT_TRUE(gcd_steps<CheckedArithmetic<std::int32_t>>(a, b, g, u, v));
}

struct DetCase {
  const char* name;
  int n;
  std::vector<std::int32_t> columns;  // column-major
  std::int32_t expected;
};

TEST(UnimodularDeterminant, WorkedExamples) {
  // Expected values are absolute: columns (4,1),(6,1) give 4 * 1 - 6 * 1 = -2, listed as 2.
  const std::vector<DetCase> cases = {
      {"1x1", 1, {-7}, 7},
      {"columns (2,0),(1,3)", 2, {2, 0, 1, 3}, 6},
      {"same, swapped", 2, {1, 3, 2, 0}, 6},
      {"determinant -5", 2, {1, 0, 0, -5}, 5},
      {"first row zero", 2, {0, 1, 0, 2}, 0},
      {"columns (1,2),(2,4)", 2, {1, 2, 2, 4}, 0},
      {"columns (4,1),(6,1)", 2, {4, 1, 6, 1}, 2},
      {"identity 3", 3, {1, 0, 0, 0, 1, 0, 0, 0, 1}, 1},
      {"last diagonal zero", 3, {1, 0, 0, 0, 1, 0, 0, 0, 0}, 0},
  };
  for (const DetCase& c : cases) {
    EXPECT_EQ(det_of(c.n, c.columns), c.expected) << c.name;
  }
}

TEST(ExtendedGcd, CasesInOrder) {
  struct GcdCase {
    std::int32_t a, b, g, u, v;
  };
  // Bezout factors are not unique, so these rows fix which ones are chosen: for (4, 2) the factors
  // (1, -1) also give 2, but (0, 1) is expected.
  const std::vector<GcdCase> cases = {
      {0, 0, 0, 0, 0}, {0, 5, 5, 0, 1}, {7, 0, 7, 1, 0},
      {4, 2, 2, 0, 1}, {2, 4, 2, 1, 0}, {-6, 3, 3, 0, 1},
  };
  for (const GcdCase& c : cases) {
    std::int32_t g = 99, u = 99, v = 99;
    extended_gcd(c.a, c.b, g, u, v);
    EXPECT_EQ(g, c.g) << c.a << "," << c.b;
    EXPECT_EQ(u, c.u) << c.a << "," << c.b;
    EXPECT_EQ(v, c.v) << c.a << "," << c.b;
  }
}

TEST(ExtendedGcd, BezoutOnRandomPairs) {
  std::mt19937 gen(12345);
  std::uniform_int_distribution<std::int32_t> dist(-100000, 100000);
  for (int trial = 0; trial < 20000; ++trial) {
    const std::int32_t a = dist(gen), b = dist(gen);
    std::int32_t g = 0, u = 0, v = 0;
    extended_gcd(a, b, g, u, v);
    // The products are taken in 64 bits because u * a can pass 32 bits. Any common divisor of a
    // and b divides this sum, so with the divisibility checks below g is a greatest one, up to
    // sign.
    EXPECT_EQ(
        static_cast<std::int64_t>(u) * a + static_cast<std::int64_t>(v) * b, g);
    if (a != 0 || b != 0) {
      // ASSERT stops the test here, since a % g with g = 0 is undefined.
      ASSERT_NE(g, 0);
      EXPECT_EQ(a % g, 0);
      EXPECT_EQ(b % g, 0);
    }
  }
}

TEST(UnimodularDeterminant, AgreesWithIndependentExactOracle) {
  std::mt19937 gen(2026);
  for (int trial = 0; trial < 3000; ++trial) {
    const int n = 1 + trial % 7;
    const int range = (trial % 3 == 0) ? 2 : 9;
    std::uniform_int_distribution<std::int32_t> dist(-range, range);
    std::vector<std::int32_t> m(n * n);
    for (auto& x : m) x = dist(gen);
    // Some singular matrices: copy a column.
    if (trial % 5 == 0 && n >= 2) {
      // Column 2 becomes equal to column 1, which makes the determinant 0; a 1 x 1 matrix has no
      // second column to overwrite.
      for (int r = 0; r < n; ++r) m[r + n] = m[r];
    }
    std::vector<__int128> wide(m.begin(), m.end());
    __int128 expected = brevanto_test::bareiss_determinant(n, wide);
    // The oracle keeps the sign while det_of returns the absolute value. The bound (9 sqrt 7)^7,
    // about 4.3 * 10^9, passes 32 bits but fits the 64-bit cast.
    if (expected < 0) expected = -expected;
    ASSERT_EQ(det_of(n, m), static_cast<std::int64_t>(expected))
        << "trial " << trial;
  }
}

}  // namespace
}  // namespace brevanto
