// The lattice map against a reference that reduces the n rows of B^-1 D
// themselves (one entry per difference, GMP rationals throughout): the map,
// its largest image and the images must be the same on every input, since
// the mixed cells of reduced runs are computed from them.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "common/constants.hpp"
#include "exact/lattice_map.hpp"

namespace brevanto {
namespace {

using ZVec = std::vector<mpz_class>;
using QVec = std::vector<mpq_class>;

bool fits_int64(const mpz_class& z) {
  return mpz_sizeinbase(z.get_mpz_t(), 2) <= 62;
}

// Adds v to the lattice basis held in echelon form: basis[i] is empty or a
// vector whose first nonzero entry is entry i. Extended gcd steps on the
// pivot entry keep the lattice spanned by the old basis and v.
void reference_echelon(std::vector<ZVec>& basis, std::vector<bool>& held,
                       ZVec v, int n) {
  for (int i = 0; i < n; ++i) {
    if (v[i] == 0) continue;
    if (!held[i]) {
      if (v[i] < 0)
        for (int a = i; a < n; ++a) v[a] = -v[a];
      basis[i] = v;
      held[i] = true;
      return;
    }
    ZVec& b = basis[i];
    mpz_class g, s, t;
    mpz_gcdext(g.get_mpz_t(), s.get_mpz_t(), t.get_mpz_t(), b[i].get_mpz_t(),
               v[i].get_mpz_t());
    const mpz_class bi = b[i] / g;
    const mpz_class vi = v[i] / g;
    ZVec nb(n), nv(n);
    for (int a = i; a < n; ++a) {
      nb[a] = s * b[a] + t * v[a];
      nv[a] = bi * v[a] - vi * b[a];
    }
    b = nb;
    v = nv;
    // Keep the entries right of the pivot small relative to later pivots.
    for (int a = i + 1; a < n; ++a) {
      if (!held[a] || basis[a][a] == 0) continue;
      mpz_class q;
      mpz_fdiv_q(q.get_mpz_t(), b[a].get_mpz_t(), basis[a][a].get_mpz_t());
      if (q != 0)
        for (int c = a; c < n; ++c) b[c] -= q * basis[a][c];
    }
  }
}

mpz_class round_nearest(const mpq_class& q) {
  mpq_class h = q + mpq_class(1, 2);
  mpz_class f;
  mpz_fdiv_q(f.get_mpz_t(), h.get_num_mpz_t(), h.get_den_mpz_t());
  return f;
}

mpq_class dot(const QVec& a, const QVec& b) {
  mpq_class s = 0;
  for (std::size_t k = 0; k < a.size(); ++k) s += a[k] * b[k];
  return s;
}

// Gram-Schmidt of the rows: star[i], mu[i][j] (j < i), sq[i] = |star[i]|^2.
void gram_schmidt(const std::vector<QVec>& rows, std::vector<QVec>& star,
                  std::vector<QVec>& mu, QVec& sq) {
  const std::size_t n = rows.size();
  for (std::size_t i = 0; i < n; ++i) {
    star[i] = rows[i];
    for (std::size_t j = 0; j < i; ++j) {
      mu[i][j] = dot(rows[i], star[j]) / sq[j];
      for (std::size_t k = 0; k < star[i].size(); ++k)
        star[i][k] -= mu[i][j] * star[j][k];
    }
    sq[i] = dot(star[i], star[i]);
  }
}

// LLL reduction (delta 3/4) of n linearly independent integer rows; the
// same row operations are applied to v (n x n, starts as the identity).
void lll_reduce(std::vector<QVec>& rows, std::vector<QVec>& v) {
  const int n = static_cast<int>(rows.size());
  std::vector<QVec> star(rows), mu(n, QVec(n));
  QVec sq(n);
  gram_schmidt(rows, star, mu, sq);
  const mpq_class delta(3, 4);
  const auto reduce = [&](int k, int j) {
    const mpz_class r = round_nearest(mu[k][j]);
    if (r == 0) return;
    const mpq_class rq(r);
    for (std::size_t a = 0; a < rows[k].size(); ++a)
      rows[k][a] -= rq * rows[j][a];
    for (int a = 0; a < n; ++a) v[k][a] -= rq * v[j][a];
    for (int l = 0; l < j; ++l) mu[k][l] -= rq * mu[j][l];
    mu[k][j] -= rq;
  };
  int k = 1;
  while (k < n) {
    reduce(k, k - 1);
    if (sq[k] < (delta - mu[k][k - 1] * mu[k][k - 1]) * sq[k - 1]) {
      std::swap(rows[k], rows[k - 1]);
      std::swap(v[k], v[k - 1]);
      gram_schmidt(rows, star, mu, sq);
      k = k > 1 ? k - 1 : 1;
    } else {
      for (int j = k - 2; j >= 0; --j) reduce(k, j);
      ++k;
    }
  }
}

// The reference: echelon basis B of all differences, LLL of the rows of
// B^-1 D, T = V B^-1.
LatticeMap row_lll_map(int n, CIVec counts, CIMat points) {
  LatticeMap map;
  map.n = n;
  std::int64_t total = 0;
  for (int k = 1; k <= n; ++k) total += counts(k);
  for (std::int64_t j = 1; j <= total; ++j) {
    for (int a = 1; a <= n; ++a) {
      const std::int64_t p = points(a, static_cast<int>(j));
      map.input_magnitude = std::max(map.input_magnitude, p < 0 ? -p : p);
    }
  }
  // Small inputs keep their coordinates; nothing more is needed.
  if (map.input_magnitude < kReduceMagnitudeFloor) return map;

  // Differences p - o_k, as columns.
  std::vector<ZVec> diffs;
  int first = 1;
  for (int k = 1; k <= n; ++k) {
    for (int j = first; j < first + counts(k); ++j) {
      ZVec d(n);
      bool zero = true;
      for (int a = 1; a <= n; ++a) {
        const std::int64_t p = points(a, j);
        d[a - 1] = mpz_class(static_cast<long>(p - points(a, first)));
        zero = zero && d[a - 1] == 0;
      }
      if (!zero) diffs.push_back(d);
    }
    first += counts(k);
  }
  std::vector<ZVec> basis(n, ZVec(n));
  std::vector<bool> held(n, false);
  for (const ZVec& d : diffs) {
    reference_echelon(basis, held, d, n);
  }
  for (int i = 0; i < n; ++i)
    if (!held[i]) return map;

  // B: column i = basis[i] (lower triangular). B^-1 by exact elimination.
  std::vector<QVec> binv(n, QVec(n));
  {
    std::vector<QVec> m(n, QVec(2 * n));
    for (int r = 0; r < n; ++r) {
      for (int c = 0; c < n; ++c) m[r][c] = basis[c][r];
      m[r][n + r] = 1;
    }
    for (int c = 0; c < n; ++c) {
      // Lower triangular: the pivot of column c is on row c.
      const mpq_class piv = m[c][c];
      for (int a = 0; a < 2 * n; ++a) m[c][a] /= piv;
      for (int r = 0; r < n; ++r) {
        if (r == c || m[r][c] == 0) continue;
        const mpq_class f = m[r][c];
        for (int a = 0; a < 2 * n; ++a) m[r][a] -= f * m[c][a];
      }
    }
    for (int r = 0; r < n; ++r)
      for (int c = 0; c < n; ++c) binv[r][c] = m[r][n + c];
  }
  // Rows of B^-1 D (integers), reduced.
  const std::size_t K = diffs.size();
  std::vector<QVec> rows(n, QVec(K));
  for (int r = 0; r < n; ++r) {
    for (std::size_t j = 0; j < K; ++j) {
      mpq_class s = 0;
      for (int a = 0; a < n; ++a) s += binv[r][a] * diffs[j][a];
      rows[r][j] = s;
    }
  }
  std::vector<QVec> v(n, QVec(n));
  for (int r = 0; r < n; ++r) v[r][r] = 1;
  lll_reduce(rows, v);

  map.numerators.assign(static_cast<std::size_t>(n) * n, 0);
  map.denominators.assign(static_cast<std::size_t>(n) * n, 1);
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) {
      mpq_class t = 0;
      for (int a = 0; a < n; ++a) t += v[r][a] * binv[a][c];
      if (!fits_int64(t.get_num()) || !fits_int64(t.get_den())) return map;
      map.numerators[r * n + c] = t.get_num().get_si();
      map.denominators[r * n + c] = t.get_den().get_si();
    }
  mpz_class largest = 0;
  for (const QVec& row : rows)
    for (const mpq_class& x : row) {
      const mpz_class a = abs(x.get_num());
      if (a > largest) largest = a;
    }
  if (!fits_int64(largest)) return map;
  map.reduced_magnitude = largest.get_si();
  map.full_rank = true;
  return map;
}

struct Family {
  const char* name;
  int max_n;
  int max_points;  // per support
  int kind;        // 0 sheared small, 1 scaled, 2 random wide, 3 near 2^31
};

std::vector<std::int32_t> draw(const Family& f, int n, int total,
                               std::mt19937_64& rng) {
  std::vector<std::int64_t> m(static_cast<std::size_t>(n) * n);
  for (std::int64_t& x : m) x = static_cast<std::int64_t>(rng() % 401) - 200;
  for (int i = 0; i < n; ++i) m[i * n + i] = 1 + static_cast<int>(rng() % 3);
  const std::int64_t scale = 1 + static_cast<std::int64_t>(rng() % 60);
  const std::int64_t wide = f.kind == 3 ? 2147483000 : 3000000;
  std::vector<std::int32_t> points(static_cast<std::size_t>(n) * total);
  for (int j = 0; j < total; ++j) {
    std::vector<std::int64_t> x(n);
    for (std::int64_t& y : x) y = static_cast<std::int64_t>(rng() % 5) - 2;
    for (int a = 0; a < n; ++a) {
      std::int64_t s = 0;
      if (f.kind == 0)
        for (int b = 0; b < n; ++b) s += m[a * n + b] * x[b];
      else if (f.kind == 1)
        s = scale * x[a] + 500;
      else
        s = static_cast<std::int64_t>(rng() % (2 * wide + 1)) - wide;
      points[static_cast<std::size_t>(j) * n + a] =
          static_cast<std::int32_t>(s);
    }
  }
  return points;
}

TEST(LatticeMapAgreement, SameMapAndImagesAsTheRowReduction) {
  const std::vector<Family> families = {
      {"sheared small configuration", 6, 6, 0},
      {"scaled and translated", 5, 6, 1},
      {"random wide", 5, 5, 2},
      {"random near 2^31", 5, 3, 3},
  };
  std::mt19937_64 rng(20261230);
  for (const Family& f : families) {
    int full = 0;
    for (int trial = 0; trial < 300; ++trial) {
      const int n = 1 + static_cast<int>(rng() % f.max_n);
      std::vector<std::int32_t> counts(n);
      int total = 0;
      for (std::int32_t& c : counts) {
        c = 1 + static_cast<int>(rng() % f.max_points);
        total += c;
      }
      const std::vector<std::int32_t> points = draw(f, n, total, rng);
      const LatticeMap got =
          find_lattice_map(n, CIVec{counts.data()}, CIMat{points.data(), n});
      const LatticeMap want =
          row_lll_map(n, CIVec{counts.data()}, CIMat{points.data(), n});
      SCOPED_TRACE(testing::Message() << f.name << ", trial " << trial);
      ASSERT_EQ(got.full_rank, want.full_rank);
      ASSERT_EQ(got.input_magnitude, want.input_magnitude);
      if (!want.full_rank) continue;
      ++full;
      ASSERT_EQ(got.numerators, want.numerators);
      ASSERT_EQ(got.denominators, want.denominators);
      ASSERT_EQ(got.reduced_magnitude, want.reduced_magnitude);
      std::vector<std::int32_t> images(points.size());
      std::int64_t largest = 0;
      bool fits = true;
      for (int k = 0, first = 0; k < n; first += counts[k], ++k) {
        const std::size_t at = static_cast<std::size_t>(first) * n;
        fits = map_support(got, counts[k], CIMat{points.data() + at, n},
                           IMat{images.data() + at, n}) &&
               fits;
      }
      if (got.reduced_magnitude > std::numeric_limits<std::int32_t>::max()) {
        EXPECT_FALSE(fits);
        continue;
      }
      ASSERT_TRUE(fits);
      for (std::int32_t v : images)
        largest = std::max<std::int64_t>(largest, v < 0 ? -std::int64_t{v} : v);
      EXPECT_EQ(largest, want.reduced_magnitude);
    }
    EXPECT_GT(full, 100) << f.name;
  }
}

TEST(LatticeMapAgreement, ShiftedSupportsGetTheSameMap) {
  // A 3-d box of side 150 and two unit simplices, then the same supports
  // with every coordinate moved by +100000: the differences, and so the map
  // and its largest image, are the same.
  std::mt19937_64 rng(7);
  std::vector<std::int32_t> counts = {2000, 4, 4};
  std::vector<std::int32_t> points;
  for (int j = 0; j < counts[0]; ++j)
    for (int a = 0; a < 3; ++a)
      points.push_back(static_cast<std::int32_t>(rng() % 151));
  for (int s = 0; s < 2; ++s)
    for (int v : {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}) points.push_back(v);
  std::vector<std::int32_t> shifted(points);
  for (std::int32_t& x : shifted) x += 100000;
  const LatticeMap a =
      find_lattice_map(3, CIVec{counts.data()}, CIMat{points.data(), 3});
  const LatticeMap b =
      find_lattice_map(3, CIVec{counts.data()}, CIMat{shifted.data(), 3});
  const LatticeMap want =
      row_lll_map(3, CIVec{counts.data()}, CIMat{shifted.data(), 3});
  ASSERT_TRUE(a.full_rank);
  ASSERT_TRUE(b.full_rank);
  EXPECT_EQ(b.input_magnitude, 100150);
  EXPECT_EQ(a.numerators, b.numerators);
  EXPECT_EQ(a.denominators, b.denominators);
  EXPECT_EQ(a.reduced_magnitude, b.reduced_magnitude);
  EXPECT_EQ(b.numerators, want.numerators);
  EXPECT_EQ(b.denominators, want.denominators);
  EXPECT_EQ(b.reduced_magnitude, want.reduced_magnitude);
  EXPECT_TRUE(lattice_map_pays(b));
}

// A support of `count` points o + sum c_i g_i (|c_i| <= 3, o the origin
// point) over the generators g_i, with `breaks` (vectors outside the
// generators' lattice, added to o) put in at the given places.
struct LatticeCase {
  const char* name;
  int n;
  std::vector<std::vector<std::int64_t>> generators;
  std::vector<int> counts;                                        // per support
  std::vector<std::pair<int, std::vector<std::int64_t>>> breaks;  // at, vector
  bool full_rank;  // the map exists
};

std::vector<std::int32_t> lattice_points(const LatticeCase& c,
                                         std::mt19937_64& rng) {
  std::vector<std::int32_t> points;
  const int n = c.n;
  int at = 0;
  for (int count : c.counts) {
    std::vector<std::int64_t> origin(n);
    for (std::int64_t& x : origin) x = static_cast<std::int64_t>(rng() % 2001);
    for (int j = 0; j < count; ++j, ++at) {
      std::vector<std::int64_t> p(origin);
      if (j > 0) {
        for (const auto& g : c.generators) {
          const std::int64_t k = static_cast<std::int64_t>(rng() % 7) - 3;
          for (int a = 0; a < n; ++a) p[a] += k * g[a];
        }
      }
      for (const auto& b : c.breaks) {
        if (b.first != at) continue;
        for (int a = 0; a < n; ++a) p[a] += b.second[a];
      }
      for (std::int64_t x : p) points.push_back(static_cast<std::int32_t>(x));
    }
  }
  return points;
}

TEST(LatticeMapAgreement, IndicesAtTheEdgesOfTheIntegerWidths) {
  // Lattices whose index (the product of the echelon's pivots) needs 64 bits
  // or more, an index that drops after thousands of differences, index 1
  // reached early, and differences whose echelon passes 128 bits before it
  // has full rank.
  const std::int64_t p28 = 268435399;  // primes below 2^28, 2^21, 2^20
  const std::int64_t p21 = 2097143;
  const std::int64_t p20 = 1048573;
  const std::vector<std::int64_t> e0 = {1, 0, 0}, e2 = {0, 0, 1};
  const std::vector<LatticeCase> cases = {
      {"index near 2^84",
       3,
       {{p28, 12345, 678}, {0, p28 - 4, 999}, {0, 0, p28 - 58}},
       {400, 30, 30},
       {},
       false},
      {"index near 2^61",
       3,
       {{p21, 77, 5}, {0, p20, 3}, {0, 0, p20 + 18}},
       {400, 30, 30},
       {},
       true},
      {"index near 2^61 that drops twice, late",
       3,
       {{p21, 77, 5}, {0, p20, 3}, {0, 0, p20 + 18}},
       {3000, 30, 30},
       {{2500, e2}, {3010, e0}},
       true},
      {"index near 2^84 that drops to 1",
       3,
       {{p28, 12345, 678}, {0, p28 - 4, 999}, {0, 0, p28 - 58}},
       {2000, 3, 3},
       {{1500, e0}, {1700, {0, 1, 0}}, {2001, e2}},
       true},
      {"index 1 at once, then thousands",
       4,
       {{1, 2, 3, 4}, {0, 1, 5, 6}, {0, 0, 1, 7}, {0, 0, 0, 1}},
       {2000, 4, 4, 4},
       {},
       true},
      {"wide random in 6-d",
       6,
       {{997, 3, 1, 0, 2, 5},
        {13, 1009, 7, 2, 0, 1},
        {2, 11, 983, 4, 6, 0},
        {0, 5, 3, 991, 1, 8},
        {9, 0, 2, 7, 1013, 3},
        {1, 4, 0, 6, 2, 977}},
       {1500, 7, 7, 7, 7, 7},
       {},
       true},
  };
  std::mt19937_64 rng(20270105);
  for (const LatticeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::int32_t> points = lattice_points(c, rng);
    const int n = c.n;
    const LatticeMap got =
        find_lattice_map(n, CIVec{c.counts.data()}, CIMat{points.data(), n});
    const LatticeMap want =
        row_lll_map(n, CIVec{c.counts.data()}, CIMat{points.data(), n});
    // An index of 2^62 or more leaves entries of T past 64 bits: no map.
    ASSERT_EQ(want.full_rank, c.full_rank);
    ASSERT_EQ(got.full_rank, want.full_rank);
    EXPECT_EQ(got.numerators, want.numerators);
    EXPECT_EQ(got.denominators, want.denominators);
    EXPECT_EQ(got.reduced_magnitude, want.reduced_magnitude);
  }
}

}  // namespace
}  // namespace brevanto
