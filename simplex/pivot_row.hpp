// The common update after a ratio test.
#pragma once

#include "common/arrays.hpp"
#include "simplex/vertex_state.hpp"

namespace brevanto {

// pivot_row: moves y by t along W(:, i) (all N rows), puts point e into row
// i (e's free flag becomes 0; the point that held row i, if any, becomes
// free) and updates W to the new basis:
//   v(l) = W(:, l) . a_e (W before the update), W(:, i) /= v(i),
//   W(:, l) -= v(l) W(:, i) for l != i, in column order.
// A: N x M constraint columns (ld N). v(1..N) is scratch.
void pivot_row(int N, CDMat A, const VertexState& state, int i, int e, double t,
               DVec v);

}  // namespace brevanto
