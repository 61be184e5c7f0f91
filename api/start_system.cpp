// Start systems of a polyhedral homotopy: coefficients, the mixed cells of
// a lifting, and each cell's binomial start solutions.
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "api/guard_call.hpp"
#include "brevanto/brevanto.hpp"
#include "common/errors.hpp"
#include "start/binomial_solutions.hpp"

namespace brevanto {
namespace {

constexpr double kTwoPi = 6.283185307179586476925286766559005768;

// SplitMix64: a 64-bit state advanced by a fixed odd constant, each output
// a mix of the state.
std::uint64_t split_mix(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// One generator runs through all supports in order, so a coefficient depends on the seed and on
// how many points come before it, not on coordinates. The same seed and support sizes give the
// same coefficients again.
Coefficients unit_coefficients(const Supports& supports, std::uint32_t seed) {
  std::uint64_t state = seed;
  Coefficients c(supports.size());
  for (std::size_t i = 0; i < supports.size(); ++i) {
    c[i].resize(supports[i].size());
    for (auto& value : c[i]) {
      // Dropping 11 bits keeps 53, which a double holds exactly, so t is a multiple of 2^-53 in
      // [0, 1). An output of 2^63 becomes 2^52, then t = 0.5: the angle is pi and the coefficient
      // about -1.
      const double t = static_cast<double>(split_mix(state) >> 11) * 0x1p-53;
      value = std::complex<double>(std::cos(kTwoPi * t), std::sin(kTwoPi * t));
    }
  }
  return c;
}

// Zero is refused because start_solutions divides by one coefficient of a pair and negates the
// other: a zero would leave no finite, nonzero right-hand side.
bool usable(std::complex<double> c) {
  return std::isfinite(c.real()) && std::isfinite(c.imag()) &&
         (c.real() != 0.0 || c.imag() != 0.0);
}

// The outer sizes are compared first, since the loop indexes supports by the positions of c.
// Messages count supports and coefficients from 1.
void check_coefficients(const Supports& supports, const Coefficients& c) {
  if (c.size() != supports.size())
    throw Error(kErrorInputRejected,
                "coefficients for " + std::to_string(c.size()) +
                    " supports, not " + std::to_string(supports.size()));
  for (std::size_t i = 0; i < c.size(); ++i) {
    if (c[i].size() != supports[i].size())
      throw Error(kErrorInputRejected,
                  "support " + std::to_string(i + 1) + " has " +
                      std::to_string(supports[i].size()) + " points but " +
                      std::to_string(c[i].size()) + " coefficients");
    for (std::size_t j = 0; j < c[i].size(); ++j)
      if (!usable(c[i][j]))
        throw Error(kErrorInputRejected,
                    "coefficient " + std::to_string(j + 1) + " of support " +
                        std::to_string(i + 1) + " is zero or not finite");
  }
}

// The solutions of a prepared system, all of them, with their checks.
BinomialSolutions solve_all(const BinomialSystem& system) {
  const int n = system.n;
  BinomialSolutions out;
  out.n = static_cast<std::size_t>(n);
  const std::uint64_t count = system.group.order;
  // One flat array: solution s fills entries s * n to s * n + n - 1. With n = 2 and order 3 there
  // are 6 values, and solution 2 starts at entry 4.
  out.values.resize(static_cast<std::size_t>(count) * out.n);
  BinomialWork work;
  work.resize(n);
  double worst = 0.0;
  bool finite = true;
  for (std::uint64_t s = 0; s < count; ++s) {
    const double r = binomial_solution(system, s, work, &out.values[s * out.n]);
    // A NaN fails every comparison, so the maximum below would pass over it; the flag keeps it
    // from being lost.
    if (std::isnan(r)) finite = false;
    if (r > worst) worst = r;
  }
  // One NaN residual makes the reported maximum NaN, whatever the other solutions gave.
  out.max_residual = finite ? worst : std::nan("");
  // Distinctness is tested first, so its message stands when both checks fail. The residual test
  // is written as a negated "less than" so that a NaN maximum also counts as a failure.
  if (!system.distinct) {
    out.problem =
        "the solutions cannot be certified distinct in double precision "
        "(moduli outside the double range, or more than about 10^13 "
        "solutions)";
  } else if (!(out.max_residual < kStartResidual)) {
    out.problem = "a relative residual of " + std::to_string(out.max_residual) +
                  " is not below 1e-12 in double precision";
  }
  // A failed check does not throw: the values are still returned, with the reason in problem, and
  // callers must look at certified.
  out.certified = out.problem.empty();
  return out;
}

// e holds the n by n exponents row by row, row i belonging to b[i]. A system that cannot be
// prepared throws, unlike one whose solutions merely miss certification.
BinomialSolutions solve_binomial(int n, const std::vector<std::int64_t>& e,
                                 const std::vector<std::complex<double>>& b) {
  BinomialSystem system;
  if (!prepare_binomial(n, e.data(), b.data(), system))
    throw Error(kErrorInputRejected,
                "the exponent matrix is singular or has more than 2^50 "
                "solutions");
  return solve_all(system);
}

}  // namespace

BinomialSolutions binomial_solutions(
    const std::vector<std::vector<std::int64_t>>& exponents,
    const std::vector<std::complex<double>>& beta) {
  return guard_call([&] {
    const std::size_t n = exponents.size();
    if (n == 0 || beta.size() != n)
      throw Error(kErrorInputRejected,
                  "a binomial system needs n exponent vectors and n values");
    // The nested vectors are copied into one row-major block. Each row's length is checked before
    // its copy, which reads exactly n entries.
    std::vector<std::int64_t> e(n * n);
    for (std::size_t i = 0; i < n; ++i) {
      if (exponents[i].size() != n)
        throw Error(kErrorInputRejected,
                    "exponent vector " + std::to_string(i + 1) + " has " +
                        std::to_string(exponents[i].size()) + " entries, not " +
                        std::to_string(n));
      for (std::size_t k = 0; k < n; ++k) e[i * n + k] = exponents[i][k];
      if (!usable(beta[i]))
        throw Error(kErrorInputRejected, "value " + std::to_string(i + 1) +
                                             " is zero or not finite");
    }
    return solve_binomial(static_cast<int>(n), e, beta);
  });
}

Coefficients start_coefficients(const Supports& supports, std::uint32_t seed) {
  return guard_call([&] { return unit_coefficients(supports, seed); });
}

StartSystem start_system(const Supports& supports, std::uint32_t seed) {
  StartSystem system;
  system.cells = mixed_cells(supports, seed);
  system.coefficients =
      guard_call([&] { return unit_coefficients(supports, seed); });
  return system;
}

// The cells are computed before the coefficients are checked, so an error from mixed_cells comes
// out first.
StartSystem start_system(const Supports& supports, const Lifting& lifting,
                         const Coefficients& coefficients) {
  StartSystem system;
  system.cells = mixed_cells(supports, lifting);
  guard_call([&] { check_coefficients(supports, coefficients); });
  system.coefficients = coefficients;
  return system;
}

BinomialSolutions start_solutions(const Supports& supports,
                                  const StartSystem& system, std::size_t cell) {
  return guard_call([&] {
    if (cell >= system.cells.cells.size())
      throw Error(kErrorInputRejected,
                  "cell " + std::to_string(cell) + " of " +
                      std::to_string(system.cells.cells.size()) +
                      " does not exist");
    // The caller passes supports and system separately, so they may not belong together. This
    // check makes the coefficient lists as long as the supports; the bounds test on a and b below
    // then covers both.
    check_coefficients(supports, system.coefficients);
    const Cell& c = system.cells.cells[cell];
    const std::size_t n = supports.size();
    if (c.points.size() != n)
      throw Error(kErrorInputRejected,
                  "the start system was made for other supports");
    std::vector<std::int64_t> e(n * n);
    std::vector<std::complex<double>> beta(n);
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t a = c.points[i][0], b = c.points[i][1];
      if (a >= supports[i].size() || b >= supports[i].size())
        throw Error(kErrorInputRejected,
                    "the start system was made for other supports");
      // Two terms with exponents a and b cancel when x^(a-b) = -c_b / c_a. For points (2,0) and
      // (0,1) with coefficients 1 and 4, the row is (2,-1) and the value -4. The casts come before
      // the subtraction so that the difference is formed in 64 bits.
      for (std::size_t k = 0; k < n; ++k)
        e[i * n + k] = static_cast<std::int64_t>(supports[i][a][k]) -
                       static_cast<std::int64_t>(supports[i][b][k]);
      beta[i] = -system.coefficients[i][b] / system.coefficients[i][a];
    }
    return solve_binomial(static_cast<int>(n), e, beta);
  });
}

}  // namespace brevanto
