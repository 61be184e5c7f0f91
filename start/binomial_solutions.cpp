#include "start/binomial_solutions.hpp"

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <utility>

namespace brevanto {
namespace {

constexpr long double kTwoPi = 6.283185307179586476925286766559005768L;
// |u| at most this keeps exp(u) a normal double (log of DBL_MIN is -708.4).
constexpr long double kLogNormalRange = 708.0L;

// The nearest integer to x (ties to even): adding and removing 1.5 * 2^63
// rounds a long double of magnitude below 2^62 in the current rounding mode
// (to nearest); larger values are left to the library.
inline long double nearest_integer(long double x) {
  constexpr long double kShift = 0x1.8p63L;
  if (!(std::fabs(x) < 0x1p62L)) return std::nearbyint(x);
  return (x + kShift) - kShift;
}

// LU with partial pivoting of the n x n row-major matrix a, in place
// (L unit lower, U upper; pivots[k] = the row swapped with row k). Returns
// false on a zero pivot.
bool factor(int n, long double* a, int* pivots) {
  for (int k = 0; k < n; ++k) {
    int p = k;
    for (int i = k + 1; i < n; ++i)
      if (std::fabs(a[i * n + k]) > std::fabs(a[p * n + k])) p = i;
    pivots[k] = p;
    if (a[p * n + k] == 0.0L) return false;
    if (p != k)
      for (int j = 0; j < n; ++j) std::swap(a[k * n + j], a[p * n + j]);
    for (int i = k + 1; i < n; ++i) {
      const long double f = a[i * n + k] / a[k * n + k];
      a[i * n + k] = f;
      for (int j = k + 1; j < n; ++j) a[i * n + j] -= f * a[k * n + j];
    }
  }
  return true;
}

// b <- E^-1 b from the factors: the row exchanges first (the factors' L
// is stored in the final row order), then L and U.
void solve(int n, const long double* lu, const int* pivots, long double* b) {
  for (int k = 0; k < n; ++k) std::swap(b[k], b[pivots[k]]);
  for (int k = 0; k < n; ++k)
    for (int i = k + 1; i < n; ++i) b[i] -= lu[i * n + k] * b[k];
  for (int k = n - 1; k >= 0; --k) {
    for (int j = k + 1; j < n; ++j) b[k] -= lu[k * n + j] * b[j];
    b[k] /= lu[k * n + k];
  }
}

// r = rhs - E v (exact integer entries of E, products in long double);
// with `modular`, r reduced to the nearest integer's distance.
void residual(int n, const std::int64_t* e, const long double* v,
              const long double* rhs, bool modular, long double* r) {
  for (int i = 0; i < n; ++i) {
    long double s = 0.0L;
    for (int k = 0; k < n; ++k)
      s += static_cast<long double>(e[i * n + k]) * v[k];
    r[i] = rhs[i] - s;
    if (modular) r[i] -= nearest_integer(r[i]);
  }
}

// v <- E^-1 rhs, then one step of refinement.
void solve_refined(const BinomialSystem& sys, const long double* rhs,
                   bool modular, long double* v, long double* r) {
  const int n = sys.n;
  for (int i = 0; i < n; ++i) v[i] = rhs[i];
  solve(n, sys.lu.data(), sys.pivots.data(), v);
  residual(n, sys.exponents.data(), v, rhs, modular, r);
  solve(n, sys.lu.data(), sys.pivots.data(), r);
  for (int i = 0; i < n; ++i) v[i] += r[i];
}

}  // namespace

void BinomialWork::resize(int n) {
  const std::size_t m = static_cast<std::size_t>(n);
  numerators.assign(m, 0);
  group_work.assign(m, 0);
  turns.assign(m, 0.0L);
  residual.assign(m, 0.0L);
  rounding.assign(m, 0.0L);
}

bool prepare_binomial(int n, const std::int64_t* exponents,
                      const std::complex<double>* beta,
                      BinomialSystem& system) {
  BinomialSystem& s = system;
  const std::size_t nn = static_cast<std::size_t>(n) * n;
  s.n = n;
  s.exponents.assign(exponents, exponents + nn);
  if (!solution_group(n, exponents, s.group)) return false;
  s.lu.resize(nn);
  for (std::size_t i = 0; i < nn; ++i)
    s.lu[i] = static_cast<long double>(exponents[i]);
  s.pivots.assign(static_cast<std::size_t>(n), 0);
  if (!factor(n, s.lu.data(), s.pivots.data())) return false;
  s.log_beta.resize(static_cast<std::size_t>(n));
  s.turns_beta.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const long double re = beta[i].real(), im = beta[i].imag();
    s.log_beta[i] = std::log(std::hypot(re, im));
    s.turns_beta[i] = std::atan2(im, re) / kTwoPi;
  }
  std::vector<long double> r(static_cast<std::size_t>(n));
  s.log_moduli.resize(static_cast<std::size_t>(n));
  s.turns0.resize(static_cast<std::size_t>(n));
  solve_refined(s, s.log_beta.data(), false, s.log_moduli.data(), r.data());
  solve_refined(s, s.turns_beta.data(), true, s.turns0.data(), r.data());
  s.moduli.resize(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) s.moduli[k] = std::exp(s.log_moduli[k]);
  s.rho.resize(static_cast<std::size_t>(n));
  residual(n, exponents, s.log_moduli.data(), s.log_beta.data(), false,
           s.rho.data());
  for (int i = 0; i < n; ++i) s.rho[i] = -s.rho[i];
  bool normal = true;
  for (int k = 0; k < n; ++k)
    if (!(std::fabs(s.log_moduli[k]) <= kLogNormalRange)) normal = false;
  const long double step =
      2.0L * std::sin(3.141592653589793238462643383279502884L /
                      static_cast<long double>(s.group.order));
  s.distinct = normal && (s.group.order == 1 || step >= kDistinctStep);
  return true;
}

double binomial_solution(const BinomialSystem& sys, std::uint64_t s,
                         BinomialWork& work, std::complex<double>* x) {
  const int n = sys.n;
  group_element(sys.group, s, work.numerators.data(), work.group_work.data());
  long double* theta = work.turns.data();
  const long double order = static_cast<long double>(sys.group.order);
  for (int k = 0; k < n; ++k)
    theta[k] =
        sys.turns0[k] + static_cast<long double>(work.numerators[k]) / order;
  // One Newton step on E theta = arg(beta) / 2 pi (mod 1).
  long double* r = work.residual.data();
  residual(n, sys.exponents.data(), theta, sys.turns_beta.data(), true, r);
  solve(n, sys.lu.data(), sys.pivots.data(), r);
  std::complex<long double>* delta = work.rounding.data();
  for (int k = 0; k < n; ++k) {
    long double t = theta[k] + r[k];
    t -= nearest_integer(t);
    theta[k] = t;
    const long double m = sys.moduli[k];
    const std::complex<long double> exact(m * std::cos(kTwoPi * t),
                                          m * std::sin(kTwoPi * t));
    x[k] = std::complex<double>(static_cast<double>(exact.real()),
                                static_cast<double>(exact.imag()));
    delta[k] =
        (std::complex<long double>(x[k]) - exact) * std::conj(exact) / (m * m);
  }
  // The residual of the doubles (see above); |z| below kFirstOrder makes
  // |exp(z) - 1| = |z| to 1e-8 relative, else it is formed whole.
  constexpr long double kFirstOrder = 1e-8L;
  residual(n, sys.exponents.data(), theta, sys.turns_beta.data(), true, r);
  long double worst = 0.0L;
  for (int i = 0; i < n; ++i) {
    std::complex<long double> z(sys.rho[i], -kTwoPi * r[i]);
    for (int k = 0; k < n; ++k)
      z += static_cast<long double>(sys.exponents[i * n + k]) * delta[k];
    long double rel = std::abs(z);
    if (!(rel < kFirstOrder)) {
      const long double m = std::exp(z.real());
      rel = std::hypot(m * std::cos(z.imag()) - 1.0L, m * std::sin(z.imag()));
    }
    if (std::isnan(rel)) return static_cast<double>(rel);
    if (rel > worst) worst = rel;
  }
  return static_cast<double>(worst);
}

}  // namespace brevanto
