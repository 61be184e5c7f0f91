#include "api/cell_normal.hpp"

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "arithmetic/fraction_free.hpp"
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

// label -> its support (1-based), made once per run.
void map_labels_to_supports(const RunData& run, CellNormalWork& work) {
  if (work.support_of.size() == static_cast<std::size_t>(run.point_count))
    return;
  work.support_of.assign(static_cast<std::size_t>(run.point_count), 0);
  for (int s = 1; s <= run.n; ++s) {
    for (int j = run.first_labels.vec()(s); j <= run.last_labels.vec()(s);
         ++j) {
      work.support_of[j - 1] = s;
    }
  }
}

// Row r of [E | rhs]: the edge p_a - p_b of row r of cell k; right side
// w(b) - w(a). Solved by the fraction-free elimination: afterwards
// D = m(n, n) = +-det E and m(r, n + 1) = X(r) = D v(r).
Mat<mpz_class> solve_cell_normal(const RunData& run, CIMat points, CIMat cells,
                                 int k, const ExactLifting& w,
                                 CellNormalWork& work) {
  const int n = run.n;
  work.matrix.resize(static_cast<std::size_t>(n) * (n + 1));
  work.pivots.resize(static_cast<std::size_t>(n));
  const Mat<mpz_class> m{work.matrix.data(), n};
  for (int r = 1; r <= n; ++r) {
    const int a = cells(r, 2 * k - 1);
    const int b = cells(r, 2 * k);
    for (int c = 1; c <= n; ++c) {
      m(r, c) =
          static_cast<long>(points(c, a)) - static_cast<long>(points(c, b));
    }
    m(r, n + 1) = w.weights[static_cast<std::size_t>(b) - 1] -
                  w.weights[static_cast<std::size_t>(a) - 1];
  }
  if (fraction_free_solve(n, n + 1, n, m, work.pivots.data()) != n)
    fatal_internal("a mixed cell has dependent edges");
  return m;
}

// normal = X / (D 2^shift), each entry rounded to the nearest double.
void round_normal(int n, const Mat<mpz_class>& m, int shift,
                  std::vector<double>& normal) {
  mpz_class denominator = m(n, n);
  mpz_class numerator_scale = 1;
  if (shift >= 0) {
    denominator <<= static_cast<mp_bitcnt_t>(shift);
  } else {
    numerator_scale <<= static_cast<mp_bitcnt_t>(-shift);
  }
  normal.assign(static_cast<std::size_t>(n), 0.0);
  for (int r = 1; r <= n; ++r) {
    mpq_class v(m(r, n + 1) * numerator_scale, denominator);
    v.canonicalize();
    normal[r - 1] = rounded(v);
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
  map_labels_to_supports(run, work);
  const Mat<mpz_class> m = solve_cell_normal(run, points, cells, k, w, work);
  round_normal(n, m, w.shift, normal);

  // Every other point of each row's support against the row's first point:
  // the sign of D ((w(c) - w(a)) + (p_c - p_a) . v) relative to D's.
  const mpz_class& D = m(n, n);
  const int dsign = sgn(D);
  CellFit fit = CellFit::kStrict;
  mpz_class& slack = work.slack;
  for (int r = 1; r <= n; ++r) {
    const int a = cells(r, 2 * k - 1);
    const int b = cells(r, 2 * k);
    const int s = work.support_of[a - 1];
    for (int c = run.first_labels.vec()(s); c <= run.last_labels.vec()(s);
         ++c) {
      if (c == a || c == b) continue;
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

}  // namespace brevanto
