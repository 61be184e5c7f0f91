// Upper-hull vertex marking of one lifted support.
#pragma once

#include "common/arrays.hpp"
#include "common/search_control.hpp"
#include "simplex/vertex_state.hpp"

namespace brevanto {

// mark_hull_vertices: finds the points whose lifted point (p_j, c_j) lies on
// the upper hull of the lifted support, by a dual simplex walk on
//   find y in R^N with a_j . y >= c_j for j = 1..m,
// where a_j = (p_j, -1.0) so that a_j . y = h_y(p_j) is an affine function.
//   N: rows, n + 1.  m: points, at least 1 (m < 1 writes nothing).
//   A: N x m reals, column-major, ld N, 1-based; column j = a_j.
//   heights: c(1..m).
//   hull_flags(1..m), out: -1 for a point found on the upper hull (any point
//   that ever entered the basis), 0 for every other point.
// With a strictly convex lifting the flagged points are the hull vertices,
// each distinct one once: of identical points the first in label order.
// Tie-breaks: first in label order in every minimum and maximum search; the
// first row in row order with a coefficient below -kSignTolerance leaves.
// Tolerance kSignTolerance on every sign test. Work arrays are allocated
// once per call. A walk that exceeds its pivot cap (kHullWalkPivotCapBase +
// kHullWalkPivotCapFactor * N * m, a safeguard against rounding cycles) is
// an internal-error stop.
void mark_hull_vertices(int N, int m, CDMat A, CDVec heights, IVec hull_flags);

// The steps of mark_hull_vertices, exposed so that tests can follow the
// marking one step at a time. All arrays are 1-based views the caller owns.
struct HullWork {
  // y: supporting hyperplane, a_j . y >= c_j for all j; basis(i): the point
  // holding row i, 0 = empty; inverse: column i = row i of the inverse of
  // the basis matrix; free_flags(j): 1 = point j is not in the basis.
  VertexState state;
  // Kernel scratch: the set-up sign marks and slopes of one row, the pivot
  // products, and A by rows for the ratio tests of the walks.
  WalkWork work;
  // Polled before every walk, as the search polls it (may be null).
  SearchControl* control = nullptr;
};

// The same marking with work arrays the caller owns, sized for at least m
// points and N rows (VertexStateStorage(N, m'), WalkWorkStorage(N, m') with
// m' >= m), so that a caller marking many supports allocates them once.
//
// walk_ends (N x m, ld N), when not null: for every point j whose walk ran
// (the points not flagged when their turn came), column j receives the
// basis at the end of that walk, basis(1..N) (0 = empty row). Those basis
// points are flagged, and a_j lies (up to the tolerance) in the cone of
// their columns: p_j is, to rounding, a convex combination of them, a
// proposal that an exact check can confirm. Columns of other points are
// left as they are.
void mark_hull_vertices(int N, int m, CDMat A, CDVec heights, IVec hull_flags,
                        const HullWork& h, IMat walk_ends = IMat{});

// start_hull_basis: j0 = the point of greatest height (a later point
// replaces the maximum only when strictly higher); all points free but j0;
// y = (0, .., 0, -c_j0), the horizontal hyperplane through lifted j0;
// W = inverse of [e_1 .. e_(N-1), a_j0] (identity with row N = a_j0^T);
// basis = (0, .., 0, j0); A is copied by rows into h.work for the walks.
void start_hull_basis(int N, int m, CDMat A, CDVec heights, const HullWork& h);

// set_up_hull_row: one set-up row r (the phase runs r = N-1 down to 1).
// While row r is in hand column r of W is 1 in row r and 0 above it, so
// the slopes d_j = W(:, r) . a_j of the free points and the pivot use
// rows r..N only. Points with d_j > kSignTolerance block the backward move
// (-W(:, r)), those below -kSignTolerance the forward move (+W(:, r)); the
// direction with fewer blocking points is taken, a tie going forward, never
// one without blocking points. The first point of the least ratio enters
// row r. Returns false (and changes nothing but the marks) when no slope
// passes the tolerance: row r then stays empty.
bool set_up_hull_row(int N, int m, CDMat A, CDVec heights, int r,
                     const HullWork& h);

// step_hull_walk: one pivot of point j's walk. lambda_i = W(:, i) . a_j for
// i = 1..N; the first row with lambda_i < -kSignTolerance leaves the basis,
// the free point q with g_q = W(:, i) . a_q < -kSignTolerance and the least
// ratio (c_q - y . a_q) / g_q enters it (first in label order among ties);
// y moves by that ratio along W(:, i), hull_flags(entering) = -1 (never
// cleared) and W is updated by the rank-one pivot. Returns the entering
// point, or 0 when no coefficient is negative (a_j lies in the current
// facet's cone: point j's walk is over).
int step_hull_walk(int N, int m, CDMat A, CDVec heights, IVec hull_flags, int j,
                   const HullWork& h);

}  // namespace brevanto
