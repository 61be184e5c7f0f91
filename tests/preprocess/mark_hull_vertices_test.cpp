// Upper-hull vertex marking: the steps on a small planar support, and the
// whole marking on supports with interior, edge, repeated and coplanar
// points.
#include "preprocess/mark_hull_vertices.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "lifting/random_source.hpp"

namespace brevanto {
namespace {

// One support as the marking receives it: A (N x m) with columns (p_j, -1)
// and heights.
struct Lifted {
  int N = 0;
  int m = 0;
  std::vector<double> a;
  std::vector<double> c;
  CDMat A() const { return CDMat{a.data(), N}; }
  CDVec heights() const { return CDVec{c.data()}; }
};

Lifted lift(const std::vector<std::vector<int>>& points,
            const std::vector<double>& heights) {
  Lifted s;
  s.N = static_cast<int>(points.front().size()) + 1;
  s.m = static_cast<int>(points.size());
  for (const auto& p : points) {
    for (int v : p) s.a.push_back(v);
    s.a.push_back(-1.0);
  }
  s.c = heights;
  return s;
}

// Heights as the vertex filter gives them: the distance from the reference
// point drawn from the initial random state.
Lifted lift_by_distance(const std::vector<std::vector<int>>& points) {
  const int n = static_cast<int>(points.front().size());
  RandomState random = kInitialRandomState;
  std::vector<double> r;
  for (int i = 0; i < n; ++i) r.push_back(next_random(random));
  std::vector<double> c;
  for (const auto& p : points) {
    double sum = 0.0;
    for (int i = 0; i < n; ++i) sum += (p[i] - r[i]) * (p[i] - r[i]);
    c.push_back(std::sqrt(sum));
  }
  return lift(points, c);
}

std::vector<std::int32_t> mark(const Lifted& s) {
  std::vector<std::int32_t> flags(s.m, 7);
  mark_hull_vertices(s.N, s.m, s.A(), s.heights(), IVec{flags.data()});
  return flags;
}

// Work arrays of the steps, owned by the test, and copies of them.
template <class T>
std::vector<T> copy_of(const T* p, int count) {
  return std::vector<T>(p, p + count);
}
struct Work {
  int N, m;
  VertexStateStorage state;
  WalkWorkStorage work;
  std::vector<std::int32_t> flags;
  HullWork h;
  Work(int rows, int points)
      : N(rows),
        m(points),
        state(rows, points),
        work(rows, points),
        flags(points, 0),
        h{state.view(), work.view()} {}
  std::vector<double> y() const { return copy_of(state.y.data(), N); }
  std::vector<double> W() const { return copy_of(state.inverse.data(), N * N); }
  std::vector<std::int32_t> basis() const {
    return copy_of(state.basis.data(), N);
  }
  std::vector<std::int32_t> free_flags() const {
    return copy_of(state.free_flags.data(), m);
  }
  std::vector<std::int32_t> marks() const {
    return copy_of(work.sign_marks.data(), m);
  }
  std::vector<double> slopes() const { return copy_of(work.slopes.data(), m); }
};

// Invariants between steps: a_basis(i) . y = c_basis(i); y(i) = 0 for an
// empty row i < N; W(:, i) . M(:, l) = delta_il with M(:, l) = a_basis(l) or
// e_l; every point on or below the hyperplane.
void expect_invariants(const Lifted& s, const Work& w) {
  const int N = s.N;
  const CDMat A = s.A();
  for (int i = 1; i <= N; ++i) {
    const int b = w.basis()[i - 1];
    if (b != 0) {
      double dot = 0.0;
      for (int k = 1; k <= N; ++k) dot += A(k, b) * w.y()[k - 1];
      EXPECT_NEAR(dot, s.c[b - 1], 1e-9) << "row " << i;
    } else if (i < N) {
      EXPECT_EQ(w.y()[i - 1], 0.0) << "row " << i;
    }
    for (int l = 1; l <= N; ++l) {
      const int bl = w.basis()[l - 1];
      double dot = 0.0;
      for (int k = 1; k <= N; ++k) {
        const double mk = bl != 0 ? A(k, bl) : (k == l ? 1.0 : 0.0);
        dot += w.W()[(k - 1) + (i - 1) * N] * mk;
      }
      EXPECT_NEAR(dot, i == l ? 1.0 : 0.0, 1e-9)
          << "W col " << i << " M col " << l;
    }
  }
  for (int j = 1; j <= s.m; ++j) {
    double dot = 0.0;
    for (int k = 1; k <= N; ++k) dot += A(k, j) * w.y()[k - 1];
    EXPECT_GE(dot, s.c[j - 1] - 1e-9)
        << "point " << j << " above the hyperplane";
  }
}

void expect_vector_near(const std::vector<double>& got,
                        const std::vector<double>& want, double tol) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i], want[i], tol) << "entry " << i + 1;
  }
}

TEST(MarkHullVertices, PlanarExampleStepByStep) {
  const Lifted s =
      lift_by_distance({{1, 1}, {0, 0}, {3, 0}, {2, 1}, {0, 3}, {3, 3}});
  expect_vector_near(
      s.c, {1.39631, 0.02548, 3.00011, 2.22479, 2.97452, 4.22466}, 5e-6);
  Work w(s.N, s.m);
  HullWork& h = w.h;

  start_hull_basis(s.N, s.m, s.A(), s.heights(), h);
  expect_vector_near(w.y(), {0, 0, -4.22466}, 5e-6);
  EXPECT_EQ(w.basis(), (std::vector<std::int32_t>{0, 0, 6}));
  expect_invariants(s, w);

  // Row 2: all of points 1..4 block the forward move, point 5 has slope 0.
  ASSERT_TRUE(set_up_hull_row(s.N, s.m, s.A(), s.heights(), 2, h));
  EXPECT_EQ(w.marks(), (std::vector<std::int32_t>{-1, -1, -1, -1, 0, 0}));
  expect_vector_near(
      {w.slopes()[0], w.slopes()[1], w.slopes()[2], w.slopes()[3]},
      {-2, -3, -3, -2}, 1e-12);
  expect_vector_near(w.y(), {0, 0.40818, -3.00011}, 5e-6);
  EXPECT_EQ(w.basis(), (std::vector<std::int32_t>{0, 3, 6}));
  expect_invariants(s, w);

  // Row 1: points 1, 2, 4, 5 block; point 5 has the least ratio.
  ASSERT_TRUE(set_up_hull_row(s.N, s.m, s.A(), s.heights(), 1, h));
  EXPECT_EQ(w.marks(), (std::vector<std::int32_t>{-1, -1, 0, -1, -1, 0}));
  expect_vector_near(
      {w.slopes()[0], w.slopes()[1], w.slopes()[3], w.slopes()[4]},
      {-2, -3, -1, -3}, 1e-12);
  expect_vector_near(w.y(), {0.41671, 0.40818, -1.74997}, 5e-6);
  EXPECT_EQ(w.basis(), (std::vector<std::int32_t>{5, 3, 6}));
  EXPECT_EQ(w.free_flags(), (std::vector<std::int32_t>{1, 1, 0, 1, 0, 0}));
  expect_invariants(s, w);

  // Marking, then the walk of point 1: row 3 (point 6) leaves, point 2
  // (ratio 1.72449, ahead of point 1's 3.53566) enters.
  w.flags = {0, 0, -1, 0, -1, -1};
  IVec flags{w.flags.data()};
  EXPECT_EQ(step_hull_walk(s.N, s.m, s.A(), s.heights(), flags, 1, h), 2);
  expect_vector_near(w.y(), {0.99154, 0.98301, -0.02548}, 5e-6);
  EXPECT_EQ(w.basis(), (std::vector<std::int32_t>{5, 3, 2}));
  EXPECT_EQ(w.free_flags(), (std::vector<std::int32_t>{1, 0, 0, 1, 0, 1}));
  EXPECT_EQ(w.flags, (std::vector<std::int32_t>{0, -1, -1, 0, -1, -1}));
  expect_invariants(s, w);
  // Point 1 now lies inside the facet (coefficients 1/3 each).
  EXPECT_EQ(step_hull_walk(s.N, s.m, s.A(), s.heights(), flags, 1, h), 0);
  // Point 4 lies on the edge between points 5 and 3: coefficient 0, no pivot.
  EXPECT_EQ(step_hull_walk(s.N, s.m, s.A(), s.heights(), flags, 4, h), 0);
  EXPECT_EQ(w.flags, (std::vector<std::int32_t>{0, -1, -1, 0, -1, -1}));

  EXPECT_EQ(mark(s), (std::vector<std::int32_t>{0, -1, -1, 0, -1, -1}));
}

TEST(MarkHullVertices, EqualHeightsStartFromThePointFirstInLabelOrder) {
  const Lifted s = lift({{0, 0}, {2, 0}, {0, 2}, {2, 2}}, {5.0, 5.0, 5.0, 5.0});
  Work w(s.N, s.m);
  start_hull_basis(s.N, s.m, s.A(), s.heights(), w.h);
  EXPECT_EQ(w.basis(), (std::vector<std::int32_t>{0, 0, 1}));
  EXPECT_EQ(w.free_flags(), (std::vector<std::int32_t>{0, 1, 1, 1}));
}

TEST(MarkHullVertices, CollinearSupportLeavesASetUpRowEmpty) {
  // Points on the line y = x: the lifted points span a plane only.
  const Lifted s = lift_by_distance({{1, 1}, {3, 3}, {0, 0}, {2, 2}});
  Work w(s.N, s.m);
  start_hull_basis(s.N, s.m, s.A(), s.heights(), w.h);
  const bool row2 = set_up_hull_row(s.N, s.m, s.A(), s.heights(), 2, w.h);
  const bool row1 = set_up_hull_row(s.N, s.m, s.A(), s.heights(), 1, w.h);
  EXPECT_NE(row1, row2) << "exactly one of the two rows keeps a point";
  expect_invariants(s, w);
  EXPECT_EQ(mark(s), (std::vector<std::int32_t>{0, -1, -1, 0}));
}

// The whole marking with distance heights: flags per point.
TEST(MarkHullVertices, MarksExactlyTheHullVertices) {
  struct Case {
    const char* name;
    std::vector<std::vector<int>> points;
    std::vector<std::int32_t> flags;
  };
  const Case cases[] = {
      {"one point", {{4, -2}}, {-1}},
      {"convex pentagon",
       {{0, 0}, {4, 0}, {5, 3}, {2, 5}, {-1, 3}},
       {-1, -1, -1, -1, -1}},
      {"interior and edge points",
       {{1, 1}, {0, 0}, {4, 0}, {2, 0}, {0, 4}, {2, 2}, {1, 2}},
       {0, -1, -1, 0, -1, 0, 0}},
      {"identical points",
       {{3, 1}, {0, 0}, {3, 1}, {0, 3}, {0, 0}, {3, 1}},
       {-1, -1, 0, -1, 0, 0}},
      {"all copies of one point", {{2, 2}, {2, 2}, {2, 2}}, {-1, 0, 0}},
      {"segment in the plane",
       {{2, 1}, {-4, -2}, {0, 0}, {6, 3}},
       {0, -1, 0, -1}},
      {"cube with face and body centres",
       {{1, 1, 1},
        {0, 0, 0},
        {2, 0, 0},
        {0, 2, 0},
        {2, 2, 0},
        {1, 1, 0},
        {0, 0, 2},
        {2, 0, 2},
        {0, 2, 2},
        {2, 2, 2},
        {1, 0, 1},
        {2, 2, 2}},
       {0, -1, -1, -1, -1, 0, -1, -1, -1, -1, 0, 0}},
      {"square in a plane of space",
       {{0, 0, 5}, {3, 0, 5}, {0, 3, 5}, {3, 3, 5}, {1, 2, 5}},
       {-1, -1, -1, -1, 0}},
      {"large coordinates",
       {{-1000000, -1000000},
        {1000000, -1000000},
        {0, 0},
        {1000000, 1000000},
        {-1000000, 1000000},
        {999999, 0}},
       {-1, -1, 0, -1, -1, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mark(lift_by_distance(c.points)), c.flags) << c.name;
  }
}

}  // namespace
}  // namespace brevanto
