/*
 * Hands each empty row to complete_row, which moves y and updates W before the next row is tried.
 */
#include "simplex/complete_start_basis.hpp"

#include "common/constants.hpp"
#include "common/fatal.hpp"

namespace brevanto {

void stop_without_entering_point() {
  fatal_internal("basis completion found no entering point");
}

void complete_start_basis(int N, int M, CDMat A, CDVec c,
                          const VertexState& state,
                          std::int32_t& filled_row_count,
                          StartProducts products, const WalkWork& work) {
  const IVec basis = state.basis;
  // The triangular products skip rows assumed zero, which an occupied row would break.
  if (products == StartProducts::kTriangular) {
    for (int r = 1; r < N; ++r) {
      if (basis(r) != 0) {
        fatal_internal(
            "triangular basis completion called with an occupied row below "
            "the last");
      }
    }
  }

  // Going down fills row r while y is still zero in rows 1..r, as kTriangular needs.
  for (int r = N - 1; r >= 1; --r) {
    if (basis(r) != 0) continue;
    if (complete_row(N, 1, M, RealColumns{A}, c, state, r, products, work))
      ++filled_row_count;
  }
}

}  // namespace brevanto
