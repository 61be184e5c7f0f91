#include "enumeration/search_exact.hpp"

#include <cmath>
#include <cstdio>

#include "common/error_bounds.hpp"
#include "enumeration/search_data.hpp"
#include "exact/nearest_double.hpp"
#include "simplex/exact_state.hpp"
#include "simplex/products.hpp"

namespace brevanto {

namespace {

// Full residual: f_inf and f_one bound the largest row and column sums of
// |F|, F(rho, q) = W(:, rho) . b_q - delta(rho, q) (b_q = e_q on an empty
// row), each entry enlarged by its rounding bound. O(N^3).
void full_residual(SearchData& s) {
  const int N = s.N;
  const CDMat W = s.inverse.mat(N);
  const CIVec basis = s.basis.vec();
  const DMat creal = s.columns_real.mat(N);
  double* const w_cols = s.exact.scratch.data();
  double* const f_rows = w_cols + N;
  const double gamma = rounding_gamma(N + 1);
  // The column sums of |W|, and with them (unless known) ||W||_1 and
  // ||W||_inf for bounds_of_state, formed as it forms them.
  const bool norms = !s.exact.norms_known;
  for (int k = 0; k < N; ++k) f_rows[k] = 0.0;
  double w_one = 0.0;
  for (int rho = 1; rho <= N; ++rho) {
    double sum = 0.0;
    for (int k = 1; k <= N; ++k) {
      const double a = std::fabs(W(k, rho));
      sum += a;
      f_rows[k - 1] += a;
    }
    w_cols[rho - 1] = bound_up(sum);
    w_one = sum > w_one ? sum : w_one;
  }
  if (norms) {
    double w_inf = 0.0;
    for (int k = 0; k < N; ++k) w_inf = f_rows[k] > w_inf ? f_rows[k] : w_inf;
    s.exact.norms_known = true;
    s.exact.known_w_one = bound_up(w_one);
    s.exact.known_w_inf = bound_up(w_inf);
  }
  for (int k = 0; k < N; ++k) f_rows[k] = 0.0;
  double f_one = 0.0;
  for (int q = 1; q <= N; ++q) {
    const int b = basis(q);
    double column_sum = 0.0;
    if (b == 0) {
      for (int rho = 1; rho <= N; ++rho) {
        const double v = W(q, rho) - (rho == q ? 1.0 : 0.0);
        const double e =
            std::fabs(v) * (1.0 + 2 * kUnitRoundoff) + gamma * w_cols[rho - 1];
        column_sum += e;
        f_rows[rho - 1] += e;
      }
    } else {
      const double* col = &creal(1, b);
      double b_inf = 0.0;
      for (int k = 0; k < N; ++k)
        b_inf = std::fabs(col[k]) > b_inf ? std::fabs(col[k]) : b_inf;
      for (int rho = 1; rho <= N; rho += 4) {
        const int lanes = N - rho + 1 < 4 ? N - rho + 1 : 4;
        const double* v[4];
        for (int l = 0; l < 4; ++l) v[l] = &W(1, rho + (l < lanes ? l : 0));
        double out[4];
        real_dot4(col, v, N, out);
        for (int l = 0; l < lanes; ++l) {
          const int r = rho + l;
          const double x = out[l] - (r == q ? 1.0 : 0.0);
          const double e = std::fabs(x) * (1.0 + 2 * kUnitRoundoff) +
                           gamma * w_cols[r - 1] * b_inf;
          column_sum += e;
          f_rows[r - 1] += e;
        }
      }
    }
    f_one = column_sum > f_one ? column_sum : f_one;
  }
  double f_inf = 0.0;
  for (int rho = 0; rho < N; ++rho)
    f_inf = f_rows[rho] > f_inf ? f_rows[rho] : f_inf;
  s.exact.f_inf = bound_up(f_inf);
  s.exact.f_one = bound_up(f_one);
  s.exact.has_residual = true;
}

// The direction part of the bounds of the state from the residual bounds
// f_inf, f_one (the formulas of basis_error); O(N^2) unless the norms of W
// are known. The vertex part waits for vertex_bound.
BasisError bounds_of_state(SearchData& s) {
  BasisError out;
  const int N = s.N;
  const CDMat W = s.inverse.mat(N);
  double w_one = s.exact.known_w_one;
  double w_inf = s.exact.known_w_inf;
  if (!s.exact.norms_known) {
    double* const rows = s.exact.scratch.data();
    for (int k = 0; k < N; ++k) rows[k] = 0.0;
    w_one = 0.0;
    for (int rho = 1; rho <= N; ++rho) {
      double sum = 0.0;
      for (int k = 1; k <= N; ++k) {
        const double a = std::fabs(W(k, rho));
        sum += a;
        rows[k - 1] += a;
      }
      w_one = sum > w_one ? sum : w_one;
    }
    w_inf = 0.0;
    for (int k = 0; k < N; ++k) w_inf = rows[k] > w_inf ? rows[k] : w_inf;
    w_one = bound_up(w_one);
    w_inf = bound_up(w_inf);
  }
  s.exact.w_one = w_one;
  s.exact.w_inf = w_inf;
  s.exact.vertex_formed = false;
  const double f_inf = s.exact.f_inf;
  const double f_one = s.exact.f_one;
  if (!(f_inf < 0.5) || !(f_one < 0.5) || !std::isfinite(w_one) ||
      !std::isfinite(w_inf))
    return out;
  out.valid = true;
  out.direction = bound_up(f_inf * w_one / (1.0 - f_inf));
  out.vertex = HUGE_VAL;  // until vertex_bound
  out.y_one = HUGE_VAL;
  return out;
}

// The vertex part: ||W*||_inf from ||W||_inf and f_one, times the basis
// residual of x; O(N^2).
void vertex_bound(SearchData& s) {
  SearchExact& e = s.exact;
  e.vertex_formed = true;
  if (!e.error.valid) return;
  const int N = s.N;
  const CDVec y = s.x.vec();
  const CDVec c = s.rhs.vec();
  const CIVec basis = s.basis.vec();
  const DMat creal = s.columns_real.mat(N);
  const double gamma = rounding_gamma(N + 1);
  double y_one = 0.0;
  for (int k = 1; k <= N; ++k) y_one += std::fabs(y(k));
  y_one = bound_up(y_one);
  // The basis residuals a_b . y - c_b, four rows at a time (each sum in
  // row order), with their rounding bounds (||a_b||_inf <= column_inf).
  const double margin = gamma * bound_up(e.column_inf * y_one);
  double r_inf = 0.0;
  int rows[4];
  int held = 0;
  for (int q = 1; q <= N; ++q) {
    if (basis(q) != 0) rows[held++] = q;
    if (held == 4 || (q == N && held > 0)) {
      const double* cols[4];
      for (int l = 0; l < 4; ++l)
        cols[l] = &creal(1, basis(rows[l < held ? l : 0]));
      double out[4];
      reals_dot4(cols, y.p, N, out);
      for (int l = 0; l < held; ++l) {
        const double cb = c(basis(rows[l]));
        const double r = out[l] - cb;
        const double err = std::fabs(r) * (1.0 + 2 * kUnitRoundoff) + margin +
                           gamma * std::fabs(cb);
        r_inf = err > r_inf ? err : r_inf;
      }
      held = 0;
    }
  }
  r_inf = bound_up(r_inf);
  const double w_star_inf =
      bound_up(e.w_inf + bound_up(e.f_one * e.w_inf) / (1.0 - e.f_one));
  // A NaN or infinite residual leaves an infinite bound: no height is
  // certain then.
  e.error.vertex = std::isfinite(r_inf) && std::isfinite(y_one)
                       ? bound_up(w_star_inf * r_inf)
                       : HUGE_VAL;
  e.error.y_one = std::isfinite(y_one) ? y_one : HUGE_VAL;
}

}  // namespace

// A carried residual bound above these caps is replaced by a full residual:
// the bounds it gives would leave too many decisions to the slower paths.
// ||F||_inf scales every direction bound; ||F||_1 only enters the vertex
// bound as 1 / (1 - ||F||_1), so it may grow much further. Every decision
// that a carried bound leaves uncertain is tried on a full residual before
// the exact basis, so the row cap only trades the full residuals made when
// the cap is passed against those asked for by uncertain decisions: 2^-20
// makes the fewest of both together on the bench systems (cyclic-11: 0.25M
// rather than 0.40M at 2^-30; eco-14 and noon-14 about half as many).
constexpr double kCarriedRowCap = 0x1p-20;
constexpr double kCarriedColumnCap = 0x1p-6;

void forget_search_basis(SearchData& s) {
  s.exact.formed = false;
  s.exact.full = false;
  s.exact.has_residual = false;
  s.exact.solved = false;
  s.exact.norms_known = false;
}

double search_inverse_norm(const SearchData& s) {
  if (s.exact.norms_known) return s.exact.known_w_one;
  const int N = s.N;
  const CDMat W = s.inverse.mat(N);
  double w_one = 0.0;
  for (int rho = 1; rho <= N; ++rho) {
    double sum = 0.0;
    for (int k = 1; k <= N; ++k) sum += std::fabs(W(k, rho));
    w_one = sum > w_one ? sum : w_one;
  }
  return bound_up(w_one);
}

void save_search_residual(const SearchData& s, double* out) {
  out[0] = s.exact.has_residual ? s.exact.f_inf : -1.0;
  out[1] = s.exact.has_residual ? s.exact.f_one : -1.0;
}

void restore_search_residual(SearchData& s, const double* in) {
  forget_search_basis(s);
  if (!(in[0] >= 0.0 && in[1] >= 0.0)) return;
  s.exact.f_inf = in[0];
  s.exact.f_one = in[1];
  s.exact.has_residual = true;
}

namespace {

// Keeps a carried residual bound when it is below the cap, else drops it.
void carry(SearchExact& e, double f_inf, double f_one) {
  e.formed = false;
  e.full = false;
  e.solved = false;
  e.norms_known = false;
  e.has_residual =
      e.has_residual && f_inf <= kCarriedRowCap && f_one <= kCarriedColumnCap;
  e.f_inf = f_inf;
  e.f_one = f_one;
}

}  // namespace

void track_search_fold(SearchData& s, int k, double w_one_before) {
  SearchExact& e = s.exact;
  if (k == 0) {
    carry(e, e.f_inf, e.f_one);
    return;
  }
  const double r =
      bound_up(rounding_gamma(k) * bound_up((k + 1.0) * w_one_before));
  const double grow_inf = bound_up((1.0 + k) * (1.0 + k));
  carry(
      e,
      bound_up(grow_inf * e.f_inf + bound_up(r * bound_up(s.N * e.column_inf))),
      bound_up(4.0 * e.f_one + bound_up(r * e.column_one)));
}

void track_base_substitution(SearchData& s, const double* d,
                             double w_one_before) {
  SearchExact& e = s.exact;
  const int N = s.N;
  const int n = s.n;
  const int base = s.base_row;
  if (base != N && s.basis.vec()(N) == 0) e.has_residual = false;
  const CDMat W = s.inverse.mat(N);
  double g = 0.0;
  double g_mag = 0.0;
  for (int a = 1; a <= n; ++a) {
    g += W(a, base) * d[a - 1];
    g_mag += std::fabs(W(a, base) * d[a - 1]);
  }
  const double g_bound =
      bound_up(std::fabs(g) + rounding_gamma(N) * bound_up(g_mag));
  const double eps =
      bound_up(rounding_gamma(N) * bound_up(e.point_inf * w_one_before));
  carry(e, bound_up(e.f_inf + eps + g_bound),
        bound_up(e.f_one + bound_up(N * eps) + g_bound));
}

void forget_search_vertex(SearchData& s) {
  SearchExact& e = s.exact;
  // W stays: its norms are those the last formation found.
  if (e.formed) {
    e.norms_known = true;
    e.known_w_one = e.w_one;
    e.known_w_inf = e.w_inf;
  }
  e.formed = false;
  e.full = false;
  e.solved = false;
}

const ExactBasis* search_exact_basis(SearchData& s) {
  SearchExact& e = s.exact;
  if (!e.solved) {
    basis_system_of(s.N, search_columns(s), s.rhs.vec(), search_vertex(s),
                    e.system);
    e.singular = !e.basis.solve(e.system);
    e.solved = true;
  }
  return e.singular ? nullptr : &e.basis;
}

const BasisError& search_full_basis_error(SearchData& s) {
  SearchExact& e = s.exact;
  if (e.formed && e.full) return e.error;
  const double f_inf = e.f_inf;
  const double f_one = e.f_one;
  const bool carried = e.formed && e.error.valid;
  e.scratch.resize(2 * static_cast<std::size_t>(s.N));
  full_residual(s);
  const BasisError full = bounds_of_state(s);
  e.formed = true;
  e.full = true;
  if (full.valid || !carried) {
    e.error = full;
  } else {
    e.f_inf = f_inf;
    e.f_one = f_one;
  }
  return e.error;
}

const BasisError& search_basis_error(SearchData& s) {
  SearchExact& e = s.exact;
  if (e.formed) return e.error;
  e.scratch.resize(2 * static_cast<std::size_t>(s.N));
  if (e.has_residual) {
    e.error = bounds_of_state(s);
    e.formed = true;
    e.full = false;
    if (e.error.valid) return e.error;
  }
  search_full_basis_error(s);
  if (e.error.valid) return e.error;
  // The floating inverse has drifted too far for a bound: refresh W and x
  // from the exact inverse and vertex of the basis list, then try again.
  const ExactBasis* exact = search_exact_basis(s);
  trace_search_exact(exact != nullptr ? "refresh" : "refresh singular", false);
  if (exact == nullptr) return e.error;
  const int N = s.N;
  const DMat W = s.inverse.mat(N);
  const DVec x = s.x.vec();
  for (int i = 1; i <= N; ++i) {
    x(i) = nearest_double(exact->vertex(i));
    for (int k = 1; k <= N; ++k) W(k, i) = nearest_double(exact->inverse(k, i));
  }
  e.formed = false;
  e.has_residual = false;
  e.norms_known = false;
  search_full_basis_error(s);
  return e.error;
}

void track_search_pivot(SearchData& s, int rho, CDVec v) {
  if (!s.exact.formed) {
    forget_search_basis(s);
    return;
  }
  track_search_pivot(s, rho, v, s.exact.w_one);
}

void track_search_pivot(SearchData& s, int rho, CDVec v, double w_one_before) {
  SearchExact& e = s.exact;
  const bool carried = e.has_residual;
  e.formed = false;
  e.full = false;
  e.solved = false;
  e.has_residual = false;
  e.norms_known = false;
  if (!carried) return;
  const int N = s.N;
  const CDMat W = s.inverse.mat(N);
  constexpr double u = kUnitRoundoff;
  // Norms of v, of the new W and of its column rho.
  const double pivot = std::fabs(v(rho));
  double v_inf = 0.0;
  double v_rest = 0.0;  // sum over l != rho of |v(l)|
  double v_rest_inf = 0.0;
  for (int l = 1; l <= N; ++l) {
    const double a = std::fabs(v(l));
    v_inf = a > v_inf ? a : v_inf;
    if (l == rho) continue;
    v_rest += a;
    v_rest_inf = a > v_rest_inf ? a : v_rest_inf;
  }
  double* const rows = e.scratch.data();
  for (int k = 0; k < N; ++k) rows[k] = 0.0;
  double w_one = 0.0;
  for (int l = 1; l <= N; ++l) {
    double sum = 0.0;
    for (int k = 1; k <= N; ++k) {
      const double a = std::fabs(W(k, l));
      sum += a;
      rows[k - 1] += a;
    }
    w_one = sum > w_one ? sum : w_one;
  }
  double w_inf = 0.0;
  for (int k = 0; k < N; ++k) w_inf = rows[k] > w_inf ? rows[k] : w_inf;
  double col_one = 0.0;
  double col_inf = 0.0;
  for (int k = 1; k <= N; ++k) {
    const double a = std::fabs(W(k, rho));
    col_one += a;
    col_inf = a > col_inf ? a : col_inf;
  }
  w_one = bound_up(w_one);
  w_inf = bound_up(w_inf);
  col_one = bound_up(col_one);
  // ||E^T||_inf and ||E^T||_1 (E^T = I but for column rho: 1 / v(rho) on
  // the diagonal, -v(l) / v(rho) elsewhere).
  const double inv = bound_up(1.0 / pivot);
  const double et_inf = bound_up(inv > 1.0 + bound_up(v_rest_inf * inv)
                                     ? inv
                                     : 1.0 + bound_up(v_rest_inf * inv));
  const double et_one_rho = bound_up(bound_up(1.0 + v_rest) * inv);
  const double et_one = et_one_rho > 1.0 ? et_one_rho : 1.0;
  // The rounding of the products v: |dv(l)| <= gamma(N) a_inf ||W(:, l)||_1.
  const double a_inf = e.column_inf;
  const double dv_inf =
      bound_up(rounding_gamma(N) * bound_up(a_inf * w_one_before));
  const double dv_one = bound_up(N * dv_inf);
  // The rounding of the update: |R| <= 1.01 u |W'| + 2.02 u |W'(:, rho)| |v|^T.
  const double r_one = bound_up(1.01 * u * w_one + 2.02 * u * col_one * v_inf);
  const double r_inf = bound_up(1.01 * u * w_inf +
                                2.02 * u * col_inf * bound_up(v_rest + pivot));
  // ||B'||_inf <= N a_inf, ||B'||_1 <= a_one (columns of empty rows: e_q).
  const double f_inf = bound_up(et_inf * bound_up(e.f_inf + dv_inf) +
                                bound_up(r_one * bound_up(N * a_inf)));
  const double f_one = bound_up(et_one * bound_up(e.f_one + dv_one) +
                                bound_up(r_inf * e.column_one));
  e.norms_known = true;
  e.known_w_one = w_one;
  e.known_w_inf = w_inf;
  if (!(f_inf <= kCarriedRowCap) || !(f_one <= kCarriedColumnCap))
    return;  // a full residual next
  e.f_inf = f_inf;
  e.f_one = f_one;
  e.has_residual = true;
}

const BasisError& search_vertex_error(SearchData& s) {
  search_basis_error(s);
  if (!s.exact.vertex_formed) vertex_bound(s);
  return s.exact.error;
}

void trace_search_exact(const char* kind, bool changed) {
#ifdef BREVANTO_TRACE_EXACT
  std::fprintf(stderr, "exact %s%s\n", kind, changed ? " changed" : "");
#else
  (void)kind;
  (void)changed;
#endif
}

}  // namespace brevanto
