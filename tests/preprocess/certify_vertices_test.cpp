// The exact check of the vertex filter: the cheap certificates (a floating
// LP's proposal, confirmed exactly) against the complete rational test, and
// certify_vertices keeping a vertex that the floating marking dropped.
#include "preprocess/certify_vertices.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "exact/exact_lp.hpp"
#include "lifting/random_source.hpp"
#include "preprocess/filter_vertices.hpp"

namespace brevanto {
namespace {

using Point = std::vector<std::int32_t>;
using Support = std::vector<Point>;

std::vector<std::int32_t> flatten(const Support& s) {
  std::vector<std::int32_t> flat;
  for (const Point& p : s) flat.insert(flat.end(), p.begin(), p.end());
  return flat;
}

struct Answer {
  bool in = false;
  bool cheap = false;
};

Answer certified(const Support& hull, const Point& p) {
  const int n = static_cast<int>(p.size());
  const int m = static_cast<int>(hull.size());
  const std::vector<std::int32_t> flat = flatten(hull);
  ConvexHullLp lp;
  lp.set_points(n, m, flat.data());
  Answer a;
  a.in = in_convex_hull_certified(n, m, flat.data(), p.data(), lp, &a.cheap);
  return a;
}

// Fixed cases, each answered by a cheap certificate: interior points,
// points on edges and faces (fewer than n + 1 nonzero weights), points of
// the support, supports with repeated points and flat supports, and true
// vertices (outside the hull of the others).
TEST(CertifyVertices, CheapCertificatesDecideInteriorFaceAndVertexPoints) {
  const Support cube = {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {4, 4, 0},
                        {0, 0, 4}, {4, 0, 4}, {0, 4, 4}, {4, 4, 4}};
  const Support square_twice = {{0, 0}, {6, 0}, {0, 0}, {6, 6}, {0, 6}, {6, 6}};
  const Support flat = {{0, 0, 7}, {8, 0, 7}, {0, 8, 7}, {8, 8, 7}};
  struct Case {
    const char* name;
    Support hull;
    Point p;
    bool in;
  };
  const std::vector<Case> cases = {
      {"cube centre", cube, {2, 2, 2}, true},
      {"near a cube corner", cube, {1, 1, 3}, true},
      {"cube face centre", cube, {2, 2, 4}, true},
      {"cube edge", cube, {4, 1, 0}, true},
      {"cube corner itself", cube, {4, 4, 4}, true},
      {"past a cube face", cube, {2, 2, 5}, false},
      {"past a cube corner", cube, {5, 5, 5}, false},
      {"repeated points: interior", square_twice, {3, 2}, true},
      {"repeated points: edge", square_twice, {6, 1}, true},
      {"repeated points: outside", square_twice, {7, 3}, false},
      {"flat support: inside", flat, {3, 5, 7}, true},
      {"flat support: on its edge", flat, {8, 3, 7}, true},
      {"flat support: off its plane", flat, {3, 5, 6}, false},
      {"flat support: in its plane, outside", flat, {9, 5, 7}, false},
      {"dimension 1: between the ends", {{3}, {9}, {3}}, {5}, true},
      {"dimension 1: past an end", {{3}, {9}, {3}}, {10}, false},
      {"a segment in 4-d", {{1, 2, 3, 4}, {5, 6, 7, 8}}, {3, 4, 5, 6}, true},
      {"past the segment in 4-d",
       {{1, 2, 3, 4}, {5, 6, 7, 8}},
       {7, 8, 9, 10},
       false},
  };
  for (const Case& c : cases) {
    const Answer a = certified(c.hull, c.p);
    EXPECT_EQ(a.in, c.in) << c.name;
    EXPECT_TRUE(a.cheap) << c.name;
    const std::vector<std::int32_t> flat_hull = flatten(c.hull);
    EXPECT_EQ(exact_in_convex_hull(static_cast<int>(c.p.size()),
                                   static_cast<int>(c.hull.size()),
                                   flat_hull.data(), c.p.data()),
              c.in)
        << c.name;
  }
}

// Random small supports in dimensions 2 to 5, in tiny boxes (points on
// edges and faces, repeats, flat supports) and at coordinates up to a
// million; the points tested are the support's own, random points of its
// box and points just past it. The certified answer must be the complete
// test's; the cheap certificates must answer most of the cases.
TEST(CertifyVertices, AgreesWithTheCompleteTestOnRandomSupports) {
  std::mt19937 gen(7310);
  int cases = 0, cheap = 0, inside = 0;
  for (int trial = 0; trial < 400; ++trial) {
    const int n = 2 + trial % 4;
    const int m = 1 + static_cast<int>(gen() % 12);
    const int box = trial % 8 == 7 ? 1000000 : 1 + static_cast<int>(gen() % 3);
    std::uniform_int_distribution<int> coord(-box, box);
    Support hull;
    for (int j = 0; j < m; ++j) {
      if (!hull.empty() && gen() % 5 == 0) {
        hull.push_back(hull[gen() % hull.size()]);
        continue;
      }
      Point q(static_cast<std::size_t>(n));
      for (std::int32_t& v : q) v = coord(gen);
      // One support in four is flat: its last coordinate is fixed.
      if (trial % 4 == 1) q[n - 1] = 3;
      hull.push_back(q);
    }
    const std::vector<std::int32_t> flat = flatten(hull);
    ConvexHullLp lp;
    lp.set_points(n, m, flat.data());
    for (int t = 0; t < 6; ++t) {
      Point p(static_cast<std::size_t>(n));
      if (t == 0) {
        p = hull[gen() % hull.size()];
      } else {
        std::uniform_int_distribution<int> wide(-box - 1, box + 1);
        for (std::int32_t& v : p) v = (t % 2 == 0 ? wide : coord)(gen);
        if (trial % 4 == 1 && t < 4) p[n - 1] = 3;
      }
      bool was_cheap = false;
      const bool got =
          in_convex_hull_certified(n, m, flat.data(), p.data(), lp, &was_cheap);
      const bool want = exact_in_convex_hull(n, m, flat.data(), p.data());
      ASSERT_EQ(got, want) << "trial " << trial << ", point " << t;
      ++cases;
      cheap += was_cheap ? 1 : 0;
      inside += want ? 1 : 0;
    }
  }
  EXPECT_GT(4 * cheap, 3 * cases) << cheap << " of " << cases;
  EXPECT_GT(inside, cases / 10) << inside << " of " << cases;
  EXPECT_LT(inside, cases - cases / 10) << inside << " of " << cases;
}

// The whole marking (screen off) on random supports in dimensions 2 to 6,
// with repeats and flat supports: where it drops a point, the basis its
// walk ended on is a convex combination certificate nearly always, and
// the check changes nothing (the marking is right on these supports).
TEST(CertifyVertices, TheMarkingsWalkBasesCertifyItsDrops) {
  for (const InteriorScreen screen :
       {InteriorScreen::kOff, InteriorScreen::kOn}) {
    std::mt19937 gen(5077);
    std::int64_t checked = 0, by_marking = 0;
    for (int trial = 0; trial < 300; ++trial) {
      const int n = 2 + trial % 5;
      const int box = 1 + static_cast<int>(gen() % 4);
      std::uniform_int_distribution<int> coord(-box, box);
      Support all;
      std::vector<std::int32_t> counts;
      for (int k = 0; k < n; ++k) {
        const int m = 1 + static_cast<int>(gen() % 30);
        counts.push_back(m);
        const std::size_t first = all.size();
        for (int j = 0; j < m; ++j) {
          if (all.size() > first && gen() % 5 == 0) {
            all.push_back(all[first + gen() % (all.size() - first)]);
            continue;
          }
          Point q(static_cast<std::size_t>(n));
          for (std::int32_t& v : q) v = coord(gen);
          if (k == 1) q[0] = q[1];  // a flat support
          all.push_back(q);
        }
      }
      const std::vector<std::int32_t> flat = flatten(all);
      const int total = static_cast<int>(all.size());
      std::vector<std::int32_t> points(flat.size()), vertex_counts(n),
          dropped(total), bases(static_cast<std::size_t>(n + 1) * total);
      std::int32_t point_count = 0;
      RandomState random = kInitialRandomState;
      filter_vertices(n, total, point_count, CIMat{flat.data(), n},
                      IMat{points.data(), n}, CIVec{counts.data()},
                      IVec{vertex_counts.data()}, random, screen,
                      IVec{dropped.data()}, IMat{bases.data(), n + 1});
      const std::vector<std::int32_t> filtered = points;
      VertexCertification tally;
      EXPECT_FALSE(certify_vertices(
          n, CIMat{flat.data(), n}, CIVec{counts.data()}, CIVec{dropped.data()},
          CIMat{bases.data(), n + 1}, IMat{points.data(), n},
          IVec{vertex_counts.data()}, point_count, &tally))
          << "trial " << trial;
      EXPECT_EQ(points, filtered) << "trial " << trial;
      checked += tally.checked;
      by_marking += tally.marking_basis;
    }
    EXPECT_GT(checked, 1000);
    EXPECT_GT(20 * by_marking, 19 * checked) << by_marking << " of " << checked;
  }
}

// 5,000 uniform points of [0, 1000]^6: the screen stopped after its first
// simplex drops the points inside it and leaves the rest to the marking,
// so the marking's columns are not the support's. The walk bases must
// still name the right input points: they certify the marking's drops, and
// the result is that of the check without them.
TEST(CertifyVertices, WalkBasesNameInputPointsBehindTheScreen) {
  const int n = 6;
  const int m = 5000;
  std::mt19937 gen(5006);
  std::uniform_int_distribution<int> coord(0, 1000);
  std::vector<std::int32_t> flat(static_cast<std::size_t>(n) * m);
  for (std::int32_t& v : flat) v = coord(gen);
  flat.resize(flat.size() + static_cast<std::size_t>(n) * (n - 1), 0);
  std::vector<std::int32_t> counts(n, 1);
  counts[0] = m;
  const int total = m + n - 1;
  std::vector<std::int32_t> points(flat.size()), vertex_counts(n),
      dropped(total), bases(static_cast<std::size_t>(n + 1) * total);
  std::int32_t point_count = 0;
  RandomState random = kInitialRandomState;
  filter_vertices(n, total, point_count, CIMat{flat.data(), n},
                  IMat{points.data(), n}, CIVec{counts.data()},
                  IVec{vertex_counts.data()}, random,
                  InteriorScreen::kFirstSimplex, IVec{dropped.data()},
                  IMat{bases.data(), n + 1});
  std::vector<std::int32_t> without = points, without_counts = vertex_counts;
  std::int32_t without_count = point_count;
  certify_vertices(n, CIMat{flat.data(), n}, CIVec{counts.data()},
                   CIVec{dropped.data()}, CIMat{}, IMat{without.data(), n},
                   IVec{without_counts.data()}, without_count);
  VertexCertification tally;
  certify_vertices(n, CIMat{flat.data(), n}, CIVec{counts.data()},
                   CIVec{dropped.data()}, CIMat{bases.data(), n + 1},
                   IMat{points.data(), n}, IVec{vertex_counts.data()},
                   point_count, &tally);
  EXPECT_EQ(points, without);
  EXPECT_EQ(vertex_counts, without_counts);
  EXPECT_GT(tally.checked, 100);
  EXPECT_GT(20 * tally.marking_basis, 19 * tally.checked)
      << tally.marking_basis << " of " << tally.checked;
}

// certify_vertices on a filter's output: a flagged point that is a vertex
// is put back in input order; flagged interior, edge and repeated points
// stay dropped; unflagged drops are left as they are.
TEST(CertifyVertices, PutsBackAFlaggedVertexInInputOrder) {
  const int n = 2;
  // Support 1: square corners, an interior point, an edge point, a repeat;
  // support 2: points on a line.
  const Support s1 = {{0, 0}, {4, 0}, {1, 1}, {4, 4}, {2, 0}, {0, 4}, {4, 0}};
  const Support s2 = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {-1, -1}, {-1, -1}};
  std::vector<std::int32_t> input = flatten(s1);
  const std::vector<std::int32_t> second = flatten(s2);
  input.insert(input.end(), second.begin(), second.end());
  const std::vector<std::int32_t> counts = {7, 6};
  // The "filter" kept (0, 0), (4, 0), (0, 4) and (0, 0), (2, 2); it lost
  // the vertices (4, 4) and (-1, -1) (twice) and flagged them with the
  // interior, edge and repeated points as the marking's drops. The vertex
  // (3, 3) it dropped unflagged (an exact decision, wrong here): it stays
  // out.
  const std::vector<std::int32_t> dropped = {0, 0, 1, 1, 1, 0, 1,
                                             0, 1, 0, 0, 1, 1};
  const std::vector<std::int32_t> kept = {0, 0, 4, 0, 0, 4, 0, 0, 2, 2};
  // Proposals (input columns, 0 = none): right ones, one naming a dropped
  // point, and a false one for the vertex (4, 4).
  std::vector<std::int32_t> bases(3 * 13, 0);
  const auto propose = [&](int j, std::vector<std::int32_t> b) {
    std::copy(b.begin(), b.end(), bases.begin() + 3 * (j - 1));
  };
  propose(3, {1, 2, 6});   // (1, 1) in the kept triangle
  propose(5, {2, 0, 1});   // (2, 0) on its edge
  propose(7, {2, 0, 0});   // the repeat of (4, 0)
  propose(4, {2, 6, 1});   // (4, 4): not a combination of these
  propose(9, {11, 8, 0});  // names (3, 3), not kept: ignored
  struct Run {
    const char* name;
    CIMat proposals;
    std::int64_t by_marking;
  };
  for (const Run& r : {Run{"no proposals", CIMat{}, 0},
                       Run{"proposals", CIMat{bases.data(), 3}, 3}}) {
    std::vector<std::int32_t> points(input.size(), -1);
    std::copy(kept.begin(), kept.end(), points.begin());
    std::vector<std::int32_t> vertex_counts = {3, 2};
    std::int32_t point_count = 5;
    VertexCertification tally;
    EXPECT_TRUE(certify_vertices(
        n, CIMat{input.data(), n}, CIVec{counts.data()}, CIVec{dropped.data()},
        r.proposals, IMat{points.data(), n}, IVec{vertex_counts.data()},
        point_count, &tally))
        << r.name;
    EXPECT_EQ(vertex_counts, (std::vector<std::int32_t>{4, 3})) << r.name;
    EXPECT_EQ(point_count, 7) << r.name;
    points.resize(14);
    EXPECT_EQ(points, (std::vector<std::int32_t>{0, 0, 4, 0, 4, 4, 0, 4, 0, 0,
                                                 2, 2, -1, -1}))
        << r.name;
    EXPECT_EQ(tally.checked, 7) << r.name;
    EXPECT_EQ(tally.marking_basis, r.by_marking) << r.name;
    EXPECT_EQ(tally.marking_basis + tally.combination + tally.complete, 4)
        << r.name;
    EXPECT_EQ(tally.repeated, 1) << r.name;
    EXPECT_EQ(tally.separated + tally.kept_complete, 2) << r.name;
    // Nothing flagged: nothing changes.
    const std::vector<std::int32_t> none(13, 0);
    EXPECT_FALSE(certify_vertices(n, CIMat{input.data(), n},
                                  CIVec{counts.data()}, CIVec{none.data()},
                                  r.proposals, IMat{points.data(), n},
                                  IVec{vertex_counts.data()}, point_count))
        << r.name;
  }
}

// The eight box points in dimension 6 (coordinates up to 1000, far below
// the magnitudes where the floating kernels are known to fail), every one a
// hull vertex: the floating marking alone (the filter without its screen)
// drops the first, (416, 269, 989, 643, 28, 506), and flags it; the check
// puts it back, so the eight come out in input order.
TEST(CertifyVertices, KeepsTheBoxVertexThatTheMarkingDrops) {
  const int n = 6;
  Support input = {
      {416, 269, 989, 643, 28, 506}, {523, 33, 991, 915, 34, 323},
      {786, 74, 966, 147, 27, 625},  {162, 825, 1000, 796, 4, 829},
      {610, 33, 958, 348, 12, 404},  {699, 662, 986, 26, 39, 153},
      {45, 242, 997, 178, 56, 557},  {278, 64, 626, 296, 990, 980}};
  for (int k = 1; k < n; ++k) input.push_back(Point(n, 0));
  const std::vector<std::int32_t> flat = flatten(input);
  const std::vector<std::int32_t> counts = {8, 1, 1, 1, 1, 1};
  const int total = 13;
  std::vector<std::int32_t> points(flat.size()), vertex_counts(n),
      dropped(total), bases(static_cast<std::size_t>(n + 1) * total);
  std::int32_t point_count = 0;
  RandomState random = kInitialRandomState;
  filter_vertices(n, total, point_count, CIMat{flat.data(), n},
                  IMat{points.data(), n}, CIVec{counts.data()},
                  IVec{vertex_counts.data()}, random, InteriorScreen::kOff,
                  IVec{dropped.data()}, IMat{bases.data(), n + 1});
  ASSERT_EQ(vertex_counts[0], 7) << "the marking keeps the first point now";
  EXPECT_EQ(dropped[0], 1);
  // The walk of the vertex ended on a basis of kept points of the support:
  // the marking's (false) proposal.
  int named = 0;
  for (int i = 0; i <= n; ++i) {
    const std::int32_t b = bases[static_cast<std::size_t>(i)];
    if (b == 0) continue;
    ++named;
    EXPECT_GE(b, 2);
    EXPECT_LE(b, 8);
  }
  EXPECT_GT(named, 0);
  VertexCertification tally;
  EXPECT_TRUE(certify_vertices(
      n, CIMat{flat.data(), n}, CIVec{counts.data()}, CIVec{dropped.data()},
      CIMat{bases.data(), n + 1}, IMat{points.data(), n},
      IVec{vertex_counts.data()}, point_count, &tally));
  EXPECT_EQ(tally.checked, 1);
  EXPECT_EQ(tally.separated + tally.kept_complete, 1);
  EXPECT_EQ(vertex_counts[0], 8);
  EXPECT_EQ(point_count, 13);
  points.resize(static_cast<std::size_t>(point_count) * n);
  EXPECT_EQ(points, flat);
}

}  // namespace
}  // namespace brevanto
