#include "api/cell_normal.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "arithmetic/fraction_free.hpp"
#include "arithmetic/tiers.hpp"
#include "common/fatal.hpp"

namespace brevanto {
namespace {

// The double nearest to q (ties to even), +-infinity when q rounds past the
// double range (at or beyond 2^1024 - 2^970, halfway between DBL_MAX and
// 2^1024).
double rounded(const mpq_class& q) {
  mpz_class limit = 1;
  limit <<= 1024;
  mpz_class half_ulp = 1;
  half_ulp <<= 970;
  limit -= half_ulp;
  if (abs(q) >= mpq_class(limit)) return sgn(q) < 0 ? -HUGE_VAL : HUGE_VAL;
  const double toward = q.get_d();  // truncated toward zero
  const double away = std::nextafter(toward, sgn(q) < 0 ? -HUGE_VAL : HUGE_VAL);
  if (!std::isfinite(away)) return toward;
  const int order = cmp(abs(q - mpq_class(toward)), abs(mpq_class(away) - q));
  if (order != 0) return order < 0 ? toward : away;
  std::uint64_t bits = 0;
  std::memcpy(&bits, &toward, sizeof bits);
  return (bits & 1) == 0 ? toward : away;
}

// value * 2^-shift as a double within a relative 2^-52 (mpz_get_d_2exp
// truncates to 53 bits; ldexp is exact outside the subnormal range, where it
// errs by at most 2^-1074); false past the double range.
bool scaled_value(const mpz_class& value, long shift, double& out) {
  long e = 0;
  const double m = mpz_get_d_2exp(&e, value.get_mpz_t());
  if (m == 0.0) {
    out = 0.0;
    return true;
  }
  const long exponent = e - shift;
  if (exponent > 1100) return false;
  out = exponent < -1100 ? 0.0 : std::ldexp(m, static_cast<int>(exponent));
  return std::isfinite(out);
}

// The table of the work's run and lifting, made at its first use.
const CellCheckTable& table_of(const RunData& run, const ExactLifting& w,
                               CellNormalWork& work) {
  if (work.table != nullptr) return *work.table;
  if (!work.own_made) {
    make_cell_check_table(run, w, work.own);
    work.own_made = true;
  }
  return work.own;
}

// The machine-integer scratch of tier T.
std::vector<std::int64_t>& scratch(CellNormalWork& work, std::int64_t*) {
  return work.matrix64;
}
std::vector<Wide>& scratch(CellNormalWork& work, Wide*) {
  return work.matrix128;
}

// Row r of [E | rhs]: the edge p_a - p_b of row r of cell k; right side
// w(b) - w(a). Solved by the fraction-free elimination: afterwards
// D = m(n, n) = +-det E and m(r, n + 1) = X(r) = D v(r).
//
// X is linear in the right side, so with w = sum over t of w_t 2^(30 t)
// (the table's chunks) X = sum over t of X_t 2^(30 t), X_t the solution
// for the chunk differences w_t(b) - w_t(a), all below 2^31: one
// elimination of [E | the chunks' right sides] in 64 or 128 bits (the
// narrowest that holds it, the same pivots as in GMP) gives D and every
// X_t, and only their sum is formed in GMP. Where no machine tier holds it,
// the elimination of [E | rhs] runs in GMP.
Mat<mpz_class> solve_cell_normal(const RunData& run, CIMat points, CIMat cells,
                                 int k, const ExactLifting& w,
                                 const CellCheckTable& table,
                                 CellNormalWork& work) {
  const int n = run.n;
  const int chunks = table.chunk_count;
  work.matrix.resize(static_cast<std::size_t>(n) * (n + 1));
  work.pivots.resize(static_cast<std::size_t>(n));
  const Mat<mpz_class> m{work.matrix.data(), n};
  const auto edges = [&](auto a) {
    for (int r = 1; r <= n; ++r) {
      const int p = cells(r, 2 * k - 1);
      const int q = cells(r, 2 * k);
      for (int c = 1; c <= n; ++c) {
        a(r, c) =
            static_cast<long>(points(c, p)) - static_cast<long>(points(c, q));
      }
    }
  };
  const bool full_rank = in_narrowest_tier([&](auto tier) {
    using T = typename decltype(tier)::Type;
    if constexpr (kBig<T>) {
      edges(m);
      for (int r = 1; r <= n; ++r) {
        m(r, n + 1) =
            w.weights[static_cast<std::size_t>(cells(r, 2 * k)) - 1] -
            w.weights[static_cast<std::size_t>(cells(r, 2 * k - 1)) - 1];
      }
      return fraction_free_solve(n, n + 1, n, m, work.pivots.data()) == n;
    } else {
      if (chunks == 0) throw ArithmeticOverflow{};
      std::vector<T>& storage = scratch(work, static_cast<T*>(nullptr));
      storage.resize(static_cast<std::size_t>(n) * (n + chunks));
      const Mat<T> a{storage.data(), n};
      edges(a);
      for (int r = 1; r <= n; ++r) {
        const std::int32_t* from =
            &table.chunks[static_cast<std::size_t>(cells(r, 2 * k - 1) - 1) *
                          chunks];
        const std::int32_t* to =
            &table.chunks[static_cast<std::size_t>(cells(r, 2 * k) - 1) *
                          chunks];
        for (int t = 0; t < chunks; ++t)
          a(r, n + 1 + t) = static_cast<T>(to[t]) - static_cast<T>(from[t]);
      }
      if (fraction_free_solve(n, n + chunks, n, a, work.pivots.data()) != n)
        return false;
      m(n, n) = widen<Big>(a(n, n));
      for (int r = 1; r <= n; ++r) {
        mpz_class& x = m(r, n + 1);
        x = 0;
        for (int t = chunks - 1; t >= 0; --t) {
          x <<= kCellChunkBits;
          x += widen<Big>(a(r, n + 1 + t));
        }
      }
      return true;
    }
  });
  if (!full_rank) fatal_internal("a mixed cell has dependent edges");
  return m;
}

// The double nearest to x / (d 2^shift) (d != 0, ties to even) when it is
// a normal double, from one integer division: with a = |x|, b = |d| and k
// chosen so that q = floor(a 2^k / b) has 55 or 56 bits, the 53 leading
// bits of q, rounded by the bits below them and the remainder, are the
// mantissa. False (out unset) below or past the normal range.
bool nearest_normal_double(const mpz_class& x, const mpz_class& d, long shift,
                           mpz_class& num, mpz_class& den, mpz_class& q,
                           mpz_class& r, double& out) {
  if (sgn(x) == 0) {
    out = 0.0;
    return true;
  }
  const long la = static_cast<long>(mpz_sizeinbase(x.get_mpz_t(), 2));
  const long lb = static_cast<long>(mpz_sizeinbase(d.get_mpz_t(), 2));
  const long k = 55 - (la - lb);  // a 2^k / b in [2^54, 2^56)
  mpz_abs(num.get_mpz_t(), x.get_mpz_t());
  mpz_abs(den.get_mpz_t(), d.get_mpz_t());
  if (k >= 0) {
    mpz_mul_2exp(num.get_mpz_t(), num.get_mpz_t(), static_cast<mp_bitcnt_t>(k));
  } else {
    mpz_mul_2exp(den.get_mpz_t(), den.get_mpz_t(),
                 static_cast<mp_bitcnt_t>(-k));
  }
  mpz_tdiv_qr(q.get_mpz_t(), r.get_mpz_t(), num.get_mpz_t(), den.get_mpz_t());
  const int extra = static_cast<int>(mpz_sizeinbase(q.get_mpz_t(), 2)) - 53;
  const std::uint64_t bits = mpz_get_ui(q.get_mpz_t());  // q < 2^56
  std::uint64_t mantissa = bits >> extra;
  const std::uint64_t below = bits & ((std::uint64_t{1} << extra) - 1);
  const std::uint64_t half = std::uint64_t{1} << (extra - 1);
  if (below > half || (below == half && (sgn(r) != 0 || (mantissa & 1) != 0)))
    ++mantissa;  // may reach 2^53, still exact
  // value = mantissa 2^(extra - k - shift); its exponent as a double:
  const long exponent = extra - k - shift + 52;
  if (exponent < -1022 || exponent > 1022) return false;
  const double magnitude = std::ldexp(static_cast<double>(mantissa),
                                      static_cast<int>(extra - k - shift));
  out = sgn(x) * sgn(d) < 0 ? -magnitude : magnitude;
  return true;
}

// normal = X / (D 2^shift), each entry rounded to the nearest double: from
// one integer division where the result is a normal double, else through
// the rational.
void round_normal(int n, const Mat<mpz_class>& m, int shift,
                  CellNormalWork& work, std::vector<double>& normal) {
  normal.assign(static_cast<std::size_t>(n), 0.0);
  for (int r = 1; r <= n; ++r) {
    double& out = normal[static_cast<std::size_t>(r) - 1];
    if (nearest_normal_double(m(r, n + 1), m(n, n), shift, work.numerator,
                              work.denominator, work.quotient, work.remainder,
                              out)) {
      continue;
    }
    mpz_class denominator = m(n, n);
    mpz_class numerator = m(r, n + 1);
    if (shift >= 0) {
      denominator <<= static_cast<mp_bitcnt_t>(shift);
    } else {
      numerator <<= static_cast<mp_bitcnt_t>(-shift);
    }
    mpq_class v(numerator, denominator);
    v.canonicalize();
    out = rounded(v);
  }
}

}  // namespace

CellFit cell_normal(const RunData& run, int k, const ExactLifting& w,
                    CellNormalWork& work, std::vector<double>& normal) {
  return cell_normal(run, run.points.mat(run.n), cell_store_view(run.cells), k,
                     w, work, normal);
}

CellFit cell_normal(const RunData& run, CIMat points, CIMat cells, int k,
                    const ExactLifting& w, CellNormalWork& work,
                    std::vector<double>& normal) {
  const int n = run.n;
  const CellCheckTable& table = table_of(run, w, work);
  const Mat<mpz_class> m =
      solve_cell_normal(run, points, cells, k, w, table, work);
  round_normal(n, m, w.shift, work, normal);

  // Every other point c of each row's support against the row's first point
  // a: the sign of f = (w(c) - w(a)) + <c - a, v> (D f 2^shift is the slack
  // below, whose sign relative to D's is that of f). First in doubles: with
  // the values and the normal within a relative 2^-52 and 2^-53 of the
  // exact ones (v finite), and the n products and n + 1 sums each rounded,
  // the computed f errs from the exact one by at most (n + 4) 2^-53 S (1 +
  // 2^-40) plus 2^-1070 per operation from the subnormal range, S the sum of
  // the terms' magnitudes; the bound taken is twice that, on the computed S.
  // Beyond it the sign of the computed f is the exact sign; within it the
  // slack is formed exactly.
  bool floating = table.finite;
  for (int q = 0; q < n && floating; ++q)
    floating = std::isfinite(normal[static_cast<std::size_t>(q)]);
  const double relative = (2.0 * n + 8.0) * 0x1p-53;
  constexpr double kAbsolute = 0x1p-1000;
  work.first.resize(static_cast<std::size_t>(n));
  const double* values = table.values.data();
  const double* v = normal.data();
  double* first = work.first.data();

  const mpz_class& D = m(n, n);
  const int dsign = sgn(D);
  CellFit fit = CellFit::kStrict;
  mpz_class& slack = work.slack;
  for (int r = 1; r <= n; ++r) {
    const int a = cells(r, 2 * k - 1);
    const int b = cells(r, 2 * k);
    const int s = table.support_of[a - 1];
    for (int q = 1; q <= n; ++q) first[q - 1] = points(q, a);
    const double value_a = floating ? values[a - 1] : 0.0;
    for (int c = run.first_labels.vec()(s); c <= run.last_labels.vec()(s);
         ++c) {
      if (c == a || c == b) continue;
      if (floating) {
        double f = values[c - 1] - value_a;
        double size = std::fabs(values[c - 1]) + std::fabs(value_a);
        for (int q = 1; q <= n; ++q) {
          const double term = (points(q, c) - first[q - 1]) * v[q - 1];
          f += term;
          size += std::fabs(term);
        }
        const double bound = relative * size + kAbsolute;
        if (f > bound) continue;
        if (f < -bound) return CellFit::kNotLowest;
      }
      slack = w.weights[static_cast<std::size_t>(c) - 1] -
              w.weights[static_cast<std::size_t>(a) - 1];
      slack *= D;
      for (int q = 1; q <= n; ++q) {
        const long u =
            static_cast<long>(points(q, c)) - static_cast<long>(points(q, a));
        if (u > 0) {
          mpz_addmul_ui(slack.get_mpz_t(), m(q, n + 1).get_mpz_t(),
                        static_cast<unsigned long>(u));
        } else if (u < 0) {
          mpz_submul_ui(slack.get_mpz_t(), m(q, n + 1).get_mpz_t(),
                        static_cast<unsigned long>(-u));
        }
      }
      const int side = sgn(slack) * dsign;
      if (side < 0) return CellFit::kNotLowest;
      if (side == 0) fit = CellFit::kTied;
    }
  }
  return fit;
}

namespace {

// The table's chunks of the first `count` weights of w.
void make_weight_chunks(const ExactLifting& w, std::size_t count,
                        CellCheckTable& table) {
  table.chunk_count = 0;
  table.chunks.clear();
  if (w.weights.size() < count) return;
  std::size_t bits = 1;
  for (std::size_t j = 0; j < count; ++j)
    bits = std::max(bits, mpz_sizeinbase(w.weights[j].get_mpz_t(), 2));
  const std::size_t chunks = (bits + kCellChunkBits - 1) / kCellChunkBits;
  if (chunks > static_cast<std::size_t>(kCellMaxChunks)) return;
  table.chunks.assign(count * chunks, 0);
  mpz_class rest;
  for (std::size_t j = 0; j < count; ++j) {
    const int sign = sgn(w.weights[j]);
    rest = abs(w.weights[j]);
    for (std::size_t t = 0; t < chunks; ++t) {
      const long low = static_cast<long>(
          mpz_fdiv_ui(rest.get_mpz_t(), 1ul << kCellChunkBits));
      table.chunks[j * chunks + t] =
          static_cast<std::int32_t>(sign < 0 ? -low : low);
      rest >>= kCellChunkBits;
    }
  }
  table.chunk_count = static_cast<int>(chunks);
}

}  // namespace

void make_cell_check_table(const RunData& run, const ExactLifting& w,
                           CellCheckTable& table) {
  const std::size_t count =
      static_cast<std::size_t>(std::max(run.point_count, 0));
  table.support_of.assign(count, 0);
  for (int s = 1; s <= run.n; ++s) {
    for (int j = run.first_labels.vec()(s); j <= run.last_labels.vec()(s);
         ++j) {
      table.support_of[static_cast<std::size_t>(j) - 1] = s;
    }
  }
  table.values.assign(count, 0.0);
  table.finite = w.weights.size() >= count;
  make_weight_chunks(w, count, table);
  for (std::size_t j = 0; j < count && table.finite; ++j)
    table.finite = scaled_value(w.weights[j], w.shift, table.values[j]);
}

}  // namespace brevanto
