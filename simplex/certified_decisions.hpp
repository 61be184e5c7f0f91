// Certified decisions of the floating kernel.
//
// Each decisive comparison of the kernel (decisions.hpp) is the floating
// comparison wherever the rigorous error bound of the current basis
// (basis_error.hpp) makes it certain, and the same comparison with the same
// constant on the exact value at the current basis list (exact_basis.hpp)
// otherwise. Where the floating comparison is certain it equals the exact
// one, so a walk made of certified decisions is the walk that exact
// decisions would take, with the floating numbers wherever they suffice.
//
// A BasisCertificate caches, for the basis a vertex state holds, its error
// bound (formed on the first decision that needs it, O(N^3)) and its exact
// inverse and vertex (solved only when some decision of the basis is not
// certain). It recognises a new basis by the basis list and the bits of y;
// code that changes W alone (a restored state with the same basis list and
// supporting vector) calls invalidate_certificate.
#pragma once

#include <gmpxx.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "common/arrays.hpp"
#include "common/constants.hpp"
#include "common/error_bounds.hpp"
#include "exact/exact_basis.hpp"
#include "exact/exact_value.hpp"
#include "exact/exact_vertex.hpp"
#include "simplex/basis_error.hpp"
#include "simplex/exact_state.hpp"
#include "simplex/vertex_state.hpp"

namespace brevanto {

// The kinds of certified decisions, for the trace of the exact path.
enum class ExactKind {
  kPricing,          // reduced cost below -kSignTolerance
  kRatio,            // blocking and least ratio of a walk's ratio test
  kCompletionSign,   // slope beyond +-kSignTolerance in a completion
  kCompletionRatio,  // least ratio of a completion
  kPairTightness,    // pair test at the end of a pair walk
  kLowestPoint,      // the warm start's lowest point of a support
  kRefresh,          // W and y refreshed from the exact basis
};

// In a build with BREVANTO_TRACE_EXACT: one line "exact <kind> ..." on the
// standard error stream per exact decision; nothing otherwise.
void trace_exact(ExactKind kind, const char* detail);

struct BasisCertificate {
  // The state the cached values belong to (rows = 0: none).
  int rows = 0;
  std::vector<std::int32_t> basis_key;
  std::vector<double> y_key;
  // The error bound of the basis, and ||W(:, rho)||_1 (rounded up) at
  // scratch[rho - 1] once it is formed; scratch holds 2 N doubles.
  // direction[rho - 1] bounds ||W(:, rho) - W*(:, rho)||_1 column by column
  // (column_direction_bounds), at most bound.direction.
  bool bound_formed = false;
  BasisError bound;
  std::vector<double> scratch;
  std::vector<double> direction;
  // The exact basis: 0 not solved, 1 solved, -1 singular.
  int exact_status = 0;
  BasisSystem system;
  ExactBasis exact;
  // Exact scratch values, and the candidate list of an exact ratio pass.
  mpq_class value;
  mpq_class height;
  mpq_class ratio;
  mpq_class best;
  std::vector<std::int32_t> candidates;
};

// A certificate owned through a shared pointer, so that headers can hold one
// without GMP's declarations (vertex_state.hpp).
std::shared_ptr<BasisCertificate> make_basis_certificate();

inline void invalidate_certificate(BasisCertificate& cert) { cert.rows = 0; }

// Whether the cache describes state's basis; if not, it is reset to it.
// Allocates only when N grows.
inline void sync_certificate(BasisCertificate& cert, int N,
                             const VertexState& state) {
  if (cert.rows == N) {
    bool same = true;
    for (int k = 0; k < N && same; ++k) {
      same = cert.basis_key[k] == state.basis(k + 1) &&
             std::memcmp(&cert.y_key[k], &state.y(k + 1), sizeof(double)) == 0;
    }
    if (same) return;
  }
  if (static_cast<int>(cert.basis_key.size()) < N) {
    cert.basis_key.resize(N);
    cert.y_key.resize(N);
    cert.scratch.resize(2 * static_cast<std::size_t>(N));
    cert.direction.resize(N);
  }
  for (int k = 0; k < N; ++k) {
    cert.basis_key[k] = state.basis(k + 1);
    cert.y_key[k] = state.y(k + 1);
  }
  cert.rows = N;
  cert.bound_formed = false;
  cert.exact_status = 0;
}

// The exact basis of state's basis list, solved once per basis; nullptr
// when the basis list is singular.
template <class Columns>
const ExactBasis* certified_exact(BasisCertificate& cert, int N,
                                  const Columns& A, CDVec c,
                                  const VertexState& state) {
  sync_certificate(cert, N, state);
  if (cert.exact_status == 0) {
    basis_system_of(N, A, c, state, cert.system);
    // A NaN or infinite value has no exact counterpart: no exact basis.
    bool finite = true;
    for (int q = 0; q < N; ++q)
      finite = finite && std::isfinite(cert.system.value[q]);
    cert.exact_status = finite && cert.exact.solve(cert.system) ? 1 : -1;
  }
  return cert.exact_status == 1 ? &cert.exact : nullptr;
}

// Column-wise direction bounds from the scratch basis_error leaves behind
// (scratch[rho - 1] = ||W(:, rho)||_1 rounded up, scratch[N + rho - 1] = the
// sum over q of the bounds of |F(rho, q)|): since W^T - W*^T =
// F (I + F)^-1 W^T, column rho of E = W - W* is row rho of that matrix
// transposed, so ||E(:, rho)||_1 <= ||F(rho, :)||_1 ||(I + F)^-1||_inf
// ||W^T||_inf <= ||F(rho, :)||_1 ||W||_1 / (1 - ||F||_inf): the global
// bound with row rho's sum in place of the largest one.
inline void column_direction_bounds(BasisCertificate& cert, int N) {
  double w_one = 0.0;
  double f_inf = 0.0;
  for (int rho = 0; rho < N; ++rho) {
    w_one = cert.scratch[rho] > w_one ? cert.scratch[rho] : w_one;
    const double f = bound_up(cert.scratch[N + rho]);
    f_inf = f > f_inf ? f : f_inf;
  }
  for (int rho = 0; rho < N; ++rho) {
    const double d =
        bound_up(bound_up(cert.scratch[N + rho]) * w_one / (1.0 - f_inf));
    cert.direction[rho] = d < cert.bound.direction ? d : cert.bound.direction;
  }
}

// The error bound of state's basis, formed once per basis. When it cannot
// be established (W has drifted: ||F|| >= 1/2, or a NaN or infinity), W and
// y are refreshed from the exact inverse and vertex of the basis list,
// rounded to doubles, and the bound is formed again; if that fails too (or
// the basis list is singular), the bound stays invalid and every decision
// of the basis is taken exactly (the error helpers below return infinity).
template <class Columns>
const BasisError& certified_bound(BasisCertificate& cert, int N,
                                  const Columns& A, CDVec c,
                                  const VertexState& state) {
  sync_certificate(cert, N, state);
  if (cert.bound_formed) return cert.bound;
  cert.bound = basis_error(N, A, c, state, cert.scratch.data());
  if (!cert.bound.valid) {
    const ExactBasis* x = certified_exact(cert, N, A, c, state);
    if (x != nullptr) {
      for (int i = 1; i <= N; ++i)
        for (int k = 1; k <= N; ++k)
          state.inverse(k, i) = x->inverse(k, i).get_d();
      for (int k = 1; k <= N; ++k) {
        state.y(k) = x->vertex(k).get_d();
        cert.y_key[k - 1] = state.y(k);
      }
      trace_exact(ExactKind::kRefresh, "");
      cert.bound = basis_error(N, A, c, state, cert.scratch.data());
    }
  }
  if (cert.bound.valid) column_direction_bounds(cert, N);
  cert.bound_formed = true;
  return cert.bound;
}

// Bound on |a . W(:, rho) - a . W*(:, rho)| for a product formed in row
// order (a_inf = ||a||_inf), from the formed bound; infinity when invalid.
inline double certified_direction_error(const BasisCertificate& cert, int N,
                                        double a_inf, int rho) {
  if (!cert.bound.valid) return HUGE_VAL;
  BasisError column = cert.bound;
  column.direction = cert.direction[rho - 1];
  return direction_product_error(column, N, a_inf, cert.scratch[rho - 1]);
}

// Bound on |a . y - a . y*| for a product formed in row order; infinity
// when the bound is invalid.
inline double certified_height_error(const BasisCertificate& cert, int N,
                                     double a_one, double a_inf) {
  if (!cert.bound.valid) return HUGE_VAL;
  return height_error(cert.bound, N, a_one, a_inf);
}

// ||a||_inf and ||a||_1 of N doubles.
inline void column_norms_of(int N, const double* a, double& a_inf,
                            double& a_one) {
  a_inf = 0.0;
  a_one = 0.0;
  for (int k = 0; k < N; ++k) {
    const double v = std::fabs(a[k]);
    a_inf = v > a_inf ? v : a_inf;
    a_one += v;
  }
  a_one = bound_up(a_one);
}

// Whether the product a . W*(:, rho) is below threshold (below = true) or
// above it (below = false), given its floating value a . W(:, rho) formed
// in row order: the floating comparison where certain, the exact one
// otherwise (and the floating one on a singular basis list, which a walk of
// certified decisions never reaches).
template <class Columns>
bool certified_product_beyond(BasisCertificate& cert, int N, const Columns& A,
                              CDVec c, const VertexState& state,
                              const double* a, double a_inf, int rho,
                              double value, double threshold, bool below,
                              ExactKind kind) {
  const bool floating = below ? value < threshold : value > threshold;
  certified_bound(cert, N, A, c, state);
  if (!near_threshold(value, threshold,
                      certified_direction_error(cert, N, a_inf, rho)))
    return floating;
  const ExactBasis* x = certified_exact(cert, N, A, c, state);
  if (x == nullptr) return floating;
  x->direction_product(a, rho, cert.value);
  const int s = cmp(cert.value, exact_value(threshold));
  const bool exact = below ? s < 0 : s > 0;
  trace_exact(kind, exact == floating ? "same" : "changed");
  return exact;
}

// The pricing decision of first_negative_cost (ratio_test.hpp) for the
// objective g (N doubles, g_inf = ||g||_inf): whether the reduced cost
// g . W*(:, rho) is below -kSignTolerance.
template <class Columns>
struct CertifiedCostSign {
  BasisCertificate& cert;
  int N;
  const Columns& A;
  CDVec c;
  const VertexState& state;
  const double* g;
  double g_inf;
  bool operator()(int rho, double cost) const {
    return certified_product_beyond(cert, N, A, c, state, g, g_inf, rho, cost,
                                    -kSignTolerance, true, ExactKind::kPricing);
  }
};

// Rounding margins of the interval checks: a value formed by one floating
// operation is within 2^-53 of its magnitude of the exact result.
inline double widen_up(double x) {
  return x + (std::fabs(x) * 0x1p-52 + 0x1p-1022);
}
inline double widen_down(double x) {
  return x - (std::fabs(x) * 0x1p-52 + 0x1p-1022);
}

// A rigorous upper end of the exact ratio u* / d* for |u* - u| <= eu and
// |d* - d| <= ed; +infinity when d* may be >= 0 (or anything is not
// finite).
inline double ratio_upper(double u, double eu, double d, double ed) {
  const double d_lo = widen_down(d - ed);
  const double d_hi = widen_up(d + ed);
  const double u_lo = widen_down(u - eu);
  const double u_hi = widen_up(u + eu);
  if (!(d_hi < 0.0) || !std::isfinite(d_lo) || !std::isfinite(u_lo) ||
      !std::isfinite(u_hi))
    return HUGE_VAL;
  // u / d is decreasing in u (d < 0); over d its extremes are at the ends.
  const double a = widen_up(u_lo / d_lo);
  const double b = widen_up(u_lo / d_hi);
  return a > b ? a : b;
}

// Whether the exact ratio u* / d* (|u* - u| <= eu, |d* - d| <= ed, d + ed
// < 0 certainly) is certainly above `upper`: u* < upper d* for every d* in
// the range, i.e. u + eu below both upper (d - ed) and upper (d + ed).
inline bool ratio_certainly_above(double u, double eu, double d, double ed,
                                  double upper) {
  const double d_hi = widen_up(d + ed);
  const double u_hi = widen_up(u + eu);
  const double p = widen_down(upper * widen_down(d - ed));
  const double q = widen_down(upper * d_hi);
  return d_hi < 0.0 && u_hi < p && u_hi < q;
}

// The exact slope sense a_l . W*(:, rho) of point l into cert.value, with
// sense = +1 for a move along +W(:, rho) and -1 along -W(:, rho).
inline void exact_slope_of(BasisCertificate& cert, const ExactBasis& x,
                           const double* a_l, int rho, int sense) {
  x.direction_product(a_l, rho, cert.value);
  if (sense < 0) cert.value = -cert.value;
}

// The exact ratio (c_l - a_l . y*) / cert.value of point l into cert.ratio
// (cert.value: its exact slope from exact_slope_of, not zero). False, with
// cert.ratio unset, when c_l is a NaN or infinite (no exact ratio: such a
// point never replaces a minimum).
inline bool exact_ratio_of(BasisCertificate& cert, const ExactBasis& x,
                           const double* a_l, double c_l) {
  if (!std::isfinite(c_l)) return false;
  x.height(a_l, cert.height);
  exact_ratio(c_l, cert.height, cert.value, cert.ratio);
  return true;
}

}  // namespace brevanto
