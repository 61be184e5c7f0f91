// Support ordering: the order chosen for count and shape patterns, and the
// rebuild of point matrix, lifting vector and label ranges.
#include "preprocess/order_supports.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace brevanto {
namespace {

using Point = std::vector<int>;
using Support = std::vector<Point>;

// Holds one arrangement of the supports, either as order_supports left it or as the test expects
// it. Coordinates lie flat, n per point, and first and last are 1-based label ranges with both
// ends included.
struct Ordered {
  std::vector<std::int32_t> counts, first, last, points;
  std::vector<double> lifting;
};

// Lifting value of input label j: 0.5 + j / 1000, distinct per point.
double lifting_of(int label) { return 0.5 + label / 1000.0; }

// Flattens the supports into contiguous arrays and lets order_supports rearrange counts, points
// and lifting in place, so the returned struct shows the state after the call. There must be n
// supports of n-coordinate points, since first and last get n entries.
Ordered run_order(int n, const std::vector<Support>& supports) {
  Ordered o;
  for (const Support& s : supports) {
    o.counts.push_back(static_cast<std::int32_t>(s.size()));
    for (const Point& p : s)
      o.points.insert(o.points.end(), p.begin(), p.end());
  }
  const int total = static_cast<int>(o.points.size()) / n;
  for (int j = 1; j <= total; ++j) o.lifting.push_back(lifting_of(j));
  // Labels start at 1, so a range entry left unwritten stays -1 and fails the comparison.
  o.first.assign(n, -1);
  o.last.assign(n, -1);
  order_supports(n, total, IVec{o.counts.data()}, IMat{o.points.data(), n},
                 IVec{o.first.data()}, IVec{o.last.data()},
                 DVec{o.lifting.data()});
  return o;
}

// What order_supports must give when support order[k] (1-based, input
// numbering) goes to place k.
Ordered expected_for(int n, const std::vector<Support>& supports,
                     const std::vector<int>& order) {
  // First input label of each support, a running sum of the counts: (2,5,3) gives 1, 3, 8.
  std::vector<int> start;
  int next = 1;
  for (const Support& s : supports) {
    start.push_back(next);
    next += static_cast<int>(s.size());
  }
  Ordered o;
  // Output labels run on without gaps in the new order. Counts (2,5,3) placed as 1, 3, 2 give the
  // ranges 1..2, 3..5 and 6..10.
  int label = 1;
  for (int k = 0; k < n; ++k) {
    const Support& s = supports[order[k] - 1];
    o.counts.push_back(static_cast<std::int32_t>(s.size()));
    o.first.push_back(label);
    label += static_cast<int>(s.size());
    o.last.push_back(label - 1);
    // Points keep their relative order inside a support, and each takes the lifting value of its
    // input label, so a point parted from its value is caught.
    for (std::size_t j = 0; j < s.size(); ++j) {
      o.points.insert(o.points.end(), s[j].begin(), s[j].end());
      o.lifting.push_back(
          lifting_of(start[order[k] - 1] + static_cast<int>(j)));
    }
  }
  return o;
}

// Points that are neither of linear nor of doubled shape.
const Point kFar3{3, 0, 0};
const Point kFar3b{0, 3, 1};
const Point kFar3c{5, 5, 5};

TEST(OrderSupports, ChoosesTheSearchOrder) {
  struct Case {
    const char* name;
    int n;
    std::vector<Support> supports;
    std::vector<int> order;
  };
  // Each order lists input support numbers by place. For counts (3,3,1), swapping the first and
  // last supports gives 3, 2, 1, whereas a stable sort would give 3, 1, 2. In the shape cases one
  // support leads and the rest follow by count: with counts (4,3,2) and support 2 leading, the
  // order is 2, 3, 1 instead of 3, 2, 1.
  const Case cases[] = {
      {"counts (3,3,1): exchange sort is not stable",
       3,
       {{kFar3, kFar3b, kFar3c}, {kFar3c, kFar3, kFar3b}, {{4, 4, 4}}},
       {3, 2, 1}},
      {"counts (2,5,3)",
       3,
       {{kFar3, kFar3b},
        {kFar3, kFar3b, kFar3c, {7, 0, 0}, {0, 7, 0}},
        {kFar3c, {0, 0, 9}, {9, 9, 0}}},
       {1, 3, 2}},
      {"two linear supports: the later leads",
       3,
       {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
        {kFar3, kFar3b}},
       {2, 3, 1}},
      {"a doubled support leads over a linear one",
       2,
       {{{0, 0}, {1, 0}}, {{0, 0}, {2, 0}, {0, 2}}},
       {2, 1}},
      {"of two doubled supports the first leads",
       3,
       {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}},
        {{0, 0, 0}, {2, 0, 0}}},
       {2, 3, 1}},
      {"linear support with every count n",
       2,
       {{{3, 1}, {1, 3}}, {{0, 0}, {1, 0}}},
       {2, 1}},
      {"one count other than n, and it is 2: linear ignored",
       3,
       {{kFar3, kFar3b, kFar3c},
        {kFar3c, {1, 2, 3}},
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}},
       {2, 1, 3}},
      {"one count other than n, and it is 1: linear leads",
       3,
       {{kFar3, kFar3b, kFar3c}, {kFar3c}, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}},
       {3, 2, 1}},
      {"negative coordinates pass the linear test",
       2,
       {{{4, 4}, {5, 1}}, {{-3, 1}, {1, -2}, {0, 0}}},
       {2, 1}},
      {"two coordinates equal to 1 fail the linear test",
       2,
       {{{4, 4}, {5, 1}}, {{1, 1}, {0, -1}, {0, 0}}},
       {1, 2}},
      {"doubled shape needs exactly 0 or 2",
       2,
       {{{0, 0}, {1, 0}}, {{0, 0}, {2, 0}, {0, -2}}},
       {1, 2}},
      {"n = 1", 1, {{{0}, {5}, {-2}}}, {1}},
      {"already in order",
       3,
       {{{kFar3}}, {kFar3, kFar3b}, {kFar3, kFar3b, kFar3c}},
       {1, 2, 3}},
  };
  for (const Case& c : cases) {
    const Ordered got = run_order(c.n, c.supports);
    const Ordered want = expected_for(c.n, c.supports, c.order);
    EXPECT_EQ(got.counts, want.counts) << c.name;
    EXPECT_EQ(got.first, want.first) << c.name;
    EXPECT_EQ(got.last, want.last) << c.name;
    EXPECT_EQ(got.points, want.points) << c.name;
    // Exact equality of doubles is fine here, because both sides come from the same lifting_of
    // expression and the values should only be moved.
    EXPECT_EQ(got.lifting, want.lifting) << c.name;
  }
}

// Checks the ranges against literal numbers, independently of expected_for.
TEST(OrderSupports, LabelRangesOfCounts253) {
  const Ordered got =
      run_order(3, {{kFar3, kFar3b},
                    {kFar3, kFar3b, kFar3c, {7, 0, 0}, {0, 7, 0}},
                    {kFar3c, {0, 0, 9}, {9, 9, 0}}});
  EXPECT_EQ(got.counts, (std::vector<std::int32_t>{2, 3, 5}));
  EXPECT_EQ(got.first, (std::vector<std::int32_t>{1, 3, 6}));
  EXPECT_EQ(got.last, (std::vector<std::int32_t>{2, 5, 10}));
  // Support 3 (input labels 8..10) now holds labels 3..5.
  EXPECT_EQ(got.lifting[2], lifting_of(8));
  EXPECT_EQ(got.lifting[4], lifting_of(10));
  // Index 5 is label 6, the first point of the five-point support now in last place; its input
  // label was 3, so the value is 0.503.
  EXPECT_EQ(got.lifting[5], lifting_of(3));
}

}  // namespace
}  // namespace brevanto
