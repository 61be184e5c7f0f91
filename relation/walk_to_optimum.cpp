#include "relation/walk_to_optimum.hpp"

#include <string>

#include "common/constants.hpp"
#include "common/fatal.hpp"

namespace brevanto {

std::int64_t walk_pivot_cap(int N, int M) {
  return kRelationWalkPivotCapBase + kRelationWalkPivotCapFactor *
                                         static_cast<std::int64_t>(N) *
                                         static_cast<std::int64_t>(M);
}

int find_release_row(int N, const WalkState& state, CDVec g,
                     double& reduced_cost) {
  const DMat W = state.inverse;
  for (int i = 1; i <= N; ++i) {
    const double r = sum_products(1, N, W.col(i), g);
    if (r < -kSignTolerance) {
      reduced_cost = r;
      return i;
    }
  }
  return 0;
}

int choose_entering_point(int N, int M, CDMat A, CDVec c,
                          const WalkState& state, int i, double reduced_cost,
                          int own_point, double tau, double& step) {
  const CDVec y = state.y;
  const CIVec free_flags = state.free_flags;
  const CDVec w_i = state.inverse.col(i);

  double best = kSearchStart;
  int e = 0;
  if (own_point != kNoOwnPoint && free_flags(own_point) == 1) {
    best =
        (c(own_point) - sum_products(1, N, y, A.col(own_point))) / reduced_cost;
    e = own_point;
  }
  for (int l = 1; l <= M; ++l) {
    if (l == own_point || free_flags(l) != 1) continue;
    const CDVec a_l = A.col(l);
    const double delta = sum_products(1, N, w_i, a_l);
    if (delta < tau) {
      const double ratio = (c(l) - sum_products(1, N, y, a_l)) / delta;
      if (ratio < best) {
        best = ratio;
        e = l;
      }
    }
  }
  step = best;
  return e;
}

void stop_at_pivot_cap(int N, int M, std::int64_t cap) {
  fatal_internal("vertex walk reached its pivot cap of " + std::to_string(cap) +
                 " pivots (N = " + std::to_string(N) +
                 ", M = " + std::to_string(M) + ")");
}

}  // namespace brevanto
