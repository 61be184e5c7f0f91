#include "exact/lattice_map.hpp"

#include <gmpxx.h>

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "arithmetic/checked_integer.hpp"
#include "arithmetic/rational_solve.hpp"
#include "arithmetic/tiers.hpp"
#include "common/constants.hpp"
#include "common/fatal.hpp"

namespace brevanto {

namespace {

using ZVec = std::vector<mpz_class>;
using QVec = std::vector<mpq_class>;

// The reduced coordinates are kept below 2^62 in magnitude.
constexpr std::int64_t kReducedLimit = std::int64_t{1} << 62;

// The limit is 62 bits rather than 63, so a magnitude that passes can still be doubled in 64 bits,
// as lattice_map_pays does.
bool fits_int64(const mpz_class& z) {
  return mpz_sizeinbase(z.get_mpz_t(), 2) <= 62;
}

template <class T>
Big as_big(const T& x) {
  if constexpr (kBig<T>) {
    return x;
  } else {
    return widen<Big>(x);
  }
}

mpz_class round_nearest(const mpq_class& q) {
  // The floor of q + 1/2 sends ties upwards: 5/2 becomes 3 and -5/2 becomes -2.
  mpq_class h = q + mpq_class(1, 2);
  mpz_class f;
  mpz_fdiv_q(f.get_mpz_t(), h.get_num_mpz_t(), h.get_den_mpz_t());
  return f;
}

// Bezout coefficients s b + t v = g = gcd(b, v) for b > 0, v != 0, as
// mpz_gcdext gives them; without GMP where b divides v (then s = 0,
// t = sign(v) when |v| = b, and s = 1, t = 0 otherwise).
template <class T>
void bezout(const T& b, const T& v, T& g, T& s, T& t) {
  if constexpr (!kBig<T>) {
    if (v % b == 0) {
      const bool same = v == b || v == -b;
      g = b;
      s = T(same ? 0 : 1);
      t = T(same ? (v < 0 ? -1 : 1) : 0);
      return;
    }
  }
  Big zg, zs, zt;
  mpz_gcdext(zg.get_mpz_t(), zs.get_mpz_t(), zt.get_mpz_t(),
             Big(widen<Big>(b)).get_mpz_t(), Big(widen<Big>(v)).get_mpz_t());
  g = narrow<T>(zg);
  s = narrow<T>(zs);
  t = narrow<T>(zt);
}
template <>
void bezout<Big>(const Big& b, const Big& v, Big& g, Big& s, Big& t) {
  mpz_gcdext(g.get_mpz_t(), s.get_mpz_t(), t.get_mpz_t(), b.get_mpz_t(),
             v.get_mpz_t());
}

// Adds v (n entries, overwritten) to the lattice basis held in echelon form
// in tier T: basis is n x n row-major, row i (when held[i]) a vector whose
// first nonzero entry, entry i, is positive. Extended gcd steps on the
// pivot entry keep the lattice spanned by the old basis and v; the entries
// right of a pivot are then reduced by the later pivots.
template <class T>
void add_to_echelon(std::vector<T>& basis, std::vector<char>& held, T* v,
                    int n) {
  const auto row = [&](int i) {
    return basis.data() + static_cast<std::ptrdiff_t>(i) * n;
  };
  for (int i = 0; i < n; ++i) {
    if (v[i] == 0) continue;
    T* b = row(i);
    if (!held[i]) {
      const bool negative = v[i] < 0;
      for (int a = 0; a < n; ++a) b[a] = negative ? negated<T>(v[a]) : v[a];
      held[i] = 1;
      return;
    }
    T g, s, t;
    bezout<T>(b[i], v[i], g, s, t);
    const T bi = quotient<T>(b[i], g);
    const T vi = quotient<T>(v[i], g);
    for (int a = i; a < n; ++a) {
      const T nb = narrow<T>(wadd(wmul(s, b[a]), wmul(t, v[a])));
      v[a] = narrow<T>(wsub(wmul(bi, v[a]), wmul(vi, b[a])));
      b[a] = nb;
    }
    for (int a = i + 1; a < n; ++a) {
      const T* pivot_row = row(a);
      if (!held[a] || pivot_row[a] == 0) continue;
      const T q = floor_quotient<T>(b[a], pivot_row[a]);
      if (q == 0) continue;
      for (int c = a; c < n; ++c)
        b[c] = narrow<T>(wsub(b[c], wmul(q, pivot_row[c])));
    }
  }
}

// take(d) for every nonzero difference d = p - o_k (n entries) of every
// support k in turn, o_k its first point; `control` (may be null) is polled
// every 1024 of them. Stops when take returns false, and returns false then.
template <class Take>
bool for_each_difference(int n, CIVec counts, CIMat points,
                         SearchControl* control, Take take) {
  std::vector<std::int64_t> d(static_cast<std::size_t>(n));
  std::int64_t taken = 0;
  int first = 1;
  for (int k = 1; k <= n; ++k) {
    for (int j = first; j < first + counts(k); ++j) {
      bool zero = true;
      for (int a = 1; a <= n; ++a) {
        d[a - 1] = static_cast<std::int64_t>(points(a, j)) - points(a, first);
        zero = zero && d[a - 1] == 0;
      }
      if (zero) continue;
      if (control != nullptr && (taken & 1023) == 0) control->poll_idle();
      ++taken;
      if (!take(d.data())) return false;
    }
    first += counts(k);
  }
  return true;
}

// Whether the echelon is the Hermite form of its lattice: every pivot held,
// and every entry right of a pivot reduced into [0, p) by the pivot p of its
// column. The rows of that form depend on the lattice alone.
template <class T>
bool in_hermite_form(const std::vector<T>& rows, const std::vector<char>& held,
                     int n) {
  for (int i = 0; i < n; ++i)
    if (!held[i]) return false;
  for (int i = 0; i < n; ++i) {
    const T* b = rows.data() + static_cast<std::ptrdiff_t>(i) * n;
    for (int a = i + 1; a < n; ++a) {
      const T& p = rows[static_cast<std::size_t>(a) * n + a];
      if (b[a] < 0 || !(b[a] < p)) return false;
    }
  }
  return true;
}

// Membership in the lattice L of an echelon in Hermite form, modulo its
// index D = the product of the pivots: D Z^n lies in L, so a vector lies in L
// exactly when its residue does, and the elimination runs on residues in
// [0, D). One form for a D below 2^62 (64-bit residues, 128-bit products) and
// one in GMP integers for any D.
class HermiteMembership {
 public:
  template <class T>
  void reset(const std::vector<T>& rows, int n) {
    n_ = n;
    Big index = 1;
    for (int i = 0; i < n; ++i)
      index *= as_big(rows[static_cast<std::size_t>(i) * n + i]);
    small_ = fits_int64(index);
    const std::size_t nn = static_cast<std::size_t>(n) * n;
    if (small_) {
      modulus_ = static_cast<std::uint64_t>(index.get_si());
      rows_.resize(nn);
      for (std::size_t e = 0; e < nn; ++e)
        rows_[e] = static_cast<std::uint64_t>(as_big(rows[e]).get_si());
      residue_.resize(static_cast<std::size_t>(n));
    } else {
      big_modulus_ = index;
      big_rows_.resize(nn);
      for (std::size_t e = 0; e < nn; ++e) big_rows_[e] = as_big(rows[e]);
      big_residue_.resize(static_cast<std::size_t>(n));
    }
  }
  // Whether the index is 1 (L is all of Z^n).
  bool whole() const { return small_ && modulus_ == 1; }
  bool contains(const std::int64_t* d) {
    return small_ ? contains_small(d) : contains_big(d);
  }

 private:
  bool contains_small(const std::int64_t* d) {
    const std::uint64_t D = modulus_;
    const std::int64_t sD = static_cast<std::int64_t>(D);
    for (int a = 0; a < n_; ++a) {
      const std::int64_t r = d[a] % sD;
      residue_[a] = static_cast<std::uint64_t>(r < 0 ? r + sD : r);
    }
    for (int i = 0; i < n_; ++i) {
      if (residue_[i] == 0) continue;
      const std::uint64_t* b =
          rows_.data() + static_cast<std::ptrdiff_t>(i) * n_;
      if (residue_[i] % b[i] != 0) return false;
      const std::uint64_t q = residue_[i] / b[i];
      residue_[i] = 0;
      for (int a = i + 1; a < n_; ++a) {
        const std::uint64_t t =
            static_cast<std::uint64_t>(static_cast<Unsigned>(q) * b[a] % D);
        residue_[a] =
            residue_[a] >= t ? residue_[a] - t : residue_[a] + (D - t);
      }
    }
    return true;
  }
  bool contains_big(const std::int64_t* d) {
    for (int a = 0; a < n_; ++a) {
      big_residue_[a] = widen<Big>(d[a]);
      mpz_fdiv_r(big_residue_[a].get_mpz_t(), big_residue_[a].get_mpz_t(),
                 big_modulus_.get_mpz_t());
    }
    Big q;
    for (int i = 0; i < n_; ++i) {
      if (big_residue_[i] == 0) continue;
      const Big* b = big_rows_.data() + static_cast<std::ptrdiff_t>(i) * n_;
      if (!mpz_divisible_p(big_residue_[i].get_mpz_t(), b[i].get_mpz_t()))
        return false;
      mpz_divexact(q.get_mpz_t(), big_residue_[i].get_mpz_t(),
                   b[i].get_mpz_t());
      big_residue_[i] = 0;
      for (int a = i + 1; a < n_; ++a) {
        mpz_submul(big_residue_[a].get_mpz_t(), q.get_mpz_t(),
                   b[a].get_mpz_t());
        mpz_fdiv_r(big_residue_[a].get_mpz_t(), big_residue_[a].get_mpz_t(),
                   big_modulus_.get_mpz_t());
      }
    }
    return true;
  }

  int n_ = 0;
  bool small_ = true;
  std::uint64_t modulus_ = 1;
  std::vector<std::uint64_t> rows_, residue_;
  Big big_modulus_;
  std::vector<Big> big_rows_, big_residue_;
};

// The lattice of the differences p - o_k of every support k in echelon form
// (basis[i]: the vector of pivot i), in tier T; false when its rank is
// below n. The differences are added in turn. Once the echelon is in Hermite
// form, a difference that lies in its lattice changes no row: every row the
// addition touches has its pivot entry kept (the gcd is the pivot) and is
// replaced by a vector of the lattice with the same leading entries, which
// the reduction by the later rows takes back to the same unique
// representative. Such differences are only tested for membership (modulo
// the index), and when the index is 1 every later difference is one of them,
// so the walk stops there.
template <class T>
bool echelon_of_differences(int n, CIVec counts, CIMat points,
                            SearchControl* control, std::vector<ZVec>& basis) {
  std::vector<T> rows(static_cast<std::size_t>(n) * n, T(0));
  std::vector<char> held(static_cast<std::size_t>(n), 0);
  std::vector<T> v(static_cast<std::size_t>(n));
  HermiteMembership membership;
  bool settled = false;  // rows in Hermite form, membership made from them
  for_each_difference(n, counts, points, control, [&](const std::int64_t* d) {
    if (settled) {
      if (membership.contains(d)) return true;
      settled = false;
    }
    for (int a = 0; a < n; ++a) v[a] = widen<T>(d[a]);
    add_to_echelon(rows, held, v.data(), n);
    if (in_hermite_form(rows, held, n)) {
      membership.reset(rows, n);
      settled = true;
      if (membership.whole()) return false;
    }
    return true;
  });
  for (int i = 0; i < n; ++i) {
    if (!held[i]) return false;
    for (int a = 0; a < n; ++a) {
      basis[i][a] = as_big(rows[static_cast<std::size_t>(i) * n + a]);
    }
  }
  return true;
}

// Gram-Schmidt from the Gram matrix g of the rows: mu[i][j] (j < i) and
// sq[i] = |star[i]|^2, the same values the rows themselves give.
void gram_schmidt_gram(const std::vector<QVec>& g, std::vector<QVec>& mu,
                       QVec& sq, SearchControl* control) {
  const std::size_t n = g.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (control != nullptr) control->poll_idle();
    for (std::size_t j = 0; j < i; ++j) {
      mpq_class x = g[i][j];
      for (std::size_t l = 0; l < j; ++l) x -= mu[j][l] * mu[i][l] * sq[l];
      mu[i][j] = x / sq[j];
    }
    mpq_class x = g[i][i];
    for (std::size_t l = 0; l < i; ++l) x -= mu[i][l] * mu[i][l] * sq[l];
    sq[i] = x;
  }
}

// LLL reduction (delta 3/4) of n linearly independent rows given by their
// Gram matrix g: the steps, and so v, are those of the reduction of the
// rows themselves; g follows the row operations.
void lll_reduce_gram(std::vector<QVec>& g, std::vector<QVec>& v,
                     SearchControl* control) {
  const int n = static_cast<int>(g.size());
  std::vector<QVec> mu(n, QVec(n));
  QVec sq(n);
  gram_schmidt_gram(g, mu, sq, control);
  const mpq_class delta(3, 4);
  const auto reduce = [&](int k, int j) {
    const mpz_class r = round_nearest(mu[k][j]);
    if (r == 0) return;
    const mpq_class rq(r);
    // row k -= r row j
    g[k][k] = g[k][k] - 2 * rq * g[k][j] + rq * rq * g[j][j];
    for (int m = 0; m < n; ++m) {
      if (m == k) continue;
      g[k][m] -= rq * g[j][m];
      g[m][k] = g[k][m];
    }
    for (int a = 0; a < n; ++a) v[k][a] -= rq * v[j][a];
    for (int l = 0; l < j; ++l) mu[k][l] -= rq * mu[j][l];
    mu[k][j] -= rq;
  };
  int k = 1;
  while (k < n) {
    if (control != nullptr) control->poll_idle();
    reduce(k, k - 1);
    if (sq[k] < (delta - mu[k][k - 1] * mu[k][k - 1]) * sq[k - 1]) {
      std::swap(g[k], g[k - 1]);
      for (int m = 0; m < n; ++m) std::swap(g[m][k], g[m][k - 1]);
      std::swap(v[k], v[k - 1]);
      gram_schmidt_gram(g, mu, sq, control);
      k = k > 1 ? k - 1 : 1;
    } else {
      for (int j = k - 2; j >= 0; --j) reduce(k, j);
      ++k;
    }
  }
}

// Row r of T as integers over one denominator: T(r, c) = scaled(r, c) /
// row_scales(r); false (and both left empty) when they do not fit in 64
// bits.
bool integer_rows(LatticeMap& map) {
  const int n = map.n;
  std::vector<std::int64_t> scales(n), scaled(static_cast<std::size_t>(n) * n);
  for (int r = 0; r < n; ++r) {
    mpz_class l = 1;
    for (int c = 0; c < n; ++c) {
      const mpz_class d(static_cast<long>(map.denominators[r * n + c]));
      mpz_lcm(l.get_mpz_t(), l.get_mpz_t(), d.get_mpz_t());
    }
    if (!fits_int64(l)) return false;
    scales[r] = l.get_si();
    for (int c = 0; c < n; ++c) {
      const mpz_class m =
          mpz_class(static_cast<long>(map.numerators[r * n + c])) *
          (l / mpz_class(static_cast<long>(map.denominators[r * n + c])));
      if (!fits_int64(m)) return false;
      scaled[r * n + c] = m.get_si();
    }
  }
  map.row_scales.swap(scales);
  map.scaled.swap(scaled);
  return true;
}

// The image T d of an integer difference d (|d(a)| < 2^32) by the integer
// rows, summed in S (std::int64_t where the caller has bounded every sum
// below 2^62, else __int128); false when it is not an integer vector.
template <class S = __int128>
bool image_fast(const LatticeMap& map, const std::int64_t* d, __int128* out) {
  const int n = map.n;
  for (int r = 0; r < n; ++r) {
    S s = 0;
    const std::int64_t* m =
        map.scaled.data() + static_cast<std::ptrdiff_t>(r) * n;
    for (int c = 0; c < n; ++c) s += static_cast<S>(m[c]) * d[c];
    const std::int64_t scale = map.row_scales[r];
    if (scale != 1) {
      if (s % scale != 0) return false;
      s /= scale;
    }
    out[r] = s;
  }
  return true;
}

// The same image in GMP rationals, for maps without integer rows.
bool image_exact(const LatticeMap& map, const std::int64_t* d, __int128* out) {
  const int n = map.n;
  for (int r = 0; r < n; ++r) {
    mpq_class s = 0;
    for (int c = 0; c < n; ++c) {
      if (d[c] == 0) continue;
      s +=
          mpq_class(mpz_class(static_cast<long>(map.numerators[r * n + c])),
                    mpz_class(static_cast<long>(map.denominators[r * n + c]))) *
          mpz_class(static_cast<long>(d[c]));
    }
    if (s.get_den() != 1 || mpz_sizeinbase(s.get_num_mpz_t(), 2) > 120)
      return false;
    out[r] = narrow<Wide>(s.get_num());
  }
  return true;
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

  // The lattice L of the differences p - o_k in echelon form, in the
  // narrowest tier that holds its steps (the same basis in every tier).
  std::vector<ZVec> basis(n, ZVec(n));
  const bool full_rank = in_narrowest_tier([&](auto tier) {
    using T = typename decltype(tier)::Type;
    return echelon_of_differences<T>(n, counts, points, control, basis);
  });
  if (!full_rank) return map;
  // The second moments of the differences, sum d d^T (exact in 128 bits:
  // |d(a)| < 2^32 and fewer than 2^31 points).
  const std::size_t nn = static_cast<std::size_t>(n) * n;
  std::vector<__int128> moments(nn, 0);
  for_each_difference(n, counts, points, control, [&](const std::int64_t* d) {
    for (int a = 0; a < n; ++a)
      for (int b = a; b < n; ++b)
        moments[a * n + b] += static_cast<__int128>(d[a]) * d[b];
    return true;
  });

  // B: column i = basis[i] (lower triangular, nonsingular). B^-1 by exact
  // elimination of [B | I].
  std::vector<QVec> binv(n, QVec(n));
  {
    QVec m(static_cast<std::size_t>(n) * 2 * n);
    const Mat<mpq_class> a{m.data(), n};
    for (int r = 1; r <= n; ++r) {
      for (int c = 1; c <= n; ++c) a(r, c) = basis[c - 1][r - 1];
      a(r, n + r) = 1;
    }
    if (!rational_solve(n, 2 * n, a))
      fatal_internal("a lattice basis in echelon form is singular");
    for (int r = 0; r < n; ++r)
      for (int c = 0; c < n; ++c) binv[r][c] = a(r + 1, n + c + 1);
  }
  // The rows of B^-1 D (D: every difference as a column) are reduced through
  // their Gram matrix B^-1 (D D^T) B^-T, an n x n matrix.
  std::vector<QVec> gram(n, QVec(n));
  {
    std::vector<QVec> s(n, QVec(n)), w(n, QVec(n));
    for (int a = 0; a < n; ++a)
      for (int b = a; b < n; ++b) {
        s[a][b] = widen<Big>(moments[a * n + b]);
        s[b][a] = s[a][b];
      }
    for (int r = 0; r < n; ++r)
      for (int c = 0; c < n; ++c) {
        mpq_class x = 0;
        for (int a = 0; a < n; ++a) x += binv[r][a] * s[a][c];
        w[r][c] = x;
      }
    for (int r = 0; r < n; ++r)
      for (int c = 0; c < n; ++c) {
        mpq_class x = 0;
        for (int a = 0; a < n; ++a) x += w[r][a] * binv[c][a];
        gram[r][c] = x;
      }
  }
  std::vector<QVec> v(n, QVec(n));
  for (int r = 0; r < n; ++r) v[r][r] = 1;
  lll_reduce_gram(gram, v, control);

  map.numerators.assign(nn, 0);
  map.denominators.assign(nn, 1);
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) {
      mpq_class t = 0;
      for (int a = 0; a < n; ++a) t += v[r][a] * binv[a][c];
      if (!fits_int64(t.get_num()) || !fits_int64(t.get_den())) return map;
      map.numerators[r * n + c] = t.get_num().get_si();
      map.denominators[r * n + c] = t.get_den().get_si();
    }
  const bool fast_rows = integer_rows(map);
  // Every sum of the integer rows in 64 bits when n max|scaled| max|d| is
  // below 2^62 (|d(a)| <= 2 input_magnitude < 2^32).
  bool narrow_sums = fast_rows;
  if (fast_rows) {
    __int128 widest = 0;
    for (const std::int64_t x : map.scaled)
      widest = std::max<__int128>(widest, x < 0 ? -__int128{x} : __int128{x});
    narrow_sums =
        widest * n * (2 * __int128{map.input_magnitude}) < (__int128{1} << 62);
  }
  // The largest image T (p - o_k) over every point (0 for o_k itself).
  __int128 largest = 0;
  std::vector<__int128> image(n);
  const bool mapped = for_each_difference(
      n, counts, points, control, [&](const std::int64_t* d) {
        const bool integral =
            narrow_sums ? image_fast<std::int64_t>(map, d, image.data())
            : fast_rows ? image_fast(map, d, image.data())
                        : image_exact(map, d, image.data());
        if (!integral) return false;
        for (int r = 0; r < n; ++r) {
          const __int128 x = image[r] < 0 ? -image[r] : image[r];
          if (x > largest) largest = x;
        }
        return true;
      });
  if (!mapped) return map;
  if (largest >= kReducedLimit) return map;
  map.reduced_magnitude = static_cast<std::int64_t>(largest);
  map.full_rank = true;
  return map;
}

// Once the floor test passes, an input magnitude of 1001 accepts a reduced magnitude of 500 but
// not 501.
bool lattice_map_pays(const LatticeMap& map) {
  return map.full_rank && map.input_magnitude >= kReduceMagnitudeFloor &&
         2 * map.reduced_magnitude <= map.input_magnitude;
}

bool map_support(const LatticeMap& map, int count, CIMat in, IMat out) {
  const int n = map.n;
  std::vector<std::int64_t> d(n);
  std::vector<__int128> image(n);
  const bool fast_rows = !map.row_scales.empty();
  for (int j = 1; j <= count; ++j) {
    for (int c = 0; c < n; ++c)
      d[c] = static_cast<std::int64_t>(in(c + 1, j)) - in(c + 1, 1);
    if (!(fast_rows ? image_fast(map, d.data(), image.data())
                    : image_exact(map, d.data(), image.data())))
      return false;
    for (int r = 0; r < n; ++r) {
      if (image[r] < std::numeric_limits<std::int32_t>::min() ||
          image[r] > std::numeric_limits<std::int32_t>::max())
        return false;
      out(r + 1, j) = static_cast<std::int32_t>(image[r]);
    }
  }
  return true;
}

}  // namespace brevanto
