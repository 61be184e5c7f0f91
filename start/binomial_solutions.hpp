// The solutions in (C*)^n of a binomial system x^(e_i) = beta_i, i = 1..n.
//
// With x_k = exp(u_k + 2 pi i theta_k) (u: log-moduli, theta: angles in
// turns) the system is linear: E u = log|beta| and E theta = arg(beta) /
// 2 pi (mod 1), E the integer matrix with rows e_i. The log-moduli are the
// same for every solution; the angles are one particular solution theta_0
// plus the |det E| elements G / |det E| of the group E^-1 Z^n / Z^n, listed
// exactly (exact/solution_group.hpp). Everything is formed in long double
// in log-polar form, so large exponents neither overflow nor lose the
// angles, and converted to complex doubles at the end.
#pragma once

#include <complex>
#include <cstdint>
#include <vector>

#include "exact/solution_group.hpp"

namespace brevanto {

// The largest relative residual |x^(e_i) / beta_i - 1| that a returned
// solution may have, and the least angle step 2 sin(pi / |det E|) at which
// solutions in complex doubles (relative rounding 2^-53 per coordinate)
// are certainly distinct: 256 rounding units.
constexpr double kStartResidual = 1e-12;
constexpr double kDistinctStep = 0x1p-44;

// What one binomial system needs for its solutions, set up once by
// prepare_binomial and read by binomial_solution (any number of times, in
// any order, from several threads).
struct BinomialSystem {
  int n = 0;
  std::vector<std::int64_t> exponents;  // n x n, row-major: row i is e_i
  std::vector<long double> lu;          // n x n, row-major: the LU of E
  std::vector<int> pivots;              // n: row exchanged at step k
  std::vector<long double> log_beta;    // n: log |beta_i|
  std::vector<long double> turns_beta;  // n: arg(beta_i) / 2 pi
  std::vector<long double> log_moduli;  // n: u, common to all solutions
  std::vector<long double> turns0;      // n: theta_0, a particular solution
  std::vector<long double> moduli;      // n: exp(u_k)
  std::vector<long double> rho;         // n: E u - log|beta| (the residual)
  SolutionGroup group;                  // the |det E| angle offsets
  // Every log-modulus within the range of a double's normal numbers, and
  // the angle step 2 sin(pi / |det E|) at least kDistinctStep.
  bool distinct = false;
};

// prepare_binomial: the system of the n x n exponent matrix `exponents`
// (row-major, 0-based) and right-hand sides beta (n nonzero finite complex
// numbers). Returns false when E is singular or |det E| passes
// kMaxGroupOrder.
bool prepare_binomial(int n, const std::int64_t* exponents,
                      const std::complex<double>* beta, BinomialSystem& system);

// One solution, s = 0 .. |det E| - 1 (distinct s, distinct solutions).
struct BinomialWork {
  std::vector<std::uint64_t> numerators, group_work;  // n each
  std::vector<long double> turns, residual;           // n each
  std::vector<std::complex<long double>> rounding;    // n: delta_k
  void resize(int n);
};

// binomial_solution: solution s into x (n complex doubles), refined by one
// Newton step on the angles in log form (theta -= E^-1 r, r = E theta -
// arg(beta) / 2 pi reduced to the nearest integer); returns the relative
// residual max_i |x^(e_i) / beta_i - 1| of the complex doubles returned,
// evaluated in long double log-polar form: x^(e_i) / beta_i = exp(z_i),
// z_i = rho_i + 2 pi i r'_i + sum_k e_ik log(1 + delta_k), with r' the
// angle residual after the step and delta_k the relative rounding of x_k to
// a double (log(1 + delta) taken as delta, |delta| <= 2^-52).
double binomial_solution(const BinomialSystem& system, std::uint64_t s,
                         BinomialWork& work, std::complex<double>* x);

}  // namespace brevanto
