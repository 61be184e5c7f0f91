#include "simplex/start_vertex.hpp"

namespace brevanto {

void set_start_vertex(int N, int M, CDMat A, CDVec c, const VertexState& state,
                      std::int32_t& filled_row_count) {
  const DVec y = state.y;
  const DMat W = state.inverse;
  // h = the lowest lifting value (largest c), the first of equal values.
  int j0 = 1;
  for (int j = 2; j <= M; ++j) {
    if (c(j) > c(j0)) j0 = j;
  }
  state.free_flags(j0) = 0;
  for (int k = 1; k <= N; ++k) y(k) = 0.0;
  y(N) = -c(j0);
  for (int l = 1; l <= N; ++l) {
    for (int k = 1; k <= N; ++k) W(k, l) = 0.0;
  }
  for (int k = 1; k < N; ++k) W(k, k) = 1.0;
  for (int k = 1; k <= N; ++k) W(N, k) = A(k, j0);
  state.basis(N) = j0;
  filled_row_count = 1;
}

}  // namespace brevanto
