// Relations between the points of two supports.
#pragma once

#include <cstdint>

#include "common/arrays.hpp"
#include "simplex/vertex_state.hpp"

namespace brevanto {

// relate_across_supports: decides for a point i of support k and a point j
// of support l whether one inner normal puts lifted i on the lower face of
// lifted k and lifted j on the lower face of lifted l, by walks over
// y = (alpha, beta_k, beta_l) in R^N (N = n + 2).
//   A: N x M (ld N); columns 1..Mk = (p_i, -1, 0) of support k, columns
//     Mk+1..M = (q_j, 0, -1) of support l; c(1..M) = -w.
//   shift_k: local point i (1..Mk) has label i + shift_k; shift_l: local
//     point j (Mk+1..M) has label j + shift_l.
//   state (scratch, changed): rows and columns 1..N-1 hold support k's final
//     single-support vertex (y, W, basis), free_flags(1..Mk) its free flags,
//     free_flags(Mk+1..M) = 1. Row and column N are set here.
//   relation: m x m (ld m); only entries with one label in each support are
//     written, both ways, with 1 or 0; undecided entries are -1 on entry.
//   filled_row_count: scratch for the completion; its value is not used.
// Warm start: jl = the point of l with the smallest alpha . q_j + w_j (first
// of equals) takes row N, with the closed-form extension of W; then the
// completion with full products. Cross pairs of that basis are related.
// Point walks j = 1..M for each point still free (own point j, threshold
// kWalkThreshold); pair walks (i outer over k, j inner over l) for each cross
// pair still undecided (threshold kWalkThreshold), then the pair test with
// kTightTolerance. After every pivot the entering point is related to the
// point of every occupied row that belongs to the other support.
void relate_across_supports(int N, int Mk, int M, int shift_k, int shift_l,
                            CDMat A, CDVec c, const VertexState& state,
                            IMat relation, std::int32_t& filled_row_count,
                            const WalkWork& work);

// lowest_point: the point j = Mk+1..M of support l with the least
// alpha . q_j - c_j (alpha = state.y(1..n), q_j = A(1..n, j), n = N - 2),
// the first of equal values: the warm start of relate_across_supports.
// With a certificate in work the choice is certified: the floating values
// decide where the bound of the state (rows 1..N-1 support k's vertex, row
// N empty) makes them certain, the exact values of the basis list's vertex
// otherwise.
int lowest_point(int N, int Mk, int M, CDMat A, CDVec c,
                 const VertexState& state, const WalkWork& work);

}  // namespace brevanto
