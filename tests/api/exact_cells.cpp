/*
 * Recomputes each cell of a result from the caller's supports and lifting in GMP rationals and
 * compares the library's volumes with the outcome. Coordinates and lifting values enter through
 * exact, so nothing is rounded on the way. One elimination in solve yields both the determinant
 * and the cell's normal, and the supports are then walked with that normal. The normal stored in
 * the cell is not read. The first fault ends the check.
 */
#include "exact_cells.hpp"

#include <gmpxx.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace brevanto_test {
namespace {

// A finite double is a fraction over a power of two, so mpq_set_d takes it without rounding. NaN
// and infinity have no such value: test isfinite before calling.
mpq_class exact(double value) {
  mpq_class q;
  mpq_set_d(q.get_mpq_t(), value);
  return q;
}

mpq_class exact(std::int32_t value) {
  return mpq_class(static_cast<long>(value));
}

// Solves rows x = rhs (n x n, nonsingular) by elimination in rationals; the
// determinant's absolute value into `volume`, 0 for a singular matrix.
std::vector<mpq_class> solve(std::vector<std::vector<mpq_class>> rows,
                             std::vector<mpq_class> rhs, mpz_class& volume) {
  const std::size_t n = rows.size();
  mpq_class det = 1;
  for (std::size_t k = 0; k < n; ++k) {
    // Without rounding, the first nonzero pivot serves as well as the largest.
    std::size_t p = k;
    while (p < n && rows[p][k] == 0) ++p;
    if (p == n) {
      volume = 0;
      // The empty vector is no solution, so callers look at `volume` before they index it.
      return {};
    }
    // A swap flips the determinant's sign, which is not tracked because only the absolute value is
    // kept.
    std::swap(rows[p], rows[k]);
    std::swap(rhs[p], rhs[k]);
    det *= rows[k][k];
    for (std::size_t r = k + 1; r < n; ++r) {
      const mpq_class f = rows[r][k] / rows[k][k];
      for (std::size_t c = k; c < n; ++c) rows[r][c] -= f * rows[k][c];
      rhs[r] -= f * rhs[k];
    }
  }
  // The edge matrix holds integers, so the determinant is a whole number and the conversion cuts
  // nothing off.
  volume = mpz_class(abs(det));
  std::vector<mpq_class> x(n);
  for (std::size_t k = n; k-- > 0;) {
    mpq_class sum = rhs[k];
    for (std::size_t c = k + 1; c < n; ++c) sum -= rows[k][c] * x[c];
    x[k] = sum / rows[k][k];
  }
  return x;
}

}  // namespace

std::string check_cells_exactly(const brevanto::Supports& supports,
                                const brevanto::MixedCells& result) {
  const std::size_t n = supports.size();
  if (result.lifting.size() != n) return "lifting not shaped like the supports";
  mpz_class sum = 0;
  for (std::size_t c = 0; c < result.cells.size(); ++c) {
    const brevanto::Cell& cell = result.cells[c];
    const std::string where = "cell " + std::to_string(c) + ": ";
    if (cell.points.size() != n) return where + "not one pair per support";
    std::vector<std::vector<mpq_class>> rows(n);
    std::vector<mpq_class> rhs(n);
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t p = cell.points[i][0];
      const std::size_t q = cell.points[i][1];
      if (!(p < q && q < supports[i].size()))
        return where + "bad pair in support " + std::to_string(i);
      const double wp = result.lifting[i][p];
      const double wq = result.lifting[i][q];
      if (!std::isfinite(wp) || !std::isfinite(wq))
        return where + "a point of support " + std::to_string(i) +
               " without a lifting value";
      // Equal levels <p, v> + w(p) = <q, v> + w(q), rearranged. On the line, p = 0 and q = 3 with
      // values 0 and 5 give -3 v = 5, so v = -5/3 and both points lie at level 0.
      for (std::size_t r = 0; r < n; ++r)
        rows[i].push_back(exact(supports[i][p][r]) - exact(supports[i][q][r]));
      rhs[i] = exact(wq) - exact(wp);
    }
    mpz_class volume;
    const std::vector<mpq_class> v = solve(rows, rhs, volume);
    if (volume == 0) return where + "singular edge matrix";
    if (cell.volume.to_string() != volume.get_str())
      return where + "volume " + cell.volume.to_string() + ", |det| " +
             volume.get_str();
    sum += volume;
    const auto lifted = [&](std::size_t i, std::size_t j) {
      mpq_class value = exact(result.lifting[i][j]);
      for (std::size_t r = 0; r < n; ++r)
        value += exact(supports[i][j][r]) * v[r];
      return value;
    };
    for (std::size_t i = 0; i < n; ++i) {
      // The second point of the pair has this level too, since v solves its row.
      const mpq_class level = lifted(i, cell.points[i][0]);
      for (std::size_t j = 0; j < supports[i].size(); ++j) {
        // Points without a finite value take no part, and a tie with the pair passes.
        if (std::isfinite(result.lifting[i][j]) && lifted(i, j) < level)
          return where + "point " + std::to_string(j) + " of support " +
                 std::to_string(i) + " lies below the cell's pair";
      }
    }
  }
  if (result.mixed_volume.to_string() != sum.get_str())
    return "cell volumes add up to " + sum.get_str() + ", mixed volume " +
           result.mixed_volume.to_string();
  return "";
}

}  // namespace brevanto_test
