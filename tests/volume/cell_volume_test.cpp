#include "volume/cell_volume.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "support/bareiss_oracle.hpp"
#include "volume/exact_determinant.hpp"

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
        points[r + (2 * i) * n] = static_cast<std::int32_t>(edges[r + i * n]);
        points[r + (2 * i + 1) * n] = 0;
      }
    }
  }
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
    std::vector<std::int32_t> narrow(n * n);
    for (int e = 0; e < n * n; ++e)
      narrow[e] = static_cast<std::int32_t>(edges[e] = dist(gen));
    OneCell cell(n);
    cell.set_edges(edges);
    double v = -1;
    ASSERT_TRUE(cell.volume(v));
    std::int32_t expected = 0;
    exact_determinant(n, IMat{narrow.data(), n}, expected);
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
    ASSERT_EQ(v, static_cast<double>(expected)) << "trial " << trial;
  }
}

TEST(CellVolume, ReportsVolumesBeyondOneHundredTwentyEightBits) {
  const int n = 6;
  std::vector<std::int64_t> edges(n * n, 0);
  for (int i = 0; i < n; ++i) edges[i + i * n] = 2000000000;  // det 2^186-ish
  OneCell cell(n);
  cell.set_edges(edges);
  double v = -1;
  EXPECT_FALSE(cell.volume(v));
}

}  // namespace
}  // namespace brevanto
