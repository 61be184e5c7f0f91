// The pair test at the end of a pair walk, with an exact re-decision when the
// floating value is too close to the tolerance to be trusted.
#pragma once

#include "common/arrays.hpp"
#include "simplex/vertex_state.hpp"

namespace brevanto {

// decide_pair_tightness: whether points i and j are related at the vertex
// that the pair walk for g(1..N) = a_i + a_j ended at: the floating test
// |(c_i + c_j) - g . y| <= kTightTolerance (pair_is_tight) where it is
// certain, the same test on the exact vertex of the current basis list
// otherwise.
//
// Filter: g . y, formed in row order, is within the rigorous bound
// height_error (basis_error.hpp: the vertex error of the basis and the
// rounding of the sum) of g . y*, y* the exact vertex of the basis list;
// with the rounding of c_i + c_j and of the subtraction, near_threshold
// tells whether |residual| may lie on the other side of kTightTolerance.
// If not, the floating decision stands. Otherwise, when y* is exactly
// optimal (feasible for all M points, g a nonnegative combination of the
// basis columns) the test is taken on a_i . y* + a_j . y* - c_i - c_j; when
// it is not, on the exact optimum of the program (exact_pair_slack_within).
// The bound is the one of work.certificate (formed once per basis; a local
// certificate when work has none).
//   A: N x M (ld N), c(1..M); state: the walk state after the walk.
bool decide_pair_tightness(int N, int M, CDMat A, CDVec c,
                           const VertexState& state, int i, int j, CDVec g,
                           const WalkWork& work);

}  // namespace brevanto
