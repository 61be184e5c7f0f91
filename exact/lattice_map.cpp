#include "exact/lattice_map.hpp"

#include <gmpxx.h>

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "common/constants.hpp"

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
void add_to_echelon(std::vector<ZVec>& basis, std::vector<bool>& held, ZVec v,
                    int n) {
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
// `control` (may be null) is polled at every row.
void gram_schmidt(const std::vector<QVec>& rows, std::vector<QVec>& star,
                  std::vector<QVec>& mu, QVec& sq, SearchControl* control) {
  const std::size_t n = rows.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (control != nullptr) control->poll_idle();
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
// `control` (may be null) is polled at every step.
void lll_reduce(std::vector<QVec>& rows, std::vector<QVec>& v,
                SearchControl* control) {
  const int n = static_cast<int>(rows.size());
  std::vector<QVec> star(rows), mu(n, QVec(n));
  QVec sq(n);
  gram_schmidt(rows, star, mu, sq, control);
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
    if (control != nullptr) control->poll_idle();
    reduce(k, k - 1);
    if (sq[k] < (delta - mu[k][k - 1] * mu[k][k - 1]) * sq[k - 1]) {
      std::swap(rows[k], rows[k - 1]);
      std::swap(v[k], v[k - 1]);
      gram_schmidt(rows, star, mu, sq, control);
      k = k > 1 ? k - 1 : 1;
    } else {
      for (int j = k - 2; j >= 0; --j) reduce(k, j);
      ++k;
    }
  }
}

}  // namespace

LatticeMap find_lattice_map(int n, CIVec counts, CIMat points,
                            SearchControl* control) {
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
    if (control != nullptr) control->poll_idle();
    add_to_echelon(basis, held, d, n);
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
    if (control != nullptr) control->poll_idle();
    for (std::size_t j = 0; j < K; ++j) {
      mpq_class s = 0;
      for (int a = 0; a < n; ++a) s += binv[r][a] * diffs[j][a];
      rows[r][j] = s;
    }
  }
  std::vector<QVec> v(n, QVec(n));
  for (int r = 0; r < n; ++r) v[r][r] = 1;
  lll_reduce(rows, v, control);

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

bool lattice_map_pays(const LatticeMap& map) {
  return map.full_rank && map.input_magnitude >= kReduceMagnitudeFloor &&
         2 * map.reduced_magnitude <= map.input_magnitude;
}

bool map_support(const LatticeMap& map, int count, CIMat in, IMat out) {
  const int n = map.n;
  for (int j = 1; j <= count; ++j) {
    for (int r = 0; r < n; ++r) {
      mpq_class s = 0;
      for (int c = 0; c < n; ++c) {
        const std::int64_t d =
            static_cast<std::int64_t>(in(c + 1, j)) - in(c + 1, 1);
        if (d == 0) continue;
        s += mpq_class(
                 mpz_class(static_cast<long>(map.numerators[r * n + c])),
                 mpz_class(static_cast<long>(map.denominators[r * n + c]))) *
             mpz_class(static_cast<long>(d));
      }
      if (s.get_den() != 1 || !s.get_num().fits_sint_p()) return false;
      const long value = s.get_num().get_si();
      if (value < std::numeric_limits<std::int32_t>::min() ||
          value > std::numeric_limits<std::int32_t>::max())
        return false;
      out(r + 1, j) = static_cast<std::int32_t>(value);
    }
  }
  return true;
}

}  // namespace brevanto
