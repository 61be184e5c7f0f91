// The basis system of a vertex state, for the exact re-decisions.
#pragma once

#include "common/arrays.hpp"
#include "exact/exact_vertex.hpp"
#include "simplex/vertex_state.hpp"

namespace brevanto {

// system := the basis list of state over the constraint source A with
// right-hand sides c: an occupied row q holds a_basis(q) . y = c_basis(q),
// an empty row y(q) = its current value. Allocates only when N grows.
template <class Columns>
void basis_system_of(int N, const Columns& A, CDVec c, const VertexState& state,
                     BasisSystem& system) {
  system.N = N;
  system.column.resize(N);
  system.value.resize(N);
  for (int q = 1; q <= N; ++q) {
    const int b = state.basis(q);
    system.column[q - 1] = b == 0 ? nullptr : A.column(b);
    system.value[q - 1] = b == 0 ? state.y(q) : c(b);
  }
}

}  // namespace brevanto
