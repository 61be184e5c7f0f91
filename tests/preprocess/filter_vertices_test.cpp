// Vertex filter: fixed supports with interior, edge, repeated, collinear and
// single points, and random small supports against an exact brute-force
// hull-vertex oracle.
#include "preprocess/filter_vertices.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "exact/exact_lp.hpp"
#include "lifting/random_source.hpp"
#include "preprocess/screen_interior_points.hpp"

namespace brevanto {
namespace {

using Point = std::vector<int>;
using Support = std::vector<Point>;

struct Filtered {
  std::vector<Support> supports;  // retained points, per support
  RandomState state_after;
};

// Runs the filter on `supports` (n of them, each point n coordinates) from
// the initial random state.
Filtered run_filter(int n, const std::vector<Support>& supports,
                    InteriorScreen screen = InteriorScreen::kOn) {
  std::vector<std::int32_t> input, counts;
  for (const Support& s : supports) {
    counts.push_back(static_cast<std::int32_t>(s.size()));
    for (const Point& p : s) input.insert(input.end(), p.begin(), p.end());
  }
  const int total = static_cast<int>(input.size()) / n;
  std::vector<std::int32_t> points(input.size() + 1, -77), vcounts(n, -1);
  std::int32_t point_count = -1;
  RandomState random = kInitialRandomState;
  filter_vertices(n, total, point_count, CIMat{input.data(), n},
                  IMat{points.data(), n}, CIVec{counts.data()},
                  IVec{vcounts.data()}, random, screen);
  Filtered out;
  out.state_after = random;
  int label = 0;
  int sum = 0;
  for (int k = 0; k < n; ++k) {
    Support kept;
    for (int j = 0; j < vcounts[k]; ++j, ++label) {
      kept.emplace_back(points.begin() + label * n,
                        points.begin() + (label + 1) * n);
    }
    out.supports.push_back(kept);
    sum += vcounts[k];
  }
  EXPECT_EQ(point_count, sum);
  // Columns past the point count stay unwritten.
  for (std::size_t i = static_cast<std::size_t>(sum) * n; i < points.size();
       ++i) {
    EXPECT_EQ(points[i], -77)
        << "entry " << i << " written past the point count";
  }
  return out;
}

TEST(FilterVertices, KeepsTheHullVerticesOfEachSupportInInputOrder) {
  struct Case {
    const char* name;
    int n;
    std::vector<Support> in, out;
  };
  const Case cases[] = {
      {"interior and edge points dropped",
       2,
       {{{0, 0}, {2, 0}, {0, 2}, {1, 0}, {1, 1}}, {{5, 5}}},
       {{{0, 0}, {2, 0}, {0, 2}}, {{5, 5}}}},
      {"repeated points: first copy kept",
       2,
       {{{1, 0}, {0, 1}, {1, 0}, {0, 0}, {0, 1}, {0, 0}}, {{3, 3}, {3, 3}}},
       {{{1, 0}, {0, 1}, {0, 0}}, {{3, 3}}}},
      {"collinear support: end points",
       2,
       {{{2, 1}, {0, 0}, {6, 3}, {4, 2}, {-2, -1}}, {{0, 0}, {1, 0}, {0, 1}}},
       {{{6, 3}, {-2, -1}}, {{0, 0}, {1, 0}, {0, 1}}}},
      {"one-point and empty supports",
       3,
       {{{7, -3, 2}}, {}, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
       {{{7, -3, 2}}, {}, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}},
      {"the same point in two supports",
       2,
       {{{0, 0}, {1, 1}, {2, 2}}, {{1, 1}, {3, 0}, {0, 3}}},
       {{{0, 0}, {2, 2}}, {{1, 1}, {3, 0}, {0, 3}}}},
      {"cube with interior, face and edge points",
       3,
       {{{1, 1, 1},
         {0, 0, 0},
         {2, 0, 0},
         {1, 0, 0},
         {0, 2, 0},
         {2, 2, 0},
         {1, 1, 2},
         {0, 0, 2},
         {2, 0, 2},
         {0, 2, 2},
         {2, 2, 2},
         {0, 0, 0}},
        {{0, 0, 0}},
        {{0, 0, 0}}},
       {{{0, 0, 0},
         {2, 0, 0},
         {0, 2, 0},
         {2, 2, 0},
         {0, 0, 2},
         {2, 0, 2},
         {0, 2, 2},
         {2, 2, 2}},
        {{0, 0, 0}},
        {{0, 0, 0}}}},
      {"triangle in a plane of space",
       3,
       {{{0, 0, 1}, {1, 1, 1}, {4, 0, 1}, {0, 4, 1}, {2, 2, 1}},
        {{1, 2, 3}},
        {{0, 0, 0}}},
       {{{0, 0, 1}, {4, 0, 1}, {0, 4, 1}}, {{1, 2, 3}}, {{0, 0, 0}}}},
      {"negative and large coordinates",
       2,
       {{{-1000000, 1000000},
         {0, 0},
         {1000000, 1000000},
         {-1000000, -1000000},
         {1000000, -1000000},
         {0, 1000000},
         {-1000000, 1000000}},
        {{-5, -7}, {-3, -7}, {-4, -7}}},
       {{{-1000000, 1000000},
         {1000000, 1000000},
         {-1000000, -1000000},
         {1000000, -1000000}},
        {{-5, -7}, {-3, -7}}}},
      {"dimension 1: end points kept", 1, {{{3}, {-4}, {9}}}, {{{-4}, {9}}}},
  };
  for (const Case& c : cases) {
    const Filtered got = run_filter(c.n, c.in);
    EXPECT_EQ(got.supports, c.out) << c.name;
  }
}

// Eight points of a box in dimension 6 (cut down from 10,000 uniform points
// in [0, 1000]^6), every one a hull vertex. The floating marking alone
// loses the first, (416, 269, 989, 643, 28, 506), to its tolerances; the
// screen's exact hull holds every point and keeps them all. The vertices are
// checked by exact rational arithmetic: no point lies in the hull of the
// others.
TEST(FilterVertices, KeepsAThinVertexThatTheFloatingMarkingLoses) {
  const int n = 6;
  const Support box = {
      {416, 269, 989, 643, 28, 506}, {523, 33, 991, 915, 34, 323},
      {786, 74, 966, 147, 27, 625},  {162, 825, 1000, 796, 4, 829},
      {610, 33, 958, 348, 12, 404},  {699, 662, 986, 26, 39, 153},
      {45, 242, 997, 178, 56, 557},  {278, 64, 626, 296, 990, 980}};
  for (std::size_t a = 0; a < box.size(); ++a) {
    std::vector<std::int32_t> others;
    for (std::size_t b = 0; b < box.size(); ++b) {
      if (b != a) others.insert(others.end(), box[b].begin(), box[b].end());
    }
    const std::vector<std::int32_t> p(box[a].begin(), box[a].end());
    EXPECT_FALSE(exact_in_convex_hull(n, static_cast<int>(box.size()) - 1,
                                      others.data(), p.data()))
        << "point " << a + 1;
  }
  std::vector<Support> supports(n, Support{Point(n, 0)});
  supports[0] = box;
  const Filtered got = run_filter(n, supports);
  EXPECT_EQ(got.supports, supports);
}

TEST(FilterVertices, DrawsItsReferencePointFromTheInitialState) {
  const Filtered got = run_filter(3, {{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}});
  EXPECT_EQ(got.state_after.s1, 801095798);  // the state after three draws
  EXPECT_EQ(got.state_after.s2, 44073136);
}

// ---- Exact brute-force oracle: p is a vertex of conv(D) for the distinct
// points D iff p is not in conv(D \ {p}); by Caratheodory it suffices to try
// every affinely independent subset of at most d + 1 points. Integer
// arithmetic only.

// Determinant of the k x k matrix a (k <= 3, row-major in a 3 x 3 array).
std::int64_t determinant(const std::int64_t a[3][3], int k) {
  if (k == 1) return a[0][0];
  if (k == 2) return a[0][0] * a[1][1] - a[0][1] * a[1][0];
  return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
         a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
         a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
}

// Is p (d <= 3 coordinates) in the convex hull of the points t[0..k]?
// Decided only for affinely independent t; false otherwise, where smaller
// subsets cover the question.
bool in_simplex(const Point& p, const std::vector<const Point*>& t) {
  const int d = static_cast<int>(p.size());
  const int k = static_cast<int>(t.size()) - 1;
  if (k == 0) return p == *t[0];
  // B (d x k) with columns t[b+1] - t[0]; rhs = p - t[0].
  std::int64_t B[3][3] = {};
  std::int64_t rhs[3] = {};
  for (int r = 0; r < d; ++r) {
    for (int b = 0; b < k; ++b) B[r][b] = (*t[b + 1])[r] - (*t[0])[r];
    rhs[r] = p[r] - (*t[0])[r];
  }
  // The first set of k rows with a nonzero minor.
  for (int mask = 0; mask < (1 << d); ++mask) {
    if (__builtin_popcount(static_cast<unsigned>(mask)) != k) continue;
    int rows[3] = {};
    int idx = 0;
    for (int r = 0; r < d; ++r) {
      if (mask & (1 << r)) rows[idx++] = r;
    }
    std::int64_t M[3][3] = {};
    for (int a = 0; a < k; ++a) {
      for (int b = 0; b < k; ++b) M[a][b] = B[rows[a]][b];
    }
    const std::int64_t det = determinant(M, k);
    if (det == 0) continue;
    // Cramer: lambda_b = num[b] / det.
    std::int64_t num[3] = {};
    for (int b = 0; b < k; ++b) {
      std::int64_t Mb[3][3];
      for (int a = 0; a < k; ++a) {
        for (int c = 0; c < k; ++c) Mb[a][c] = c == b ? rhs[rows[a]] : M[a][c];
      }
      num[b] = determinant(Mb, k);
    }
    // p must lie in the affine span: B num = det rhs on every row.
    for (int r = 0; r < d; ++r) {
      std::int64_t s = 0;
      for (int b = 0; b < k; ++b) s += B[r][b] * num[b];
      if (s != det * rhs[r]) return false;
    }
    // lambda >= 0 and sum lambda <= 1, scaled by det's sign.
    const std::int64_t sign = det > 0 ? 1 : -1;
    std::int64_t sum = 0;
    for (int b = 0; b < k; ++b) {
      if (sign * num[b] < 0) return false;
      sum += sign * num[b];
    }
    return sum <= sign * det;
  }
  return false;
}

// Is p in conv(others)? Tries every subset of 1..d+1 of the others.
bool in_hull_from(const Point& p, const std::vector<Point>& others, int d,
                  std::vector<const Point*>& t, std::size_t from) {
  if (!t.empty() && in_simplex(p, t)) return true;
  if (static_cast<int>(t.size()) == d + 1) return false;
  for (std::size_t i = from; i < others.size(); ++i) {
    t.push_back(&others[i]);
    if (in_hull_from(p, others, d, t, i + 1)) return true;
    t.pop_back();
  }
  return false;
}

bool in_hull(const Point& p, const std::vector<Point>& others, int d) {
  std::vector<const Point*> t;
  t.reserve(4);
  return in_hull_from(p, others, d, t, 0);
}

// The first copy, in input order, of every hull vertex.
Support oracle_vertices(const Support& s, int d) {
  Support distinct;
  for (const Point& p : s) {
    if (std::find(distinct.begin(), distinct.end(), p) == distinct.end())
      distinct.push_back(p);
  }
  Support out;
  for (const Point& p : distinct) {
    std::vector<Point> others;
    for (const Point& q : distinct) {
      if (q != p) others.push_back(q);
    }
    if (!in_hull(p, others, d)) out.push_back(p);
  }
  return out;  // distinct keeps first-occurrence order
}

TEST(FilterVertices, OracleSelfCheck) {
  EXPECT_EQ(
      oracle_vertices({{0, 0}, {2, 0}, {0, 2}, {1, 0}, {1, 1}, {2, 0}}, 2),
      (Support{{0, 0}, {2, 0}, {0, 2}}));
  EXPECT_EQ(oracle_vertices({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}}, 3),
            (Support{{0, 0, 0}, {3, 3, 3}}));
  EXPECT_EQ(
      oracle_vertices(
          {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}, {1, 1, 0}, {1, 0, 1}},
          3),
      (Support{{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}}));
}

// Random small supports with repeated points, in small boxes so that
// edges, faces and coplanar subsets are frequent.
TEST(FilterVertices, AgreesWithTheBruteForceOracleOnRandomSupports) {
  std::mt19937 gen(20240611);
  for (int d = 2; d <= 3; ++d) {
    for (int trial = 0; trial < 1000; ++trial) {
      const int box = 1 + trial % 3;  // coordinates in -box..box
      std::uniform_int_distribution<int> coord(-box, box);
      std::uniform_int_distribution<int> size(1, d == 2 ? 24 : 16);
      std::vector<Support> supports(d);
      for (Support& s : supports) {
        const int m = size(gen);
        for (int j = 0; j < m; ++j) {
          // One point in four repeats an earlier point of the support.
          if (!s.empty() && gen() % 4 == 0) {
            s.push_back(s[gen() % s.size()]);
            continue;
          }
          Point p(d);
          for (int& v : p) v = coord(gen);
          s.push_back(p);
        }
      }
      const Filtered got = run_filter(d, supports);
      for (int k = 0; k < d; ++k) {
        ASSERT_EQ(got.supports[k], oracle_vertices(supports[k], d))
            << "d = " << d << ", trial " << trial << ", support " << k + 1;
      }
    }
  }
}

// Dimensions 4 to 6, tiny boxes (many repeats, points on faces) and
// coordinates up to a million: the marking ends, keeps distinct input
// points including the lexicographically least and greatest, and the kept
// set is its own hull-vertex set (filtering it again changes nothing).
TEST(FilterVertices, AwkwardSupportsInHigherDimensionsKeepAStableVertexSet) {
  std::mt19937 gen(777);
  for (int d = 4; d <= 6; ++d) {
    for (int trial = 0; trial < 60; ++trial) {
      const int box = trial % 3 == 0 ? 1000000 : 1 + trial % 2;
      std::uniform_int_distribution<int> coord(-box, box);
      std::uniform_int_distribution<int> size(1, 40);
      std::vector<Support> supports(d);
      for (Support& s : supports) {
        const int m = size(gen);
        for (int j = 0; j < m; ++j) {
          if (!s.empty() && gen() % 4 == 0) {
            s.push_back(s[gen() % s.size()]);
            continue;
          }
          Point p(d);
          for (int& v : p) v = coord(gen);
          s.push_back(p);
        }
      }
      const Filtered got = run_filter(d, supports);
      const Filtered again = run_filter(d, got.supports);
      for (int k = 0; k < d; ++k) {
        SCOPED_TRACE("d = " + std::to_string(d) + ", trial " +
                     std::to_string(trial) + ", support " +
                     std::to_string(k + 1));
        const Support& kept = got.supports[k];
        EXPECT_EQ(again.supports[k], kept);
        for (std::size_t a = 0; a < kept.size(); ++a) {
          for (std::size_t b = a + 1; b < kept.size(); ++b)
            EXPECT_NE(kept[a], kept[b]);
        }
        const Support& in = supports[k];
        EXPECT_NE(std::find(kept.begin(), kept.end(),
                            *std::min_element(in.begin(), in.end())),
                  kept.end());
        EXPECT_NE(std::find(kept.begin(), kept.end(),
                            *std::max_element(in.begin(), in.end())),
                  kept.end());
      }
    }
  }
}

// One random support of m points in dimension d, of one of five kinds:
//   0: a box of side 2 b + 1 (b = 1, 2, 3, 10 or 1000);
//   1: collinear, a + t v for small integers t;
//   2: on the hyperplane x_d = x_1 - 2 x_2 + 3, in the plane on the line
//      x_2 = 2 x_1 + 1 (a flat support; in dimension 1 a plain box);
//   3: the corners of a cube of side 2 b, with points inside and on faces;
//   4: a simplex with points inside, on its facets and on its edges.
// One point in four repeats an earlier one.
Support random_support(std::mt19937& gen, int d, int m, int kind) {
  const int sides[] = {1, 2, 3, 10, 1000};
  const int b = sides[gen() % 5];
  std::uniform_int_distribution<int> coord(-b, b);
  Support s;
  Point a(d), v(d);
  for (int i = 0; i < d; ++i) {
    a[i] = coord(gen);
    v[i] = static_cast<int>(gen() % 5) - 2;
  }
  if (kind == 3) {
    for (int mask = 0; mask < (1 << d) && static_cast<int>(s.size()) < m;
         ++mask) {
      Point p(d);
      for (int i = 0; i < d; ++i) p[i] = (mask >> i) & 1 ? b : -b;
      s.push_back(p);
    }
  }
  if (kind == 4) {
    s.push_back(Point(d, 0));
    for (int i = 0; i < d; ++i) {
      Point p(d, 0);
      p[i] = 6 * b;
      s.push_back(p);
    }
  }
  while (static_cast<int>(s.size()) < m) {
    if (!s.empty() && gen() % 4 == 0) {
      s.push_back(s[gen() % s.size()]);
      continue;
    }
    Point p(d);
    for (int& x : p) x = coord(gen);
    if (kind == 1) {
      const int t = static_cast<int>(gen() % 9) - 4;
      for (int i = 0; i < d; ++i) p[i] = a[i] + t * v[i];
    } else if (kind == 2 && d >= 3) {
      p[d - 1] = p[0] - 2 * p[1] + 3;
    } else if (kind == 2 && d == 2) {
      p[1] = 2 * p[0] + 1;
    } else if (kind == 3 && gen() % 2 == 0) {
      p[gen() % d] = gen() % 2 ? b : -b;  // on a face
    } else if (kind == 4) {
      // Nonnegative coordinates summing to at most 6 b, often exactly
      // (a facet), some zero (lower faces).
      int left = 6 * b;
      for (int i = 0; i < d; ++i) {
        p[i] = gen() % 3 == 0 ? 0 : static_cast<int>(gen() % (left + 1));
        left -= p[i];
      }
      if (gen() % 2 == 0) p[gen() % d] += left;
    }
    s.push_back(p);
  }
  return s;
}

// 2,000 random supports in dimensions 1 to 6: the filter with and without
// its interior screen keeps the same points, and in dimensions 2 and 3
// (small supports) exactly the oracle's vertices. The screen must take a
// real part: it drops more than a quarter of the points the marking drops
// (the flat, one-dimensional and tiny supports it leaves alone are many),
// and its exact hull is the whole answer for more than half of the supports
// of two or more dimensions and n + 2 or more points.
TEST(FilterVertices, ScreenedFilterKeepsTheSameVerticesAsTheWholeMarking) {
  std::mt19937 gen(90210);
  int supports_done = 0;
  long dropped_by_screen = 0, dropped_in_all = 0;
  int exact_supports = 0, full_supports = 0;
  for (int trial = 0; supports_done < 2000; ++trial) {
    const int d = 1 + trial % 6;
    const bool oracle = (d == 2 || d == 3) && trial % 2 == 0;
    std::vector<Support> supports(d);
    for (int k = 0; k < d; ++k) {
      const int m = 1 + static_cast<int>(gen() % (oracle ? 18 : 90));
      supports[k] = random_support(gen, d, m, static_cast<int>(gen() % 5));
    }
    supports_done += d;
    const Filtered screened = run_filter(d, supports, InteriorScreen::kOn);
    const Filtered whole = run_filter(d, supports, InteriorScreen::kOff);
    for (int k = 0; k < d; ++k) {
      std::vector<std::int32_t> flat, keep(supports[k].size());
      for (const Point& p : supports[k])
        flat.insert(flat.end(), p.begin(), p.end());
      const int m = static_cast<int>(supports[k].size());
      bool exact = false;
      dropped_by_screen +=
          m - screen_interior_points(d, m, CIMat{flat.data(), d},
                                     IVec{keep.data()}, exact);
      exact_supports += exact ? 1 : 0;
      full_supports += d >= 2 && m >= d + 2 ? 1 : 0;
      dropped_in_all += m - static_cast<int>(whole.supports[k].size());
      ASSERT_EQ(screened.supports[k], whole.supports[k])
          << "d = " << d << ", trial " << trial << ", support " << k + 1;
      if (oracle) {
        ASSERT_EQ(screened.supports[k], oracle_vertices(supports[k], d))
            << "d = " << d << ", trial " << trial << ", support " << k + 1;
      }
    }
  }
  EXPECT_GT(4 * dropped_by_screen, dropped_in_all)
      << dropped_by_screen << " of " << dropped_in_all;
  // The screen's exact hull answers for a real share of the supports that
  // it can take (at least two dimensions, n + 2 points): the flat ones of
  // kinds 1 and 2 it leaves to the marking.
  EXPECT_GT(2 * exact_supports, full_supports)
      << exact_supports << " of " << full_supports;
}

}  // namespace
}  // namespace brevanto

namespace brevanto {
namespace {

// Random integer points: in the box [0, span]^n, or in the ball of radius
// span (interior-rich), or on the paraboloid x_n = sum of squares (every
// point a vertex).
Support cloud(std::mt19937& gen, int n, int m, int span, int kind) {
  std::uniform_int_distribution<int> u(-span, span);
  Support s;
  while (static_cast<int>(s.size()) < m) {
    Point p(n);
    long long square = 0;
    for (int i = 0; i < n; ++i) {
      p[i] = u(gen);
      square += static_cast<long long>(p[i]) * p[i];
    }
    if (kind == 1 && square > static_cast<long long>(span) * span) continue;
    if (kind == 2) {
      square -= static_cast<long long>(p[n - 1]) * p[n - 1];
      p[n - 1] = static_cast<int>(square / span);
    }
    s.push_back(p);
  }
  return s;
}

// The volume filter keeps, of every support, the first copy of each kept
// point in input order, all the vertices (the kOn filter's points), and
// nothing that is not in the support: a superset with the same convex
// hull. Supports that keep 10,000 points or fewer, and large ones whose
// screen completes (4-d and below here), come out exactly as with kOn; the
// large 6-d box keeps non-vertices, which shows the budget stops the
// screen, but never a repeated point.
TEST(FilterVertices, VolumeFilterKeepsEveryVertexAndOnlySupportPoints) {
  struct Case {
    const char* name;
    int n, m, span, kind;
    bool same_as_vertices;
  };
  const Case cases[] = {
      {"6-d box, 11000 points", 6, 11000, 500, 0, false},
      {"6-d ball, 3000 points", 6, 3000, 400, 1, true},
      {"5-d paraboloid, 1500 points", 5, 1500, 60, 2, true},
      {"3-d ball, 20000 points", 3, 20000, 300, 1, true},
      {"4-d box, 800 points", 4, 800, 30, 0, true},
      {"6-d box, 600 points", 6, 600, 100, 0, true},
  };
  std::mt19937 gen(5150);
  for (const Case& c : cases) {
    std::vector<Support> supports(c.n);
    supports[0] = cloud(gen, c.n, c.m, c.span, c.kind);
    // Every third point repeated, late.
    for (int j = 0; j < c.m; j += 3) supports[0].push_back(supports[0][j]);
    for (int k = 1; k < c.n; ++k) {
      supports[k] = cloud(gen, c.n, 12, 5, 0);
    }
    const Filtered volume = run_filter(c.n, supports, InteriorScreen::kVolume);
    const Filtered vertices = run_filter(c.n, supports, InteriorScreen::kOn);
    EXPECT_EQ(volume.state_after.s1, vertices.state_after.s1) << c.name;
    for (int k = 0; k < c.n; ++k) {
      const Support& kept = volume.supports[k];
      // Input order, first copies only, support points only.
      std::size_t at = 0;
      Support seen;
      for (const Point& p : kept) {
        while (at < supports[k].size() && supports[k][at] != p) ++at;
        ASSERT_LT(at, supports[k].size())
            << c.name << ": support " << k + 1 << " kept a point out of order";
        ASSERT_EQ(std::find(supports[k].begin(), supports[k].begin() + at, p),
                  supports[k].begin() + at)
            << c.name << ": a later copy kept";
        ++at;
      }
      for (const Point& v : vertices.supports[k]) {
        ASSERT_NE(std::find(kept.begin(), kept.end(), v), kept.end())
            << c.name << ": support " << k + 1 << " lost a vertex";
      }
      if (c.same_as_vertices || k > 0) {
        EXPECT_EQ(kept, vertices.supports[k])
            << c.name << ", support " << k + 1;
      } else {
        EXPECT_GT(kept.size(), vertices.supports[k].size()) << c.name;
        EXPECT_LE(kept.size(), static_cast<std::size_t>(c.m)) << c.name;
      }
    }
  }
}

}  // namespace
}  // namespace brevanto
