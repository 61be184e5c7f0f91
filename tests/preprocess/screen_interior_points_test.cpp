// Interior screen: drops interior, edge and face points, keeps every copy
// of every hull vertex, drops nothing from flat supports, and stays exact
// (no overflow, no wrong drop) on coordinates of +-(2^31 - 1).
#include "preprocess/screen_interior_points.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "exact/exact_lp.hpp"

namespace brevanto {
namespace {

using Point = std::vector<std::int64_t>;

// keep flags of the screen, 1-based positions mapped to 0-based.
std::vector<int> screen(const std::vector<Point>& pts) {
  const int n = static_cast<int>(pts.front().size());
  const int m = static_cast<int>(pts.size());
  std::vector<std::int32_t> a;
  for (const Point& p : pts) {
    for (std::int64_t v : p) a.push_back(static_cast<std::int32_t>(v));
  }
  std::vector<std::int32_t> keep(static_cast<std::size_t>(m), -5);
  const std::int32_t kept =
      screen_interior_points(n, m, CIMat{a.data(), n}, IVec{keep.data()});
  std::int32_t count = 0;
  for (std::int32_t k : keep) {
    EXPECT_TRUE(k == 0 || k == 1);
    count += k;
  }
  EXPECT_EQ(kept, count);
  return std::vector<int>(keep.begin(), keep.end());
}

// ---- Oracle: p is strictly inside conv(P) iff it lies strictly below
// every facet plane; the facet planes are the planes through n points of P
// with all of P on one closed side (P full-dimensional). Brute force over
// n-subsets in 128-bit arithmetic; coordinates must stay small (|x| <
// 2^20).
using Int128 = __int128;

Int128 det(std::vector<Int128> a, int k) {  // row-major k x k, Gaussian
  // elimination over fractions would be slower; cofactor expansion, k <= 4.
  if (k == 0) return 1;
  if (k == 1) return a[0];
  Int128 s = 0;
  for (int c = 0; c < k; ++c) {
    std::vector<Int128> sub;
    for (int r = 1; r < k; ++r) {
      for (int cc = 0; cc < k; ++cc) {
        if (cc != c) sub.push_back(a[r * k + cc]);
      }
    }
    const Int128 term = a[c] * det(sub, k - 1);
    s += (c % 2 == 0) ? term : -term;
  }
  return s;
}

// Facet planes nu . x <= b of conv(pts), or empty when pts is flat.
std::vector<std::vector<Int128>> facet_planes(const std::vector<Point>& pts) {
  const int n = static_cast<int>(pts.front().size());
  const int m = static_cast<int>(pts.size());
  std::vector<std::vector<Int128>> planes;
  std::vector<int> s(n);
  for (int i = 0; i < n; ++i) s[i] = i;
  bool full = false;
  for (;;) {
    std::vector<Int128> nu(n);
    bool zero = true;
    for (int c = 0; c < n; ++c) {
      std::vector<Int128> a;
      for (int r = 1; r < n; ++r) {
        for (int cc = 0; cc < n; ++cc) {
          if (cc != c) a.push_back(pts[s[r]][cc] - pts[s[0]][cc]);
        }
      }
      nu[c] = (c % 2 == 0 ? 1 : -1) * det(a, n - 1);
      if (nu[c] != 0) zero = false;
    }
    if (!zero) {
      Int128 b = 0;
      for (int c = 0; c < n; ++c) b += nu[c] * pts[s[0]][c];
      bool above = false, below = false;
      for (const Point& q : pts) {
        Int128 v = -b;
        for (int c = 0; c < n; ++c) v += nu[c] * q[c];
        above |= v > 0;
        below |= v < 0;
      }
      full |= above || below;
      if (!(above && below) && (above || below)) {
        if (above) {
          for (Int128& x : nu) x = -x;
          b = -b;
        }
        nu.push_back(b);
        planes.push_back(nu);
      }
    }
    int i = n - 1;
    while (i >= 0 && s[i] == m - n + i) --i;
    if (i < 0) break;
    ++s[i];
    for (int j = i + 1; j < n; ++j) s[j] = s[j - 1] + 1;
  }
  if (!full) planes.clear();
  return planes;
}

TEST(ScreenInteriorPoints, DropsEveryPointButTheCopiesOfTheVertices) {
  struct Case {
    const char* name;
    std::vector<Point> points;
    std::vector<int> keep;
  };
  const Case cases[] = {
      {"square: corners and a repeated corner kept",
       {{0, 0}, {4, 0}, {2, 2}, {4, 4}, {0, 4}, {2, 0}, {4, 2}, {0, 0}, {1, 3}},
       {1, 1, 0, 1, 1, 0, 0, 1, 0}},
      {"cube: centre, face centre and edge point dropped",
       {{0, 0, 0},
        {2, 0, 0},
        {0, 2, 0},
        {2, 2, 0},
        {0, 0, 2},
        {2, 0, 2},
        {0, 2, 2},
        {2, 2, 2},
        {1, 1, 1},
        {1, 1, 2},
        {2, 1, 0},
        {1, 1, 1}},
       {1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0}},
      {"simplex in dimension 4: facet and interior points dropped",
       {{0, 0, 0, 0},
        {8, 0, 0, 0},
        {0, 8, 0, 0},
        {0, 0, 8, 0},
        {0, 0, 0, 8},
        {1, 1, 1, 1},
        {2, 2, 2, 2},
        {1, 1, 1, 3},
        {0, 1, 1, 1}},
       {1, 1, 1, 1, 1, 0, 0, 0, 0}},
      {"flat support in space: nothing dropped",
       {{0, 0, 5}, {4, 0, 5}, {0, 4, 5}, {4, 4, 5}, {1, 1, 5}, {2, 2, 5}},
       {1, 1, 1, 1, 1, 1}},
      {"collinear support in the plane: nothing dropped",
       {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {7, 7}},
       {1, 1, 1, 1, 1}},
      {"dimension 1: nothing dropped", {{0}, {5}, {2}, {3}}, {1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(screen(c.points), c.keep) << c.name;
  }
}

// Corners of the cube [-(2^31 - 1), 2^31 - 1]^n with its centre, a point
// just inside a face, a point on a face and a repeated corner: the products
// reach 2^62 and more, the answer stays exact.
TEST(ScreenInteriorPoints, IsExactOnTheLargestCoordinates) {
  const std::int64_t M = 2147483647;
  for (int n = 2; n <= 5; ++n) {
    std::vector<Point> pts;
    for (int mask = 0; mask < (1 << n); ++mask) {
      Point p(n);
      for (int i = 0; i < n; ++i) p[i] = (mask >> i) & 1 ? M : -M;
      pts.push_back(p);
    }
    const int corners = static_cast<int>(pts.size());
    pts.push_back(Point(n, 0));  // centre: dropped
    Point near(n, 0);            // just inside face x_1 = M
    near[0] = M - 1;
    pts.push_back(near);
    Point face(n, 0);  // on face x_1 = -M
    face[0] = -M;
    pts.push_back(face);
    pts.push_back(pts[corners - 1]);  // a repeated corner: kept
    Point skew(n, -M + 1);            // just inside a corner
    pts.push_back(skew);
    const std::vector<int> keep = screen(pts);
    SCOPED_TRACE("n = " + std::to_string(n));
    for (int j = 0; j < corners; ++j) EXPECT_EQ(keep[j], 1) << "corner " << j;
    EXPECT_EQ(keep[corners], 0);
    EXPECT_EQ(keep[corners + 1], 0);
    EXPECT_EQ(keep[corners + 2], 0);
    EXPECT_EQ(keep[corners + 3], 1);
    EXPECT_EQ(keep[corners + 4], 0);
  }
  // Points in general position at the extreme coordinates: where 128 bits
  // would not hold the planes the screen keeps points; it never drops a
  // point that is not strictly inside.
  std::mt19937_64 gen(31);
  std::uniform_int_distribution<std::int64_t> coord(-M, M);
  for (int n = 2; n <= 5; ++n) {
    for (int trial = 0; trial < 20; ++trial) {
      std::vector<Point> pts;
      for (int mask = 0; mask < (1 << n); ++mask) {
        Point p(n);
        for (int i = 0; i < n; ++i) {
          p[i] = (mask >> i) & 1 ? M - (coord(gen) & 1023)
                                 : -M + (coord(gen) & 1023);
        }
        pts.push_back(p);
      }
      for (int j = 0; j < 30; ++j) {
        Point p(n);
        for (std::int64_t& v : p) v = coord(gen) / 2;  // inside the corners
        pts.push_back(p);
      }
      const std::vector<int> keep = screen(pts);
      for (int j = 0; j < (1 << n); ++j) {
        EXPECT_EQ(keep[j], 1) << "n = " << n << ", trial " << trial;
      }
    }
  }
}

// Is p a vertex of the full-dimensional conv(pts)? The normals of the
// facet planes through p have rank n.
bool is_vertex(const std::vector<std::vector<Int128>>& planes, const Point& p) {
  const int n = static_cast<int>(p.size());
  std::vector<std::vector<Int128>> rows;
  for (const auto& f : planes) {
    Int128 v = -f[n];
    for (int c = 0; c < n; ++c) v += f[c] * p[c];
    if (v == 0) rows.emplace_back(f.begin(), f.begin() + n);
  }
  // Rank by elimination over the rationals, kept integral (Bareiss-free:
  // entries stay small here).
  int rank = 0;
  for (int c = 0; c < n && rank < static_cast<int>(rows.size()); ++c) {
    std::size_t piv = rank;
    while (piv < rows.size() && rows[piv][c] == 0) ++piv;
    if (piv == rows.size()) continue;
    std::swap(rows[rank], rows[piv]);
    for (std::size_t i = rank + 1; i < rows.size(); ++i) {
      const Int128 a = rows[i][c], b = rows[rank][c];
      Int128 g = 0;
      for (int j = 0; j < n; ++j) {
        rows[i][j] = rows[i][j] * b - rows[rank][j] * a;
        Int128 x = rows[i][j] < 0 ? -rows[i][j] : rows[i][j];
        while (x != 0) {
          const Int128 t = g % x;
          g = x;
          x = t;
        }
      }
      if (g > 1) {
        for (int j = 0; j < n; ++j) rows[i][j] /= g;
      }
    }
    ++rank;
  }
  return rank == n;
}

// Random small supports with repeats, in small boxes (many points on edges
// and faces) and on hyperplanes: every copy of every vertex is kept, and
// nothing of a flat support is dropped.
TEST(ScreenInteriorPoints, KeepsEveryVertexOnRandomSupports) {
  std::mt19937 gen(4242);
  for (int n = 2; n <= 4; ++n) {
    for (int trial = 0; trial < 150; ++trial) {
      const int box = 1 + trial % 4;
      std::uniform_int_distribution<int> coord(-box, box);
      const int m = 6 + static_cast<int>(gen() % (n == 4 ? 18 : 30));
      const bool flat = trial % 10 == 9;  // x_n = 2 x_1 + 1
      std::vector<Point> pts;
      for (int j = 0; j < m; ++j) {
        if (!pts.empty() && gen() % 5 == 0) {
          pts.push_back(pts[gen() % pts.size()]);
          continue;
        }
        Point p(n);
        for (std::int64_t& v : p) v = coord(gen);
        if (flat) p[n - 1] = 2 * p[0] + 1;
        pts.push_back(p);
      }
      const std::vector<int> keep = screen(pts);
      const auto planes = facet_planes(pts);
      for (int j = 0; j < m; ++j) {
        if (!planes.empty() && !is_vertex(planes, pts[j])) continue;
        EXPECT_EQ(keep[j], 1)
            << "n = " << n << ", trial " << trial << ", point " << j;
      }
      if (flat) {
        for (int k : keep) EXPECT_EQ(k, 1);
      }
    }
  }
}

// Whether pts[j] is a vertex of conv(pts): it is not a convex combination
// of the points that differ from it (exact rational simplex, GMP).
bool is_vertex_exact(const std::vector<Point>& pts, std::size_t j) {
  const int n = static_cast<int>(pts[j].size());
  std::vector<std::int32_t> others, p;
  int m = 0;
  for (const Point& q : pts) {
    if (q == pts[j]) continue;
    for (std::int64_t v : q) others.push_back(static_cast<std::int32_t>(v));
    ++m;
  }
  for (std::int64_t v : pts[j]) p.push_back(static_cast<std::int32_t>(v));
  return m == 0 || !exact_in_convex_hull(n, m, others.data(), p.data());
}

// Supports at the extreme coordinates in dimensions 4..6: the points
// +-(2^31 - 1) e_i (a first simplex with small planes), random points of
// the cube [-(2^31 - 1), 2^31 - 1]^n, one of them repeated, and points
// near the centre. The cofactors of the facets through several random
// points overflow 128 bits in the middle of the fraction-free elimination.
// Every copy of every vertex is kept, and when the screen says its hull is
// exact the kept points are exactly the vertices (the GMP simplex decides).
TEST(ScreenInteriorPoints, OverflowingPlanesNeverDecideAPoint) {
  const std::int64_t M = 2147483647;
  std::mt19937_64 gen(2027);
  std::uniform_int_distribution<std::int64_t> coord(-M, M);
  for (int n = 4; n <= 6; ++n) {
    for (int trial = 0; trial < 12; ++trial) {
      std::vector<Point> pts;
      for (int i = 0; i < n; ++i) {
        for (const std::int64_t side : {M, -M}) {
          Point p(n, 0);
          p[i] = side;
          pts.push_back(p);
        }
      }
      for (int j = 0; j < 2 + trial % 5; ++j) {
        Point p(n);
        for (std::int64_t& v : p) v = coord(gen);
        pts.push_back(p);
      }
      pts.push_back(pts.back());  // a repeated point
      for (int j = 0; j < 4; ++j) {
        Point p(n);
        for (std::int64_t& v : p) v = coord(gen) / (4 * n);
        pts.push_back(p);
      }
      SCOPED_TRACE("n = " + std::to_string(n) + ", trial " +
                   std::to_string(trial));
      const int m = static_cast<int>(pts.size());
      std::vector<std::int32_t> a;
      for (const Point& p : pts) {
        for (std::int64_t v : p) a.push_back(static_cast<std::int32_t>(v));
      }
      std::vector<std::int32_t> keep(static_cast<std::size_t>(m), -5);
      bool exact = false;
      screen_interior_points(n, m, CIMat{a.data(), n}, IVec{keep.data()},
                             exact);
      for (int j = 0; j < m; ++j) {
        const bool vertex = is_vertex_exact(pts, static_cast<std::size_t>(j));
        if (vertex) {
          EXPECT_EQ(keep[j], 1) << "point " << j;
        }
        if (exact) {
          EXPECT_EQ(keep[j], vertex ? 1 : 0) << "point " << j;
        }
      }
    }
  }
}

// Larger supports, where the hull retires and reuses many facet slots:
// dense small boxes (points on every face and edge, corners repeated) and
// paraboloids over a small grid (every distinct point a vertex, many of
// them cospherical), one of them with planes whose normals pass 64 bits.
// The hull completes, and the kept points are exactly the copies of the
// vertices (the GMP simplex decides).
TEST(ScreenInteriorPoints, CompleteHullKeepsExactlyTheVerticesOfLargeSupports) {
  struct Case {
    const char* name;
    int n, m, box;
    bool paraboloid;
  };
  const Case cases[] = {
      {"box 3-d", 3, 300, 3, false},
      {"box 4-d", 4, 250, 2, false},
      {"paraboloid 3-d", 3, 250, 6, true},
      {"paraboloid 4-d", 4, 200, 4, true},
      // Facet normals past 64 bits (minors near 2^75).
      {"paraboloid 6-d over a wide grid", 6, 60, 3000, true},
  };
  std::mt19937 gen(777);
  for (const Case& c : cases) {
    std::uniform_int_distribution<int> coord(-c.box, c.box);
    std::vector<Point> pts;
    while (static_cast<int>(pts.size()) < c.m) {
      if (!pts.empty() && gen() % 8 == 0) {
        pts.push_back(pts[gen() % pts.size()]);
        continue;
      }
      Point p(c.n);
      for (std::int64_t& v : p) v = coord(gen);
      if (c.paraboloid) {
        p[c.n - 1] = 0;
        for (int i = 0; i + 1 < c.n; ++i) p[c.n - 1] += p[i] * p[i];
      }
      pts.push_back(p);
    }
    std::vector<std::int32_t> a;
    for (const Point& p : pts) {
      for (std::int64_t v : p) a.push_back(static_cast<std::int32_t>(v));
    }
    std::vector<std::int32_t> keep(pts.size(), -5);
    bool exact = false;
    screen_interior_points(c.n, c.m, CIMat{a.data(), c.n}, IVec{keep.data()},
                           exact);
    EXPECT_TRUE(exact) << c.name;
    for (int j = 0; j < c.m; ++j) {
      const bool vertex = is_vertex_exact(pts, static_cast<std::size_t>(j));
      EXPECT_EQ(keep[j], vertex ? 1 : 0) << c.name << ", point " << j;
    }
  }
}

}  // namespace
}  // namespace brevanto
