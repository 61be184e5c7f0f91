// Completion of a feasible start point into a vertex, row by row.
#pragma once

#include <cmath>
#include <cstdint>

#include "common/arrays.hpp"
#include "common/constants.hpp"
#include "simplex/certified_decisions.hpp"
#include "simplex/constraint_columns.hpp"
#include "simplex/decisions.hpp"
#include "simplex/pivot_row.hpp"
#include "simplex/vertex_state.hpp"

namespace brevanto {

// The fatal stop of a completion whose ratio test found no entering point.
[[noreturn]] void stop_without_entering_point();

// How the completion forms its inner products.
enum class StartProducts {
  // Rows 1..N-1 are all empty on entry (only row N is occupied): column r of
  // W is zero in rows 1..r-1 and y is zero in rows 1..r whenever row r is
  // handled, so products, moves and column updates skip those rows. The
  // results equal those of kFull.
  kTriangular,
  // Every product and update runs over all N rows (warm starts).
  kFull,
};

// complete_start_basis: fills the empty rows r = N-1, N-2, ..., 1 of the walk
// state where a free point can take them; row N is never examined (the
// caller has occupied it).
//   A: N x M constraint columns (ld N); c(1..M) right-hand sides.
//   state: feasible point with its inverse; written in place.
//   filled_row_count: increased by 1 for every row filled.
//   work: sign_marks(1..M), slopes(1..M), products(1..N) are overwritten.
// For an empty row r: d_j = W(:, r) . a_j over the free points j in index
// order; d_j > kSignTolerance blocks the backward move, d_j < -kSignTolerance
// the forward move, other points take no part. With no blocking point the row
// stays empty. Otherwise the direction with fewer blocking points is taken, a
// tie going forward; the ratio test starts at kSearchStart and takes the first
// point in index order among equal ratios. Then y moves to that point, which
// takes row r, and W is updated by the pivot on row r.
// kTriangular requires rows 1..N-1 empty on entry (fatal internal error
// otherwise).
void complete_start_basis(int N, int M, CDMat A, CDVec c,
                          const VertexState& state,
                          std::int32_t& filled_row_count,
                          StartProducts products, const WalkWork& work);

// certify_completion_ratio: the certification of a completion's ratio test
// over the marked points of first..last (work.sign_marks, work.slopes) for
// the move along +W(:, r) (forward) or -W(:, r), whose floating winner is e
// with ratio t. The ratio of point j is (c_j - s_j) / d'_j with d'_j = d_j
// forward and -d_j backward (s_j = y . a_j over rows s_lo..N, the same value
// as over all rows). Every blocking point other than e whose exact ratio is
// not certainly above the upper end of e's exact ratio (own norms of each
// column) is uncertain; with any, one exact pass over e and the uncertain
// points in index order takes the least exact ratio (kSearchStart first,
// strictly smaller replaces) and, if the winner changes, t becomes its
// exact ratio rounded to a double. Returns the entering point.
template <class Columns>
int certify_completion_ratio(int N, int first, int last, const Columns& A,
                             CDVec c, const VertexState& state, int r,
                             bool forward, int s_lo, int e, double& t,
                             BasisCertificate& cert, const WalkWork& work) {
  const CIVec sign = work.sign_marks;
  const CDVec slope = work.slopes;
  const CDVec y = state.y;
  const int blocking = forward ? -1 : 1;
  const double sense = forward ? 1.0 : -1.0;
  certified_bound(cert, N, A, c, state);
  // The ratio data of point j: u = c_j - s_j, d' and their error bounds.
  const auto ratio_data = [&](int j, double& u, double& eu, double& d,
                              double& ed) {
    const double* a = A.column(j);
    double s = 0.0;
    for (int k = s_lo; k <= N; ++k) s += y(k) * a[k - 1];
    double a_inf = 0.0;
    double a_one = 0.0;
    column_norms_of(N, a, a_inf, a_one);
    u = c(j) - s;
    eu = certified_height_error(cert, N, a_one, a_inf) + std::fabs(u) * 0x1p-52;
    d = sense * slope(j);
    ed = certified_direction_error(cert, N, a_inf, r);
  };
  double upper = HUGE_VAL;
  if (e != 0) {
    double u = 0.0, eu = 0.0, d = 0.0, ed = 0.0;
    ratio_data(e, u, eu, d, ed);
    upper = ratio_upper(u, eu, d, ed);
  }
  cert.candidates.clear();
  for (int j = first; j <= last; ++j) {
    if (sign(j) != blocking) continue;
    if (j != e) {
      double u = 0.0, eu = 0.0, d = 0.0, ed = 0.0;
      ratio_data(j, u, eu, d, ed);
      if (ratio_certainly_above(u, eu, d, ed, upper)) continue;
    }
    cert.candidates.push_back(j);
  }
  if (cert.candidates.size() == (e != 0 ? 1u : 0u)) return e;
  const ExactBasis* x = certified_exact(cert, N, A, c, state);
  if (x == nullptr) return e;
  int winner = 0;
  cert.best = kSearchStart;
  for (const std::int32_t j : cert.candidates) {
    exact_slope_of(cert, *x, A.column(j), r, forward ? 1 : -1);
    if (!(cert.value < 0)) continue;  // not blocking (a singular guard)
    if (!exact_ratio_of(cert, *x, A.column(j), c(j))) continue;
    if (cmp(cert.ratio, cert.best) < 0) {
      cert.best = cert.ratio;
      winner = j;
    }
  }
  trace_exact(ExactKind::kCompletionRatio, winner == e ? "same" : "changed");
  if (winner != e) {
    t = cert.best.get_d();
    e = winner;
  }
  return e;
}

// complete_row: fills the empty row r from the free points first..last
// (state > 0) of the constraint source A (constraint_columns.hpp) where one
// can take it, with right-hand sides c(first..last):
//   d_j = W(:, r) . a_j marks j +1 (is_positive) or -1 (is_negative); with
//   P plus and Q minus marks the move goes forward (along +W(:, r), blocked
//   by the minus marks) when Q > 0 and (P = 0 or Q <= P), backward (along
//   -W(:, r), blocked by the plus marks) otherwise. The blocking point of
//   least ratio (c_j - y . a_j) / d_j forward, (y . a_j - c_j) / d_j
//   backward, enters (the search starts at kSearchStart; the first of equal
//   ratios in index order wins); y moves there (y(r) was 0 and W(r, r) is
//   1), e takes row r with state 0 and W is updated by pivot_inverse with
//   v(l) = a_e . W(:, l) over all rows.
// With a certificate in work the decisions are certified
// (certified_decisions.hpp): a sign mark whose slope is not certainly on
// its side of +-kSignTolerance is set from the exact slope; a blocking
// point whose exact ratio is not certainly above the upper end of the
// winner's exact ratio goes, with the winner, into an exact pass (same
// rule on exact ratios); the step is the floating one when the winner
// stands, else the exact ratio rounded to a double.
// Returns false, with only the sign marks of first..last written, when no
// free point has a slope beyond kSignTolerance: row r stays empty.
// kTriangular: column r of W is zero above row r and y is zero in rows
// 1..r, so the slopes, the move and the update skip those rows (same
// results as kFull: the skipped terms are exact zeros). A ratio test
// without an entering point (only a NaN slope or ratio can do that) is a
// fatal internal error.
//   work: sign_marks(first..last), slopes(first..last), products(1..N).
template <class Columns>
bool complete_row(int N, int first, int last, const Columns& A, CDVec c,
                  const VertexState& state, int r, StartProducts products,
                  const WalkWork& work) {
  const DVec y = state.y;
  const IVec free_flags = state.free_flags;
  const DMat W = state.inverse;
  const IVec sign = work.sign_marks;
  const DVec slope = work.slopes;
  const bool triangular = products == StartProducts::kTriangular;
  // Rows below `lo` are zero in W(:, r); rows below `lo + 1` are zero in y.
  const int lo = triangular ? r : 1;
  const int s_lo = triangular ? r + 1 : 1;
  const double* w_r = &W(1, r);
  BasisCertificate* const cert = work.certificate;
  // The bound first: where it cannot be established the state is refreshed
  // from its basis list before any product is formed.
  if (cert != nullptr) certified_bound(*cert, N, A, c, state);

  // Slopes of the free points along W(:, r), rows lo..N in row order.
  int n_plus = 0;
  int n_minus = 0;
  for (int j = first; j <= last; ++j) {
    sign(j) = 0;
    if (free_flags(j) <= 0) continue;
    const double* a = A.column(j);
    double d = 0.0;
    for (int k = lo - 1; k < N; ++k) d += w_r[k] * a[k];
    bool plus = is_positive(d);
    bool minus = is_negative(d);
    if (cert != nullptr) {
      double a_inf = 0.0;
      double a_one = 0.0;
      column_norms_of(N, a, a_inf, a_one);
      plus = certified_product_beyond(*cert, N, A, c, state, a, a_inf, r, d,
                                      kSignTolerance, false,
                                      ExactKind::kCompletionSign);
      minus = !plus && certified_product_beyond(*cert, N, A, c, state, a, a_inf,
                                                r, d, -kSignTolerance, true,
                                                ExactKind::kCompletionSign);
    }
    if (plus) {
      sign(j) = 1;
      ++n_plus;
      slope(j) = d;
    } else if (minus) {
      sign(j) = -1;
      ++n_minus;
      slope(j) = d;
    }
  }
  if (n_plus == 0 && n_minus == 0) return false;

  // Fewer blocking points wins; a tie goes forward.
  const bool forward = n_minus > 0 && (n_plus == 0 || n_minus <= n_plus);
  const int blocking = forward ? -1 : 1;
  double t = kSearchStart;
  int e = 0;
  for (int j = first; j <= last; ++j) {
    if (sign(j) != blocking) continue;
    const double* a = A.column(j);
    double s = 0.0;
    for (int k = s_lo; k <= N; ++k) s += y(k) * a[k - 1];
    // Backward the move runs along -W(:, r): rhs and height swap roles.
    const double ratio =
        forward ? ratio_of(c(j), s, slope(j)) : ratio_of(s, c(j), slope(j));
    if (improves_ratio(ratio, t)) {
      t = ratio;
      e = j;
    }
  }
  if (cert != nullptr)
    e = certify_completion_ratio(N, first, last, A, c, state, r, forward, s_lo,
                                 e, t, *cert, work);
  if (e == 0) stop_without_entering_point();

  // Move along +-W(:, r); y(r) was 0 and W(r, r) is 1.
  if (forward) {
    for (int k = s_lo; k <= N; ++k) y(k) = y(k) + t * W(k, r);
    y(r) = t;
  } else {
    for (int k = s_lo; k <= N; ++k) y(k) = y(k) - t * W(k, r);
    y(r) = -t;
  }
  state.basis(r) = e;
  free_flags(e) = 0;

  // Pivot on row r with e; column l < r has its row l entry, so the
  // products run over all rows.
  inverse_products(A.column(e), W.p, N, work.products.p);
  pivot_inverse(W, N, r, lo, work.products);
  return true;
}

}  // namespace brevanto
