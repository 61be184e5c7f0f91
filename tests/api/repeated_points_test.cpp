// Repeated points through the library, in every dimension and magnitude:
// hull_vertices lists the first copy of each vertex alone, the lifting of
// mixed_cells lifts only those, and every cell is genuine and lowest under
// that lifting (checked exactly). Two families per dimension n = 2..6 and
// magnitude: segments {p, q, q} in some order (the supports whose floating
// vertex marking kept both copies of q near 10^9), and simplices whose
// vertices come 4 to 6 times each among edge points, more than 16 points a
// support, shuffled.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "brevanto/brevanto.hpp"
#include "exact_cells.hpp"

namespace {

using brevanto::Point;
using brevanto::Support;
using brevanto::Supports;

struct RepeatedCase {
  std::string name;
  Supports supports;
  std::vector<std::vector<std::size_t>> vertices;  // first copies, increasing
  mpz_class volume;
};

// The first index of every distinct point of `s` among `distinct`.
std::vector<std::size_t> first_copies(const Support& s,
                                      const std::vector<Point>& distinct) {
  std::vector<std::size_t> first;
  for (const Point& p : distinct)
    first.push_back(
        static_cast<std::size_t>(std::find(s.begin(), s.end(), p) - s.begin()));
  std::sort(first.begin(), first.end());
  return first;
}

mpz_class abs_det(std::vector<std::vector<mpq_class>> rows) {
  const std::size_t n = rows.size();
  mpq_class det = 1;
  for (std::size_t k = 0; k < n; ++k) {
    std::size_t p = k;
    while (p < n && rows[p][k] == 0) ++p;
    if (p == n) return 0;
    std::swap(rows[p], rows[k]);
    det *= rows[k][k];
    for (std::size_t r = k + 1; r < n; ++r) {
      const mpq_class f = rows[r][k] / rows[k][k];
      for (std::size_t c = k; c < n; ++c) rows[r][c] -= f * rows[k][c];
    }
  }
  return mpz_class(abs(det));
}

// n segments {p_i, q_i, q_i} (shuffled), coordinates in [top - 2^20, top]:
// mixed volume |det(q_i - p_i)|.
RepeatedCase segments(std::mt19937& rng, int n, std::int32_t top) {
  std::uniform_int_distribution<std::int32_t> near(top - (1 << 20), top);
  RepeatedCase c;
  c.name = "segments n = " + std::to_string(n) + " near " + std::to_string(top);
  std::vector<std::vector<mpq_class>> edges;
  for (int i = 0; i < n; ++i) {
    Point p(static_cast<std::size_t>(n)), q(static_cast<std::size_t>(n));
    for (int r = 0; r < n; ++r) {
      p[r] = near(rng);
      q[r] = near(rng);
    }
    Support s = {p, q, q};
    std::shuffle(s.begin(), s.end(), rng);
    c.vertices.push_back(first_copies(s, {p, q}));
    c.supports.push_back(s);
    std::vector<mpq_class> edge;
    for (int r = 0; r < n; ++r)
      edge.emplace_back(static_cast<long>(q[r]) - static_cast<long>(p[r]));
    edges.push_back(edge);
  }
  c.volume = abs_det(edges);
  return c;
}

// Support i: b_i + d_i {0, e_1, .., e_n}, every vertex 4 to 6 times, with
// the midpoints of the edges from b_i (d_i even), shuffled: mixed volume
// d_1 .. d_n (4, then 2 for the others). The corner b_i lies below `top` by up
// to 2^20.
RepeatedCase simplices(std::mt19937& rng, int n, std::int32_t top) {
  std::uniform_int_distribution<std::int32_t> offset(0, 1 << 20);
  RepeatedCase c;
  c.name = "repeated simplices n = " + std::to_string(n) + " near " +
           std::to_string(top);
  c.volume = 1;
  for (int i = 0; i < n; ++i) {
    const std::int32_t d = i == 0 ? 4 : 2;
    Point b(static_cast<std::size_t>(n));
    for (int r = 0; r < n; ++r) b[r] = top - d - offset(rng);
    std::vector<Point> corners = {b};
    for (int a = 0; a < n; ++a) {
      Point v = b;
      v[a] += d;
      corners.push_back(v);
    }
    Support s;
    for (const Point& v : corners) {
      const int copies = 4 + static_cast<int>(rng() % 3);
      for (int t = 0; t < copies; ++t) s.push_back(v);
    }
    for (int a = 0; a < n; ++a) {
      Point mid = b;
      mid[a] += d / 2;
      s.push_back(mid);
    }
    std::shuffle(s.begin(), s.end(), rng);
    c.vertices.push_back(first_copies(s, corners));
    c.supports.push_back(s);
    c.volume *= d;
  }
  return c;
}

TEST(RepeatedPoints, FirstCopyOnlyInEveryDimensionAndMagnitude) {
  std::mt19937 rng(18);
  std::vector<RepeatedCase> cases;
  for (int n = 2; n <= 6; ++n) {
    for (const std::int32_t top :
         {4096, 1000000, 1000000000, 2147483647, -1000000000}) {
      for (int draw = 0; draw < 2; ++draw) {
        cases.push_back(segments(rng, n, top));
        cases.push_back(simplices(rng, n, top));
      }
    }
  }
  for (const RepeatedCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.volume == 0) continue;
    EXPECT_EQ(brevanto::hull_vertices(c.supports), c.vertices);
    EXPECT_EQ(brevanto::mixed_volume(c.supports).to_string(),
              c.volume.get_str());
    for (const std::uint32_t seed : {0u, 3u, 1262304000u}) {
      const brevanto::MixedCells cells =
          brevanto::mixed_cells(c.supports, seed);
      for (std::size_t i = 0; i < c.supports.size(); ++i) {
        std::vector<std::size_t> lifted;
        for (std::size_t j = 0; j < cells.lifting[i].size(); ++j)
          if (!std::isnan(cells.lifting[i][j])) lifted.push_back(j);
        EXPECT_EQ(lifted, c.vertices[i])
            << "seed " << seed << ", support " << i;
      }
      EXPECT_EQ(brevanto_test::check_cells_exactly(c.supports, cells), "")
          << "seed " << seed;
    }
  }
}

}  // namespace
