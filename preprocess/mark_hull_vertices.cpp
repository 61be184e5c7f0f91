#include "preprocess/mark_hull_vertices.hpp"

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/constants.hpp"
#include "common/fatal.hpp"
#include "common/table.hpp"

namespace brevanto {
namespace {

// Full product W(:, i) . a, rows 1..N in row order.
double column_dot(int N, const DMat& W, int i, const CDVec& a) {
  return sum_products(1, N, W.col(i), a);
}

}  // namespace

void start_hull_basis(int N, int m, CDMat A, CDVec c, HullWork& h) {
  int j0 = 1;
  for (int j = 2; j <= m; ++j) {
    if (c(j) > c(j0)) j0 = j;
  }
  for (int j = 1; j <= m; ++j) h.free_flags(j) = 1;
  h.free_flags(j0) = 0;
  for (int k = 1; k <= N; ++k) h.y(k) = 0.0;
  h.y(N) = -c(j0);
  for (int i = 1; i <= N; ++i) {
    for (int k = 1; k <= N; ++k) h.W(k, i) = 0.0;
  }
  for (int k = 1; k <= N - 1; ++k) h.W(k, k) = 1.0;
  for (int k = 1; k <= N; ++k) h.W(N, k) = A(k, j0);
  for (int k = 1; k <= N; ++k) h.basis(k) = 0;
  h.basis(N) = j0;
}

bool set_up_hull_row(int N, int m, CDMat A, CDVec c, int r, HullWork& h) {
  const DMat W = h.W;
  int P = 0;
  int Q = 0;
  for (int j = 1; j <= m; ++j) {
    h.marks(j) = 0;
    if (h.free_flags(j) == 0) continue;
    // d_j = a_j(r) + sum_{k = r+1..N} a_j(k) W(k, r)
    double d = A(r, j);
    for (int k = r + 1; k <= N; ++k) d += A(k, j) * W(k, r);
    if (d > kSignTolerance) {
      h.marks(j) = 1;
      ++P;
      h.slopes(j) = d;
    } else if (d < -kSignTolerance) {
      h.marks(j) = -1;
      ++Q;
      h.slopes(j) = d;
    }
  }
  if (P == 0 && Q == 0) return false;

  // The direction with fewer blocking points, a tie going forward
  // (+W(:, r), blocked by the points marked -1).
  const bool forward = Q > 0 && (P == 0 || Q <= P);
  const int blocking = forward ? -1 : 1;

  // Ratio test over the blocking points; the first strict minimum wins.
  double t = kSearchStart;
  int e = 0;
  for (int j = 1; j <= m; ++j) {
    if (h.marks(j) != blocking) continue;
    const double s = sum_products(r + 1, N, h.y, A.col(j));
    const double ratio =
        forward ? (c(j) - s) / h.slopes(j) : (s - c(j)) / h.slopes(j);
    if (ratio < t) {
      t = ratio;
      e = j;
    }
  }
  if (e == 0) fatal_internal("hull marking: set-up ratio test found no point");

  // y := y +- t W(:, r) on rows r+1..N, y(r) = +-t.
  if (forward) {
    for (int k = r + 1; k <= N; ++k) h.y(k) += t * W(k, r);
    h.y(r) = t;
  } else {
    for (int k = r + 1; k <= N; ++k) h.y(k) -= t * W(k, r);
    h.y(r) = -t;
  }
  h.basis(r) = e;
  h.free_flags(e) = 0;

  // Pivot on row r: w(i) = W(:, i) . a_e with the old W; W(r..N, r) /=
  // w(r); W(r..N, i) -= w(i) W(r..N, r) for every other column i.
  const CDVec ae = A.col(e);
  for (int i = 1; i <= N; ++i) h.w(i) = column_dot(N, W, i, ae);
  const double pivot = h.w(r);
  for (int k = r; k <= N; ++k) W(k, r) /= pivot;
  for (int i = 1; i <= N; ++i) {
    if (i == r) continue;
    const double wi = h.w(i);
    for (int k = r; k <= N; ++k) W(k, i) -= wi * W(k, r);
  }
  return true;
}

int step_hull_walk(int N, int m, CDMat A, CDVec c, IVec flags, int j,
                   HullWork& h) {
  const DMat W = h.W;
  const CDVec aj = A.col(j);
  int i = 0;
  for (int row = 1; row <= N; ++row) {
    if (column_dot(N, W, row, aj) < -kSignTolerance) {
      i = row;
      break;
    }
  }
  if (i == 0) return 0;

  // Ratio test over the free points q with g_q = W(:, i) . a_q below
  // -kSignTolerance: ratio (c_q - y . a_q) / g_q, first strict minimum.
  // The products g_q are formed four points at a time: each is still the
  // sum over rows 1..N in row order from 0.0, so every value equals
  // column_dot bit for bit, while four independent sums overlap in time.
  double t = kSearchStart;
  int e = 0;
  const double* wi = &W(1, i);
  const auto consider = [&](int q, double g) {
    if (h.free_flags(q) == 0 || !(g < -kSignTolerance)) return;
    const double ratio = (c(q) - sum_products(1, N, h.y, A.col(q))) / g;
    if (ratio < t) {
      t = ratio;
      e = q;
    }
  };
  int q = 1;
  for (; q + 3 <= m; q += 4) {
    const double* a0 = &A(1, q);
    const double* a1 = &A(1, q + 1);
    const double* a2 = &A(1, q + 2);
    const double* a3 = &A(1, q + 3);
    double g0 = 0.0, g1 = 0.0, g2 = 0.0, g3 = 0.0;
    for (int k = 0; k < N; ++k) {
      const double wk = wi[k];
      g0 += wk * a0[k];
      g1 += wk * a1[k];
      g2 += wk * a2[k];
      g3 += wk * a3[k];
    }
    consider(q, g0);
    consider(q + 1, g1);
    consider(q + 2, g2);
    consider(q + 3, g3);
  }
  for (; q <= m; ++q) consider(q, column_dot(N, W, i, A.col(q)));
  if (e == 0) {
    // Point j takes part whenever it is free (g_j = lambda_i). It is not
    // free only when it entered the basis during this walk and rounding left
    // a negative coefficient: it is flagged already, and its walk is over.
    if (h.free_flags(j) == 0) return 0;
    fatal_internal("hull marking: walk ratio test of point " +
                   std::to_string(j) + " found no point");
  }

  // y := y + t W(:, i).
  for (int k = 1; k <= N; ++k) h.y(k) += t * W(k, i);
  const int old = h.basis(i);
  h.free_flags(e) = 0;
  h.basis(i) = e;
  if (old != 0) h.free_flags(old) = 1;
  flags(e) = -1;

  // Pivot: W(:, i) /= W(:, i) . a_e; then for every other column l, in
  // order, W(:, l) -= (W(:, l) . a_e) W(:, i).
  const CDVec ae = A.col(e);
  const double g = column_dot(N, W, i, ae);
  for (int k = 1; k <= N; ++k) W(k, i) /= g;
  for (int l = 1; l <= N; ++l) {
    if (l == i) continue;
    const double s = column_dot(N, W, l, ae);
    for (int k = 1; k <= N; ++k) W(k, l) -= s * W(k, i);
  }
  return e;
}

void mark_hull_vertices(int N, int m, CDMat A, CDVec heights, IVec hull_flags) {
  if (m < 1) return;
  const std::size_t rows = static_cast<std::size_t>(N);
  const std::size_t points = static_cast<std::size_t>(m);
  Table<double> y(rows), W(rows * rows), slopes(points), w(rows);
  Table<std::int32_t> basis(rows), free_flags(points), marks(points);
  HullWork h{y.vec(),     basis.vec(),  W.mat(N), free_flags.vec(),
             marks.vec(), slopes.vec(), w.vec()};

  start_hull_basis(N, m, A, heights, h);
  for (int r = N - 1; r >= 1; --r) set_up_hull_row(N, m, A, heights, r, h);

  // Marking: every basis point is on the hull.
  for (int j = 1; j <= m; ++j) hull_flags(j) = h.free_flags(j) == 0 ? -1 : 0;

  // Walk phase, in label order, skipping points flagged so far. An honest
  // walk passes each facet at most once, and in practice few of them; the
  // cap only stops a walk caught in a rounding cycle.
  const std::int64_t cap =
      kHullWalkPivotCapBase +
      kHullWalkPivotCapFactor * static_cast<std::int64_t>(N) * m;
  for (int j = 1; j <= m; ++j) {
    if ((hull_flags(j) & 1) != 0) continue;
    std::int64_t pivots = 0;
    while (step_hull_walk(N, m, A, heights, hull_flags, j, h) != 0) {
      if (++pivots > cap) {
        fatal_internal("hull marking: walk of point " + std::to_string(j) +
                       " exceeded " + std::to_string(cap) + " pivots");
      }
    }
  }
}

}  // namespace brevanto
