// Start systems for the roots in C^n: the stable cells of the augmented
// supports, coefficients for every augmented point, and each cell's
// binomial start solutions with its vanishing coordinates set to zero.
#include <gmpxx.h>

#include <complex>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "api/guard_call.hpp"
#include "api/run_data.hpp"
#include "api/stable_cells.hpp"
#include "arithmetic/fraction_free.hpp"
#include "brevanto/brevanto.hpp"
#include "common/errors.hpp"
#include "common/fatal.hpp"
#include "exact/nearest_double.hpp"

namespace brevanto {
namespace {

bool has_origin(const Support& support) {
  for (const Point& p : support) {
    bool zero = true;
    for (const std::int32_t c : p) zero = zero && c == 0;
    if (zero) return true;
  }
  return false;
}

// The coefficients of the caller's points, then one draw more per support
// for its added origin, kept where the support lacks the origin.
Coefficients augmented_coefficients(const Supports& supports,
                                    std::uint32_t seed) {
  const std::size_t n = supports.size();
  Supports drawn = supports;
  drawn.push_back(Support(n));  // n more draws after every point
  Coefficients c = start_coefficients(drawn, seed);
  const std::vector<std::complex<double>> origins = c.back();
  c.pop_back();
  for (std::size_t i = 0; i < n; ++i)
    if (!has_origin(supports[i])) c[i].push_back(origins[i]);
  return c;
}

// The lifting of point p (kAddedOrigin: the added origin) of support i.
std::int64_t lift_of(const AffineStartSystem& system, const Supports& supports,
                     std::size_t i, std::int64_t p) {
  return system.lifting[i][p == kAddedOrigin ? supports[i].size()
                                             : static_cast<std::size_t>(p)];
}

// The search's weights, shaped like the coefficients.
std::vector<std::vector<std::int64_t>> augmented_lifting(
    const Supports& supports, std::uint32_t seed) {
  RunData run;
  AugmentedRun a;
  build_augmented_run(supports, seed, run, a);
  std::vector<std::vector<std::int64_t>> lifting(supports.size());
  for (std::size_t i = 0; i < supports.size(); ++i)
    lifting[i].assign(supports[i].size() + (has_origin(supports[i]) ? 0 : 1),
                      kNotLifted);
  for (std::size_t t = 0; t < a.weights.size(); ++t) {
    std::vector<std::int64_t>& l =
        lifting[static_cast<std::size_t>(a.caller_support[t])];
    const std::int64_t j = a.caller_index[t];
    l[j == kAddedOrigin ? l.size() - 1 : static_cast<std::size_t>(j)] =
        a.weights[t];
  }
  return lifting;
}

// The exact inner normal of a cell for the integer lifting: v with
// <e_i, v> = dw_i (e_i = a_i - b_i, dw_i = w(b_i) - w(a_i)). Fraction-free
// elimination of [E | dw] in GMP integers (every division exact) gives
// D = det of the row-exchanged E and X = D v; each v_k = X_k / D is rounded
// to the nearest double. A point c of support i lies strictly above the
// cell's point a_i when D w(c) + <c, X> - (D w(a_i) + <a_i, X>) has the
// sign of D.
void lifted_normal(const Supports& supports, const AffineStartSystem& system,
                   const StableCell& cell,
                   const std::vector<std::vector<std::int64_t>>& e,
                   AffineStartSolutions& out) {
  const std::size_t n = supports.size();
  const int size = static_cast<int>(n);
  std::vector<mpz_class> matrix(n * (n + 1));
  const Mat<mpz_class> m{matrix.data(), size};
  const auto big = [](std::int64_t v) { return widen<Big>(v); };
  for (int i = 1; i <= size; ++i) {
    const std::size_t row = static_cast<std::size_t>(i - 1);
    for (int k = 1; k <= size; ++k)
      m(i, k) = big(e[row][static_cast<std::size_t>(k - 1)]);
    m(i, size + 1) = big(lift_of(system, supports, row, cell.points[row][1])) -
                     big(lift_of(system, supports, row, cell.points[row][0]));
  }
  std::vector<int> pivots(n);
  if (fraction_free_solve(size, size + 1, size, m, pivots.data()) != size)
    fatal_internal("a stable cell has dependent edges");
  const mpz_class d = m(size, size);
  std::vector<mpz_class> x(n);
  for (int k = 1; k <= size; ++k)
    x[static_cast<std::size_t>(k - 1)] = m(k, size + 1);
  out.lifted_normal.resize(n);
  for (std::size_t k = 0; k < n; ++k) {
    mpq_class q(x[k], d);
    q.canonicalize();
    out.lifted_normal[k] = nearest_double(q);
  }
  // D w(p) + <p, X>, times the sign of D.
  const int sign = sgn(d);
  const auto value = [&](std::size_t i, std::int64_t p) {
    mpz_class v = d * big(lift_of(system, supports, i, p));
    if (p != kAddedOrigin)
      for (std::size_t k = 0; k < n; ++k)
        v += x[k] *
             static_cast<long>(supports[i][static_cast<std::size_t>(p)][k]);
    return sign < 0 ? mpz_class(-v) : v;
  };
  out.strict = true;
  for (std::size_t i = 0; i < n && out.strict; ++i) {
    const mpz_class low = value(i, cell.points[i][0]);
    const std::vector<std::int64_t>& l = system.lifting[i];
    for (std::size_t j = 0; j < l.size() && out.strict; ++j) {
      const std::int64_t p =
          j == supports[i].size() ? kAddedOrigin : static_cast<std::int64_t>(j);
      if (l[j] == kNotLifted || p == cell.points[i][0] ||
          p == cell.points[i][1])
        continue;
      out.strict = value(i, p) > low;
    }
  }
}

[[noreturn]] void other_supports() {
  throw Error(kErrorInputRejected,
              "the start system was made for other supports");
}

}  // namespace

AffineStartSystem affine_start_system(const Supports& supports,
                                      std::uint32_t seed, int threads) {
  AffineStartSystem system;
  system.cells = stable_cells(supports, seed, threads);
  guard_call([&] {
    system.coefficients = augmented_coefficients(supports, seed);
    system.lifting = augmented_lifting(supports, seed);
  });
  return system;
}

AffineStartSolutions affine_start_solutions(const Supports& supports,
                                            const AffineStartSystem& system,
                                            std::size_t cell) {
  return guard_call([&] {
    const std::vector<StableCell>& cells = system.cells.cells;
    if (cell >= cells.size())
      throw Error(kErrorInputRejected, "cell " + std::to_string(cell) + " of " +
                                           std::to_string(cells.size()) +
                                           " does not exist");
    const StableCell& c = cells[cell];
    const std::size_t n = supports.size();
    if (c.points.size() != n || c.normal.size() != n ||
        system.coefficients.size() != n || system.lifting.size() != n)
      other_supports();
    std::vector<std::vector<std::int64_t>> e(n, std::vector<std::int64_t>(n));
    std::vector<std::complex<double>> beta(n);
    for (std::size_t i = 0; i < n; ++i) {
      const std::vector<std::complex<double>>& ci = system.coefficients[i];
      if (ci.size() != supports[i].size() + (has_origin(supports[i]) ? 0 : 1) ||
          system.lifting[i].size() != ci.size())
        other_supports();
      std::complex<double> value[2];
      for (int s = 0; s < 2; ++s) {
        const std::int64_t p = c.points[i][static_cast<std::size_t>(s)];
        const std::size_t j = p == kAddedOrigin ? supports[i].size()
                                                : static_cast<std::size_t>(p);
        if (p < kAddedOrigin || j >= ci.size() ||
            system.lifting[i][j] == kNotLifted)
          other_supports();
        value[s] = ci[j];
        const std::int64_t sign = s == 0 ? 1 : -1;
        if (p != kAddedOrigin) {
          if (supports[i][j].size() != n) other_supports();
          for (std::size_t k = 0; k < n; ++k)
            e[i][k] += sign * supports[i][j][k];
        }
      }
      beta[i] = -value[1] / value[0];
    }
    AffineStartSolutions out;
    out.solutions = binomial_solutions(e, beta);
    out.vanishing.resize(n);
    for (std::size_t k = 0; k < n; ++k)
      out.vanishing[k] = c.normal[k] != Volume(0);
    out.affine_points = out.solutions.values;
    for (std::size_t r = 0; r < out.solutions.count(); ++r)
      for (std::size_t k = 0; k < n; ++k)
        if (out.vanishing[k]) out.affine_points[r * n + k] = 0.0;
    lifted_normal(supports, system, c, e, out);
    return out;
  });
}

}  // namespace brevanto
