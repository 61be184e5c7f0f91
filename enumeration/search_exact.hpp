// The error bounds and the exact basis of the search's current vertex, for
// the exact re-decision of the search's floating comparisons.
//
// Every decision of the probe (pricing, ratio test), of the two-point
// tightness test and of the ranking and pruning of select_next_support is
// made on floating values of the current vertex state (x, W, basis list
// over the current columns c_t and right-hand sides r_t). Where a floating
// value lies within the rigorous error bound of basis_error of its
// threshold, the same comparison is made on the exact value at the basis
// list instead (ExactBasis). The right-hand sides r_t = w_b - w_t are
// rounded differences of lifting values: the exact decisions are exact for
// the data the search holds.
//
// The bounds need a bound on the residual F = W^T B - I of the floating
// inverse. A full residual costs O(N^3); the probe's pivots instead carry
// the residual bound of the state before the pivot over to the state after
// it (track_search_pivot, O(N^2)): with W' = W E + R (E the exact update of
// the computed products v, R the rounding of the update) and B' = B with
// column rho replaced by a_e,
//   F' = E^T (F~ + dv e_rho^T) + R^T B',
// F~ = F with column rho cleared, dv = W^T a_e - v (the rounding of the
// products), so ||F'||_p <= ||E^T||_p (||F||_p + ||dv||_p) + ||R^T B'||_p
// (p = 1 and inf, each term bounded from the norms of v, W and W'). The
// carried bound only grows; a decision that it leaves uncertain asks for the
// full residual first (search_full_basis_error), and only then for the
// exact basis. Per state the bounds take O(N^2) more (norms of W, the basis
// residual of x).
//
// The bounds are formed at most once per vertex state, on the first
// decision that needs them, and the exact basis is solved at most once,
// when some decision is uncertain; both are forgotten whenever the state
// changes (forget_search_basis, by the operations that change it).
#pragma once

#include <vector>

#include "exact/exact_basis.hpp"
#include "exact/exact_vertex.hpp"
#include "simplex/basis_error.hpp"

namespace brevanto {

struct SearchData;

struct SearchExact {
  // Bounds on every column the search forms (plain (p, -1) and rebased
  // (p_t - p_b, 0)): ||c_t||_inf <= column_inf, ||c_t||_1 <= column_one,
  // and on every point: ||p||_inf <= point_inf, ||p||_1 <= point_one. Set
  // by create_search_data.
  double column_inf = 0.0;
  double column_one = 0.0;
  double point_inf = 0.0;
  double point_one = 0.0;

  double gamma = 0.0;  // rounding_gamma(N), for the per-decision bounds
  std::vector<double> scratch;  // 2 N
  BasisError error;
  bool formed = false;  // error describes the current state
  bool full = false;    // error comes from a full residual of the state
  // Bounds on ||F||_inf (largest row sum) and ||F||_1 (largest column sum)
  // of the current W, when has_residual; w_one: ||W||_1 of the state that
  // error describes.
  double f_inf = 0.0;
  double f_one = 0.0;
  bool has_residual = false;
  double w_one = 0.0;
  // The norms ||W||_1 and ||W||_inf of the current W when norms_known (left
  // by track_search_pivot for the next formation).
  bool norms_known = false;
  double w_inf = 0.0;          // ||W||_inf of the state that error describes
  bool vertex_formed = false;  // error.vertex and y_one are formed
  double known_w_one = 0.0;
  double known_w_inf = 0.0;
  BasisSystem system;
  ExactBasis basis;
  bool solved = false;    // basis describes the current state
  bool singular = false;  // the current basis list has no vertex
};

// The bound of direction_product_error (basis_error.hpp) with its
// rounding_gamma(N) formed once (gamma = SearchExact::gamma).
inline double search_direction_error(const BasisError& e, double gamma,
                                     double a_inf, double w_one) {
  return bound_up(a_inf * bound_up(e.direction + gamma * w_one));
}

// forget_search_basis: the vertex state changed (a pivot, a rebase, a
// restore): the bounds and the exact basis are formed anew when needed.
void forget_search_basis(SearchData& s);

// forget_search_vertex: x changed, W and the basis list did not: the
// residual bound of W stays, the rest is formed anew when needed.
void forget_search_vertex(SearchData& s);

// search_basis_error: the bounds of the current state over the search's
// columns and right-hand sides (the bounds of basis_error), formed once per
// state from the carried residual bound when there is one, else from a full
// residual. When they cannot be established from a full residual, W and x
// are first replaced by the exact inverse and vertex of the basis list
// rounded to doubles and the bounds formed again; if they still fail,
// valid = false and every decision of the state is made exactly. So a
// caller forms them before its first floating product of the state.
const BasisError& search_basis_error(SearchData& s);

// search_vertex_error: the same bounds with their vertex part (the bound of
// ||x - x*||_inf and ||x||_1), which search_basis_error leaves at infinity
// until a decision on heights asks for it.
const BasisError& search_vertex_error(SearchData& s);

// search_full_basis_error: the bounds from a full residual of the current
// state (the carried ones kept if the full ones fail); W and x unchanged.
const BasisError& search_full_basis_error(SearchData& s);

// track_search_pivot: after pivot_row(rho, e) on a state whose bounds were
// formed, with v(1..N) = the products a_e . W(:, l) of the pivot: carries
// the residual bound over to the new state (whose bounds are then formed
// anew when needed).
void track_search_pivot(SearchData& s, int rho, CDVec v);
void track_search_pivot(SearchData& s, int rho, CDVec v, double w_one_before);

// save_search_residual / restore_search_residual: the residual bounds of
// the current W into out[0..1] (-1 = none), and back with a restored W
// (which forgets everything else).
void save_search_residual(const SearchData& s, double* out);
void restore_search_residual(SearchData& s, const double* in);

// track_search_fold: after fold_into_base over the rows `rows` (count k) of
// a rebased level, whose columns were plain when the residual bound was
// formed: the basis matrix became B M (M: column q -= column base for each
// folded row q) and W became W M^-T up to the rounding R of the sums, so
// F' = M^-1 F M + R^T B', ||M||_inf = ||M^-1||_inf = 1 + k, ||M||_1 =
// ||M^-1||_1 = 2. w_one_before: ||W||_1 before the fold.
void track_search_fold(SearchData& s, int k, double w_one_before);

// track_base_substitution: after enter_next_support replaced the base
// point b' (plain column) by b (plain column (p_b, -1)) and set W(N, rho) :=
// p_b . W(1..n, rho) for every other row: with d = c_b - c_b' (last entry
// 0), F' = F + (W^T d - z) e_base^T, z the change of row N of W; its
// entries are the rounding of those products off the base row and
// F(base, base) + W(1..n, base) . d on it. w_one_before: ||W||_1 before.
void track_base_substitution(SearchData& s, const double* d,
                             double w_one_before);

// search_inverse_norm: ||W||_1 of the current W (rounded up), for the
// tracking functions.
double search_inverse_norm(const SearchData& s);

// search_exact_basis: the exact inverse and vertex of the current basis
// list, solved once per state; nullptr when the basis list is singular
// (then the floating decisions stand).
const ExactBasis* search_exact_basis(SearchData& s);

// trace_search_exact: under BREVANTO_TRACE_EXACT, one line "exact <kind>"
// on standard error per exact re-decision (kinds: probe-pricing,
// probe-ratio, probe-tightness, select-rank, select-prune; "refresh" for a
// state refreshed from its exact basis; " singular" appended where the basis
// list had no vertex), with " changed" when the exact outcome differs from
// the floating one; nothing otherwise.
void trace_search_exact(const char* kind, bool changed);

}  // namespace brevanto
