// The start vertex of a single-support program.
#pragma once

#include <cstdint>

#include "common/arrays.hpp"
#include "simplex/vertex_state.hpp"

namespace brevanto {

// set_start_vertex: the start vertex of a single-support program: j0 = the
// point with the largest c (the lowest lifting value; the first of equal
// values) takes row N, y = (0, .., 0, -c_j0) (the horizontal function through
// lifted j0), W = identity in rows 1..N-1 with row N = a_j0 transposed, every
// other row empty; free_flags(j0) = 0 and filled_row_count = 1. On entry
// free_flags(1..M) = 1 and basis(1..N) = 0.
void set_start_vertex(int N, int M, CDMat A, CDVec c, const VertexState& state,
                      std::int32_t& filled_row_count);

}  // namespace brevanto
