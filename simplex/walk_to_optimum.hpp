// Minimisation of a linear objective over F by walking from vertex to vertex.
#pragma once

#include <cmath>
#include <cstdint>

#include "common/arrays.hpp"
#include "simplex/constraint_columns.hpp"
#include "simplex/pivot_row.hpp"
#include "simplex/vertex_state.hpp"

namespace brevanto {

// "No own point" for walk_to_optimum and choose_entering_point.
inline constexpr int kNoOwnPoint = 0;

// The largest number of pivots one walk over N rows and M points may take
// (kRelationWalkPivotCapBase + kRelationWalkPivotCapFactor * N * M).
// Honest walks end far below it (a walk visits each vertex at most once
// unless rounding makes it cycle); reaching it is an internal error.
std::int64_t walk_pivot_cap(int N, int M);

// First row i (in row order) whose reduced cost r_i = W(:, i) . g is below
// -kSignTolerance; 0 when there is none. reduced_cost receives r_i. With a
// certificate in work the decisions are certified (certified_decisions.hpp:
// the exact cost decides where the floating one is not certain), with
// g_inf = ||g||_inf; without one they are the floating is_negative.
//   A: N x M (ld N), c(1..M): the program of the state (for the bound and
//   the exact basis).
int find_release_row(int N, CDMat A, CDVec c, const VertexState& state, CDVec g,
                     double g_inf, double& reduced_cost, const WalkWork& work);

// point_rows(l, k) = A(k, l) for l = 1..M, k = 1..N (A: N x M, ld N), and
// row_kinds(k, b) for the full blocks b = 1..M / kPointBlock (points
// (b-1) kPointBlock + 1 .. b kPointBlock): kRowMinusOne when row k of A is
// -1.0 on every point of the block, kRowZero when it is 0.0 on every one,
// kRowGeneral otherwise; column_norms(1) and column_norms(2) = the largest
// ||a_l||_inf and ||a_l||_1 (rounded up) over l = 1..M.
void copy_point_rows(int N, int M, CDMat A, DMat point_rows, IMat row_kinds,
                     DVec column_norms);

// copy_point_rows into work.point_rows, work.row_kinds, work.column_norms;
// a certificate in work is invalidated (a new constraint set).
void copy_point_rows(int N, int M, CDMat A, const WalkWork& work);

// Ratio test for the move along +W(:, i), which lowers g . y at rate
// reduced_cost. With an own point j0 that is free, the minimum starts at
// (c_j0 - y . a_j0) / reduced_cost with j0 as the entering point; otherwise it
// starts at kSearchStart with no entering point. Every other free point l in
// index order with delta_l = W(:, i) . a_l < tau gives the ratio
// (c_l - y . a_l) / delta_l and replaces the minimum only if strictly smaller
// (the own point wins every tie, then the lowest index). Returns the entering
// point (0 = none) and its ratio in step. Both products of every point are
// summed over rows 1..N in row order from 0.0.
//   point_rows, row_kinds: A by rows and its row kinds (copy_point_rows).
//   work.slopes and work.heights receive W(:, i) . a_l and y . a_l of every
//   point l = 1..M. Points that provably cannot replace the minimum are
//   passed over without a division (the ratio screen of walk_to_optimum.cpp).
// With a certificate in work the result is certified: every blocking
// decision of a free point and the winner's least ratio (in the sense of
// the tie rule) must be certain under the basis's error bound; where one is
// not, an exact pass over the uncertain points, the own point and the
// floating winner decides with the same rule on exact values. The step is
// the floating one when the winner stands, else the exact ratio rounded to
// a double. work.column_norms must hold A's norms (copy_point_rows).
//   A: N x M (ld N), the same matrix as point_rows.
int choose_entering_point(int N, int M, CDMat A, CDMat point_rows,
                          CIMat row_kinds, CDVec c, const VertexState& state,
                          int i, double reduced_cost, int own_point, double tau,
                          double& step, const WalkWork& work);

// The stop of a walk that reached walk_pivot_cap.
[[noreturn]] void stop_at_pivot_cap(int N, int M, std::int64_t cap);

// walk_to_optimum: from the current vertex of F (state), pivots until no row
// has a reduced cost W(:, i) . g below -kSignTolerance (certified decisions
// when work has a certificate: find_release_row, choose_entering_point); then
// the vertex minimises g . y over F. Each step releases the first such row,
// takes the entering point of choose_entering_point (own point j0 or
// kNoOwnPoint, ratio threshold tau), pivots with pivot_row and then calls
// after_pivot(e, i) with the entering point e and the row i. A ratio test
// that finds no entering point (possible only without an own point) ends the
// walk as if the vertex were optimal. More than pivot_cap pivots is the
// fatal internal error of stop_at_pivot_cap.
//   A: N x M (ld N); point_rows, row_kinds: the same matrix by rows and its
//   row kinds (copy_point_rows, with work.column_norms); c(1..M); g(1..N);
//   work.slopes, work.heights and work.products are scratch.
template <class AfterPivot>
void walk_to_optimum(int N, int M, CDMat A, CDMat point_rows, CIMat row_kinds,
                     CDVec c, const VertexState& state, CDVec g, int own_point,
                     double tau, AfterPivot&& after_pivot,
                     std::int64_t pivot_cap, const WalkWork& work) {
  std::int64_t pivots = 0;
  double g_inf = 0.0;
  for (int k = 1; k <= N; ++k)
    g_inf = std::fabs(g(k)) > g_inf ? std::fabs(g(k)) : g_inf;
  for (;;) {
    double reduced_cost = 0.0;
    const int i =
        find_release_row(N, A, c, state, g, g_inf, reduced_cost, work);
    if (i == 0) return;
    double step = 0.0;
    const int e =
        choose_entering_point(N, M, A, point_rows, row_kinds, c, state, i,
                              reduced_cost, own_point, tau, step, work);
    if (e == 0) return;
    if (pivots == pivot_cap) stop_at_pivot_cap(N, M, pivot_cap);
    ++pivots;
    pivot_row(N, RealColumns{A}, state, i, e, step, work.products);
    after_pivot(e, i);
  }
}

// The same walk for a caller without a copy of A by rows: copies A into
// work.point_rows and work.row_kinds first.
template <class AfterPivot>
void walk_to_optimum(int N, int M, CDMat A, CDVec c, const VertexState& state,
                     CDVec g, int own_point, double tau,
                     AfterPivot&& after_pivot, std::int64_t pivot_cap,
                     const WalkWork& work) {
  copy_point_rows(N, M, A, work);
  walk_to_optimum(N, M, A, work.point_rows, work.row_kinds, c, state, g,
                  own_point, tau, after_pivot, pivot_cap, work);
}

}  // namespace brevanto
