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
// Filter: a residual farther than kExactWindow times its magnitude sum (the
// |g(k) y(k)|, |c_i|, |c_j|) from the tolerance decides alone, as for any y
// accurate to that relative width. Inside that window: the floating
// residual differs from the exact residual at the
// basis vertex y* by the rounding of the final sum (rounding_gamma(N + 2)
// times the sum of |g(k) y(k)|, |c_i| and |c_j|) plus g . (y - y*), which to
// first order is the sum over occupied rows q of |lambda_q| |e_q|, where
// lambda = W^T g are the walk's reduced costs and e_q = a_basis(q) . y -
// c_basis(q) the basis residuals (each enlarged by the rounding of its own
// sum); the filter takes twice that first-order term. When | |res| -
// kTightTolerance | exceeds the bound the floating decision stands;
// otherwise y* is solved in rational arithmetic from the basis list, and
// when it is exactly optimal (feasible for all M points, g a nonnegative
// combination of the basis columns) the test is taken on a_i . y* + a_j . y*
// - c_i - c_j; when it is not, on the exact optimum of the program
// (exact_pair_slack_within).
//   A: N x M (ld N), c(1..M); state: the walk state after the walk.
bool decide_pair_tightness(int N, int M, CDMat A, CDVec c,
                           const VertexState& state, int i, int j, CDVec g);

}  // namespace brevanto
