#include "api/cell_normal.hpp"

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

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

}  // namespace

CellFit cell_normal(const RunData& run, int k, const ExactLifting& w,
                    CellNormalWork& work, std::vector<double>& normal) {
  const int n = run.n;
  const std::size_t width = static_cast<std::size_t>(n) + 1;
  const CIMat points = run.points.mat(n);
  const CIMat cells = cell_store_view(run.cells);
  const CIVec first_labels = run.first_labels.vec();
  const CIVec last_labels = run.last_labels.vec();
  if (work.support_of.size() != static_cast<std::size_t>(run.point_count)) {
    work.support_of.assign(static_cast<std::size_t>(run.point_count), 0);
    for (int s = 1; s <= n; ++s) {
      for (int j = first_labels(s); j <= last_labels(s); ++j) {
        work.support_of[j - 1] = s;
      }
    }
  }
  std::vector<mpz_class>& m = work.matrix;
  m.resize(static_cast<std::size_t>(n) * width);
  const auto at = [&](int r, int c) -> mpz_class& {
    return m[static_cast<std::size_t>(r) * width + static_cast<std::size_t>(c)];
  };
  const auto weight = [&](int label) -> const mpz_class& {
    return w.weights[static_cast<std::size_t>(label) - 1];
  };

  // Row r: the edge p_a - p_b of row r + 1 of the cell; right side
  // w(b) - w(a).
  for (int r = 0; r < n; ++r) {
    const int a = cells(r + 1, 2 * k - 1);
    const int b = cells(r + 1, 2 * k);
    for (int c = 0; c < n; ++c) {
      at(r, c) = static_cast<long>(points(c + 1, a)) -
                 static_cast<long>(points(c + 1, b));
    }
    at(r, n) = weight(b) - weight(a);
  }

  // Fraction-free elimination (Bareiss), first nonzero pivot in row order:
  // afterwards row r is upper triangular and at(n - 1, n - 1) = +-det.
  mpz_class previous = 1;
  for (int c = 0; c < n; ++c) {
    int pivot = c;
    while (pivot < n && at(pivot, c) == 0) ++pivot;
    if (pivot == n) fatal_internal("a mixed cell has dependent edges");
    if (pivot != c) {
      for (std::size_t j = 0; j < width; ++j) {
        std::swap(at(c, static_cast<int>(j)), at(pivot, static_cast<int>(j)));
      }
    }
    for (int r = c + 1; r < n; ++r) {
      for (int j = c + 1; j <= n; ++j) {
        at(r, j) = at(c, c) * at(r, j) - at(r, c) * at(c, j);
        mpz_divexact(at(r, j).get_mpz_t(), at(r, j).get_mpz_t(),
                     previous.get_mpz_t());
      }
      at(r, c) = 0;
    }
    previous = at(c, c);
  }
  // X = D v with D = at(n - 1, n - 1) (an integer vector, Cramer's rule):
  // U(r, r) X(r) = D rhs(r) - sum over j > r of U(r, j) X(j), exactly.
  const mpz_class& D = at(n - 1, n - 1);
  std::vector<mpz_class>& x = work.x;
  x.resize(static_cast<std::size_t>(n));
  for (int r = n - 1; r >= 0; --r) {
    mpz_class sum = D * at(r, n);
    for (int j = r + 1; j < n; ++j) sum -= at(r, j) * x[j];
    mpz_divexact(x[r].get_mpz_t(), sum.get_mpz_t(), at(r, r).get_mpz_t());
  }

  // v = X / (D 2^shift).
  mpz_class denominator = D;
  mpz_class numerator_scale = 1;
  if (w.shift >= 0) {
    denominator <<= static_cast<mp_bitcnt_t>(w.shift);
  } else {
    numerator_scale <<= static_cast<mp_bitcnt_t>(-w.shift);
  }
  normal.assign(static_cast<std::size_t>(n), 0.0);
  for (int r = 0; r < n; ++r) {
    mpq_class v(x[r] * numerator_scale, denominator);
    v.canonicalize();
    normal[r] = rounded(v);
  }

  // Every other point of each row's support against the row's first point.
  const int dsign = sgn(D);
  CellFit fit = CellFit::kStrict;
  mpz_class& slack = work.slack;
  for (int r = 1; r <= n; ++r) {
    const int a = cells(r, 2 * k - 1);
    const int b = cells(r, 2 * k);
    const int s = work.support_of[a - 1];
    for (int c = first_labels(s); c <= last_labels(s); ++c) {
      if (c == a || c == b) continue;
      slack = weight(c) - weight(a);
      slack *= D;
      for (int q = 1; q <= n; ++q) {
        const long u =
            static_cast<long>(points(q, c)) - static_cast<long>(points(q, a));
        if (u > 0) {
          mpz_addmul_ui(slack.get_mpz_t(), x[q - 1].get_mpz_t(),
                        static_cast<unsigned long>(u));
        } else if (u < 0) {
          mpz_submul_ui(slack.get_mpz_t(), x[q - 1].get_mpz_t(),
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
