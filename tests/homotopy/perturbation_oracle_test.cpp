// The homotopy search on liftings full of ties, against a brute-force
// enumerator that applies the same symbolic perturbation: lifting w(p) +
// eps^(label(p) - 1), compared constant term first, then by increasing
// label. A tuple of one edge per support is a cell iff its edge matrix is
// nonsingular and D times every other point's slack, a polynomial in eps,
// has the sign of D.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "homotopy_fixture.hpp"
#include "support/bareiss_oracle.hpp"

namespace brevanto_test {
namespace {

using Wide = __int128;

// det of the n x n row-major matrix `rows` without row `skip_row` and
// column `skip_col` (-1: none).
Wide minor_det(const std::vector<Wide>& rows, int n, int skip_row,
               int skip_col) {
  const int m = skip_row < 0 ? n : n - 1;
  if (m == 0) return 1;
  std::vector<Wide> a;
  // bareiss_determinant takes column-major; a transpose has the same det.
  for (int r = 0; r < n; ++r) {
    if (r == skip_row) continue;
    for (int c = 0; c < n; ++c) {
      if (c == skip_col) continue;
      a.push_back(rows[static_cast<std::size_t>(r * n + c)]);
    }
  }
  return bareiss_determinant(m, a);
}

CellSet brute_force_cells(const FlatProblem& f) {
  const int n = f.n;
  const int T = f.T;
  auto coord = [&](int label, int r) -> Wide {
    return f.points[static_cast<std::size_t>((label - 1) * n + r)];
  };
  std::vector<int> a(static_cast<std::size_t>(n)), b(a);
  for (int i = 0; i < n; ++i) {
    a[i] = f.first[i];
    b[i] = f.first[i] + 1;
  }
  CellSet cells;
  for (;;) {
    // E: row i = a_i - b_i; G = adj(E) with E G = D I.
    std::vector<Wide> E(static_cast<std::size_t>(n * n));
    for (int i = 0; i < n; ++i) {
      for (int r = 0; r < n; ++r)
        E[i * n + r] = coord(a[i], r) - coord(b[i], r);
    }
    const Wide D = minor_det(E, n, -1, -1);
    if (D != 0) {
      std::vector<Wide> G(static_cast<std::size_t>(n * n));  // G[r][c]
      for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
          const Wide m = minor_det(E, n, c, r);
          G[r * n + c] = (r + c) % 2 == 0 ? m : -m;
        }
      }
      // X(eps) = G r(eps), r_j = w(b_j) - w(a_j) + eps^b_j - eps^a_j;
      // entry 0 the constant, entry p the coefficient of eps^p (label p).
      std::vector<std::vector<Wide>> X(static_cast<std::size_t>(n),
                                       std::vector<Wide>(T + 1, 0));
      for (int r = 0; r < n; ++r) {
        for (int j = 0; j < n; ++j) {
          const Wide g = G[r * n + j];
          X[r][0] += g * (f.weights[b[j] - 1] - f.weights[a[j] - 1]);
          X[r][b[j]] += g;
          X[r][a[j]] -= g;
        }
      }
      bool valid = true;
      for (int i = 0; i < n && valid; ++i) {
        for (int c = f.first[i]; c <= f.last[i] && valid; ++c) {
          if (c == a[i] || c == b[i]) continue;
          std::vector<Wide> slack(T + 1, 0);  // D * slack(c)
          slack[0] = D * (f.weights[c - 1] - f.weights[a[i] - 1]);
          slack[c] += D;
          slack[a[i]] -= D;
          for (int r = 0; r < n; ++r) {
            const Wide u = coord(c, r) - coord(a[i], r);
            for (int p = 0; p <= T; ++p) slack[p] += u * X[r][p];
          }
          int sign = 0;
          for (int p = 0; p <= T && sign == 0; ++p) {
            sign = (slack[p] > 0) - (slack[p] < 0);
          }
          valid = sign == (D > 0 ? 1 : -1);
        }
      }
      if (valid) {
        Cell cell;
        for (int i = 0; i < n; ++i) cell.emplace_back(a[i], b[i]);
        cells.insert(cell);
      }
    }
    // Next tuple: pairs of support i in lexicographic order, odometer style.
    int i = 0;
    for (; i < n; ++i) {
      if (b[i] < f.last[i]) {
        ++b[i];
        break;
      }
      if (a[i] + 1 < f.last[i]) {
        ++a[i];
        b[i] = a[i] + 1;
        break;
      }
      a[i] = f.first[i];
      b[i] = f.first[i] + 1;
    }
    if (i == n) break;
  }
  return cells;
}

int draw(std::mt19937& rng, int low, int high) {
  return std::uniform_int_distribution<int>(low, high)(rng);
}

// Random supports of 2..4 distinct points in -1..2 (or 0..1: cubes and
// simplices, many coplanar points), weights in 1..range, slot liftings in
// 1..2: ties among lifted points and among event times everywhere.
TEST(HomotopyPerturbation, TiedLiftingsGiveTheBruteForceCells) {
  std::mt19937 rng(31337u);
  int nonempty = 0;
  for (int trial = 0; trial < 400; ++trial) {
    const int n = draw(rng, 1, 3);
    const int low = draw(rng, 0, 1) == 0 ? 0 : -1;
    const int high = draw(rng, 0, 1) == 0 ? 1 : 2;
    System system;
    for (int i = 0; i < n; ++i) {
      int room = 1;  // lattice points in the box
      for (int q = 0; q < n; ++q) room *= high - low + 1;
      const int count = std::min(draw(rng, 2, n == 1 ? 5 : 4), room);
      Support support;
      while (static_cast<int>(support.size()) < count) {
        Point p(static_cast<std::size_t>(n));
        for (int& x : p) x = draw(rng, low, high);
        bool fresh = true;
        for (const Point& q : support) fresh = fresh && q != p;
        if (fresh) support.push_back(p);
      }
      system.push_back(support);
    }
    const int range = draw(rng, 0, 2) == 0 ? 1000 : 3;
    std::vector<std::int64_t> weights;
    for (const Support& support : system) {
      for (std::size_t q = 0; q < support.size(); ++q) {
        weights.push_back(draw(rng, 1, range));
      }
    }
    std::vector<std::vector<int>> slots;
    for (int j = 1; j <= n; ++j) {
      std::vector<int> slot;
      for (int q = 0; q <= n; ++q) {
        slot.push_back(q == 0 || q == j ? 0 : draw(rng, 1, 2));
      }
      slots.push_back(slot);
    }
    FlatProblem f = flat_problem(system, weights, slots);
    if (draw(rng, 0, 1) == 1) std::shuffle(f.order.begin(), f.order.end(), rng);
    const CellSet expected = brute_force_cells(f);
    nonempty += !expected.empty();
    EXPECT_EQ(homotopy_cells(f), expected)
        << "trial " << trial << ": " << system_source(system);
  }
  EXPECT_GT(nonempty, 200);
}

// Integer liftings past 64 bits run in GMP integers from the start and
// list the cells of the same ties: the tied weights w of the table above as
// w 2^70 + c_i 2^100 (one constant c_i per support, which changes no cell)
// give the brute force's cells of w, and so do w + 2^64 c_i (all of them
// beyond 64 bits, the ties of w kept).
TEST(HomotopyPerturbation, WeightsPastSixtyFourBitsKeepTheCellsOfTheirTies) {
  std::mt19937 rng(2718u);
  int nonempty = 0;
  for (int trial = 0; trial < 150; ++trial) {
    const int n = draw(rng, 1, 3);
    System system;
    for (int i = 0; i < n; ++i) {
      const int count = draw(rng, 2, 4);
      Support support;
      while (static_cast<int>(support.size()) < count) {
        Point p(static_cast<std::size_t>(n));
        for (int& x : p) x = draw(rng, -1, 2);
        bool fresh = true;
        for (const Point& q : support) fresh = fresh && q != p;
        if (fresh) support.push_back(p);
      }
      system.push_back(support);
    }
    std::vector<std::int64_t> weights;
    for (const Support& support : system) {
      for (std::size_t q = 0; q < support.size(); ++q) {
        weights.push_back(draw(rng, 1, 3));
      }
    }
    std::vector<std::vector<int>> slots;
    for (int j = 1; j <= n; ++j) {
      std::vector<int> slot;
      for (int q = 0; q <= n; ++q) {
        slot.push_back(q == 0 || q == j ? 0 : draw(rng, 1, 2));
      }
      slots.push_back(slot);
    }
    const FlatProblem f = flat_problem(system, weights, slots);
    const CellSet expected = brute_force_cells(f);
    nonempty += !expected.empty();
    for (int form = 0; form < 2; ++form) {
      std::vector<mpz_class> wide;
      for (int i = 0; i < n; ++i) {
        mpz_class c = draw(rng, 1, 5);
        c <<= form == 0 ? 100 : 64;
        for (int label = f.first[i]; label <= f.last[i]; ++label) {
          mpz_class w = static_cast<long>(f.weights[label - 1]);
          if (form == 0) w <<= 70;
          wide.push_back(w + c);
        }
      }
      brevanto::HomotopyProblem p = f.view();
      p.weights = brevanto::Vec<const std::int64_t>{};
      p.wide_weights = brevanto::Vec<const mpz_class>{wide.data()};
      brevanto::CellStore store;
      brevanto::create_cell_store(store, n);
      std::int32_t count = -1;
      brevanto::HomotopyStats stats;
      brevanto::track_cells(p, store, count, &stats);
      EXPECT_EQ(cell_set(n, store.data.data(), count), expected)
          << "trial " << trial << " form " << form << ": "
          << system_source(system);
      EXPECT_EQ(stats.tier, brevanto::HomotopyTier::kGmp);
    }
  }
  EXPECT_GT(nonempty, 75);
}

}  // namespace
}  // namespace brevanto_test
