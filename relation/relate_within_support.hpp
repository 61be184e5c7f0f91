// Relations between the points of one support.
#pragma once

#include <cstdint>

#include "common/arrays.hpp"
#include "common/constants.hpp"
#include "relation/decide_pair_tightness.hpp"
#include "relation/mark_related.hpp"
#include "simplex/vertex_state.hpp"
#include "simplex/walk_to_optimum.hpp"

namespace brevanto {

// relate_within_support: decides which pairs of the support's points lie on
// a common lower facet of the lifted support, by walks over the program
// y = (alpha, beta) in R^N (N = n + 1) with a_j = (p_j, -1), c_j = -w_j.
//   A: N x M (ld N), column j = (p_j as reals, -1.0); c(1..M) = -w_j.
//   shift: local point j (1..M, M >= 1) has point label j + shift.
//   state: on entry free_flags(1..M) = 1 and basis(1..N) = 0; y and W are
//     written. On return it holds the sweep's final vertex.
//   relation: m x m (ld m); only entries whose row and column both are labels
//     of this support are written, with 1 (related) or 0 (unrelated); the
//     caller passes them as -1 (undecided). The diagonal is left alone.
//   filled_row_count: out, 1 + the rows filled by the completion (N when the
//     points span R^n affinely).
// Order: start vertex at the lowest lifted point (the first of equal
// values), completed with the triangular products; every pair of that basis
// is related. Point walks j = 1..M for each point still free (objective a_j,
// own point j, threshold kPointWalkThreshold); pair walks for each pair
// (i < j, lexicographic) still undecided (objective a_i + a_j, threshold
// kWalkThreshold), then related exactly when
// |(c_i + c_j) - (a_i + a_j) . y| <= kTightTolerance. After every pivot the
// entering point is related to the point of every other occupied row.
void relate_within_support(int N, int M, int shift, CDMat A, CDVec c,
                           const VertexState& state, IMat relation,
                           std::int32_t& filled_row_count,
                           const WalkWork& work);

// The pair test at the optimum of a pair walk: |(c_i + c_j) - g . y| <=
// kTightTolerance with g(1..N) = a_i + a_j.
bool pair_is_tight(int N, CDVec g, CDVec y, double c_i, double c_j);

// g(1..N) = a_i + a_j, row by row.
void form_pair_objective(int N, CDMat A, int i, int j, DVec g);

// The point walks of a sweep: for every point j = 1..M still free (in index
// order, as the walks leave it), the walk to the optimum of a_j with own
// point j and ratio threshold tau. work.point_rows and work.row_kinds must
// hold A by rows (copy_point_rows).
template <class AfterPivot>
void walk_free_points(int N, int M, CDMat A, CDVec c, const VertexState& state,
                      double tau, AfterPivot&& after_pivot,
                      std::int64_t pivot_cap, const WalkWork& work) {
  for (int j = 1; j <= M; ++j) {
    if (state.free_flags(j) != 1) continue;
    walk_to_optimum(N, M, A, work.point_rows, work.row_kinds, c, state,
                    A.col(j), j, tau, after_pivot, pivot_cap, work);
  }
}

// The pair walk of points i and j: the walk to the optimum of
// g = a_i + a_j (work.objective) without own point, threshold
// kWalkThreshold; returns decide_pair_tightness at its end.
template <class AfterPivot>
bool walk_pair(int N, int M, CDMat A, CDVec c, const VertexState& state, int i,
               int j, AfterPivot&& after_pivot, std::int64_t pivot_cap,
               const WalkWork& work) {
  const DVec g = work.objective;
  form_pair_objective(N, A, i, j, g);
  walk_to_optimum(N, M, A, work.point_rows, work.row_kinds, c, state, g,
                  kNoOwnPoint, kWalkThreshold, after_pivot, pivot_cap, work);
  return decide_pair_tightness(N, M, A, c, state, i, j, g, work);
}

// The pair walks of a sweep: for the pairs of local points i = 1..i_last
// (outer) and j = max(i + 1, j_first)..M (inner) whose relation entry
// (label(i), label(j)) is still kUndecided, walk_pair decides it: kRelated
// when tight, else kUnrelated, both ways.
template <class Label, class AfterPivot>
void walk_undecided_pairs(int N, int M, CDMat A, CDVec c,
                          const VertexState& state, int i_last, int j_first,
                          Label&& label, IMat relation,
                          AfterPivot&& after_pivot, std::int64_t pivot_cap,
                          const WalkWork& work) {
  for (int i = 1; i <= i_last; ++i) {
    for (int j = i + 1 > j_first ? i + 1 : j_first; j <= M; ++j) {
      if (relation(label(i), label(j)) != kUndecided) continue;
      const bool tight =
          walk_pair(N, M, A, c, state, i, j, after_pivot, pivot_cap, work);
      set_relation(relation, label(i), label(j), tight ? kRelated : kUnrelated);
    }
  }
}

}  // namespace brevanto
