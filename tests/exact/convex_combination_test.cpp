// The exact checks behind the vertex filter's cheap certificates: a
// proposed convex combination, and a proposed separating hyperplane.
#include "exact/convex_combination.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "exact/exact_lp.hpp"

namespace brevanto {
namespace {

using Point = std::vector<std::int32_t>;

// The dimension comes from p, so every chosen point must have p's length. The check receives
// pointers into the points' own storage, which has to stay alive and unmoved until the call
// returns.
bool combination(const std::vector<Point>& chosen, const Point& p) {
  std::vector<const std::int32_t*> columns;
  for (const Point& q : chosen) columns.push_back(q.data());
  return exact_convex_combination(static_cast<int>(p.size()),
                                  static_cast<int>(chosen.size()),
                                  columns.data(), p.data());
}

TEST(ExactConvexCombination,
     AcceptsExactlyTheCombinationsWithNonnegativeWeights) {
  struct Case {
    const char* name;
    std::vector<Point> chosen;
    Point p;
    // The expected answer of the check, which is not always hull membership. In the case with
    // (0,0), (2,0), (4,0), the point (3,0) lies in the hull, yet the first two points alone give
    // it weights -1/2 and 3/2, so false is expected.
    bool in;
  };
  // With the triangle (0,0), (3,0), (0,3), the point (1,1) has weights 1/3, 1/3, 1/3, while (2,2)
  // needs -1/3, 2/3, 2/3 and is refused. In the cases near 2^31 the first coordinates differ by
  // 4294967294, more than 32 bits hold.
  const std::vector<Case> cases = {
      {"inside a triangle", {{0, 0}, {3, 0}, {0, 3}}, {1, 1}, true},
      {"a corner of the triangle", {{0, 0}, {3, 0}, {0, 3}}, {3, 0}, true},
      {"on an edge, weight 0 on the third point",
       {{0, 0}, {3, 0}, {0, 3}},
       {1, 0},
       true},
      {"outside: a negative weight", {{0, 0}, {3, 0}, {0, 3}}, {2, 2}, false},
      {"the point itself", {{5, -7, 2}}, {5, -7, 2}, true},
      {"another single point", {{5, -7, 2}}, {5, -7, 3}, false},
      {"on a segment in 3-d (fewer points than n + 1)",
       {{0, 0, 0}, {4, 2, 6}},
       {2, 1, 3},
       true},
      {"on the line past the segment",
       {{0, 0, 0}, {4, 2, 6}},
       {6, 3, 9},
       false},
      {"off the line: inconsistent", {{0, 0, 0}, {4, 2, 6}}, {2, 1, 4}, false},
      {"repeated point: the copy gets weight 0",
       {{0, 0}, {0, 0}, {4, 0}},
       {1, 0},
       true},
      {"collinear third point: dependent, weight 0",
       {{0, 0}, {4, 0}, {2, 0}},
       {3, 0},
       true},
      {"dependent point needed: the first independent ones fail",
       {{0, 0}, {2, 0}, {4, 0}},
       {3, 0},
       false},
      {"in a square's face, 3-d",
       {{0, 0, 5}, {2, 0, 5}, {0, 2, 5}},
       {1, 1, 5},
       true},
      {"weights 1/3: rational solve",
       {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
       {0, 0, 0},
       true},
      {"coordinates near 2^31",
       {{-2147483647, 0}, {2147483647, 0}},
       {0, 0},
       true},
      {"coordinates near 2^31, one past the middle",
       {{-2147483647, 1}, {2147483647, -1}},
       {0, 1},
       false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(combination(c.chosen, c.p), c.in) << c.name;
}

// n + 1 random points in n = 2..6 dimensions and points near them, at
// coordinate scales whose minors stay in 64 bits, pass them, and pass 128
// bits: for affinely independent points the answer is complete, so it
// must agree with the simplex method's exact hull test.
TEST(ExactConvexCombination, AgreesWithTheCompleteTestAtEveryScale) {
  // The fixed seed draws the same points on every run, so a failing trial can be repeated and the
  // counts checked at the end do not vary.
  std::mt19937_64 random(31);
  int inside = 0, outside = 0;
  for (const int bits : {4, 20, 30}) {
    for (int trial = 0; trial < 40; ++trial) {
      // Cycles through n = 2..6, giving eight trials of each dimension at each scale.
      const int n = 2 + trial % 5;
      const std::int64_t span = std::int64_t{1} << bits;
      // Uniform in [-span, span - 1]. The remainder is unsigned, so it is cast to a signed type
      // before span is subtracted; otherwise negative values would wrap.
      const auto coordinate = [&] {
        return static_cast<std::int32_t>(
            static_cast<std::int64_t>(random() % (2 * span)) - span);
      };
      std::vector<Point> chosen(static_cast<std::size_t>(n) + 1, Point(n));
      // The same points laid end to end, the layout the hull test reads, whereas combination
      // passes one pointer per point.
      std::vector<std::int32_t> columns;
      for (Point& q : chosen)
        for (std::int32_t& c : q) c = coordinate();
      for (const Point& q : chosen)
        columns.insert(columns.end(), q.begin(), q.end());
      for (int probe = 0; probe < 4; ++probe) {
        // A midpoint of two of the points (rounded down: often just
        // outside), a vertex, or a point nearby.
        const Point& a = chosen[random() % chosen.size()];
        // May pick the same point as a; the midpoint is then that vertex itself.
        const Point& b = chosen[random() % chosen.size()];
        Point p(n);
        for (int r = 0; r < n; ++r) {
          // The shift rounds toward minus infinity: coordinates -3 and 0 give -2, not -1.
          const std::int64_t mid = (std::int64_t{a[r]} + b[r]) >> 1;
          p[r] = static_cast<std::int32_t>(probe == 3 ? mid + 1 : mid);
        }
        const bool expected =
            exact_in_convex_hull(n, n + 1, columns.data(), p.data());
        EXPECT_EQ(combination(chosen, p), expected)
            << bits << " bits, n " << n << ", trial " << trial;
        (expected ? inside : outside) += 1;
      }
    }
  }
  // Agreement alone would say little if nearly all 480 probes fell on one side, so both answers
  // must occur often.
  EXPECT_GT(inside, 60);
  EXPECT_GT(outside, 60);
}

TEST(ExactSeparates, NeedsEveryPointStrictlyBelowThePoint) {
  // Four points stored one after another: (0,0), (2,0), (0,2), (2,2).
  const std::vector<std::int32_t> square = {0, 0, 2, 0, 0, 2, 2, 2};
  const Point p = {3, 1};
  const std::vector<std::int64_t> right = {1, 0};   // x = 2 < 3
  const std::vector<std::int64_t> tilted = {1, 1};  // (2,2) gives 4 = 4
  // The point gives -3 but the square gives 0 or -2, so the points lie on the wrong side.
  const std::vector<std::int64_t> wrong = {-1, 0};
  EXPECT_TRUE(exact_separates(2, 4, square.data(), right.data(), p.data()));
  EXPECT_FALSE(exact_separates(2, 4, square.data(), tilted.data(), p.data()));
  EXPECT_FALSE(exact_separates(2, 4, square.data(), wrong.data(), p.data()));
  // Products past 64 bits: w near 2^52, coordinates near 2^31.
  const std::vector<std::int32_t> far = {2147483646, -2147483647};
  // Exceeds the other point by one in the first coordinate only, so the two products, near 2^83,
  // differ by 2^52.
  const Point beyond = {2147483647, -2147483647};
  const std::vector<std::int64_t> big = {std::int64_t{1} << 52, 1};
  EXPECT_TRUE(exact_separates(2, 1, far.data(), big.data(), beyond.data()));
  // With the roles swapped the point has the smaller product, so the same normal must fail.
  EXPECT_FALSE(exact_separates(2, 1, beyond.data(), big.data(), far.data()));
}

}  // namespace
}  // namespace brevanto
