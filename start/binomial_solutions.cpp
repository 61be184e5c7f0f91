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
    if (modular) r[i] -= std::nearbyint(r[i]);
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
  for (int k = 0; k < n; ++k) {
    long double t = theta[k] + r[k];
    t -= std::nearbyint(t);
    const long double modulus = std::exp(sys.log_moduli[k]);
    x[k] = std::complex<double>(
        static_cast<double>(modulus * std::cos(kTwoPi * t)),
        static_cast<double>(modulus * std::sin(kTwoPi * t)));
  }
  // The residual of the doubles: x^(e_i) / beta_i = exp(rho_i + 2 pi i
  // sigma_i), rho_i = e_i . log|x| - log|beta_i|, sigma_i = e_i . arg(x) /
  // 2 pi - arg(beta_i) / 2 pi.
  long double* logs = work.turns.data();  // theta is no longer needed
  long double* args = r;
  for (int k = 0; k < n; ++k) {
    const long double re = x[k].real(), im = x[k].imag();
    logs[k] = std::log(std::hypot(re, im));
    args[k] = std::atan2(im, re) / kTwoPi;
  }
  long double worst = 0.0L;
  for (int i = 0; i < n; ++i) {
    long double rho = -sys.log_beta[i], sigma = -sys.turns_beta[i];
    for (int k = 0; k < n; ++k) {
      const long double e = static_cast<long double>(sys.exponents[i * n + k]);
      rho += e * logs[k];
      sigma += e * args[k];
    }
    sigma -= std::nearbyint(sigma);
    const long double m = std::exp(rho);
    const long double rel = std::hypot(m * std::cos(kTwoPi * sigma) - 1.0L,
                                       m * std::sin(kTwoPi * sigma));
    if (std::isnan(rel)) return static_cast<double>(rel);
    if (rel > worst) worst = rel;
  }
  return static_cast<double>(worst);
}

}  // namespace brevanto
