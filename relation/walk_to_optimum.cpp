#include "relation/walk_to_optimum.hpp"

#include <cstddef>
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

namespace {

// Over the points l = 0..M-1 of row k, a(l) = a_k[l * stride]:
// first row: d(l) = 0.0 + w_k a(l), h(l) = 0.0 + y_k a(l);
// later rows: d(l) += w_k a(l), h(l) += y_k a(l). The arrays do not overlap.
void sweep_row(bool first, int M, int stride, double w_k, double y_k,
               const double* __restrict a_k, double* __restrict d,
               double* __restrict h) {
  if (first) {
    for (int l = 0; l < M; ++l) {
      const double a = a_k[static_cast<std::ptrdiff_t>(l) * stride];
      d[l] = 0.0 + w_k * a;
      h[l] = 0.0 + y_k * a;
    }
    return;
  }
  for (int l = 0; l < M; ++l) {
    const double a = a_k[static_cast<std::ptrdiff_t>(l) * stride];
    d[l] += w_k * a;
    h[l] += y_k * a;
  }
}

}  // namespace

int choose_entering_point(int N, int M, CDMat A, CDVec c,
                          const WalkState& state, int i, double reduced_cost,
                          int own_point, double tau, double& step,
                          const WalkWork& work) {
  const CDVec y = state.y;
  const CIVec free_flags = state.free_flags;
  const DMat W = state.inverse;
  const DVec delta = work.slopes;
  const DVec height = work.heights;

  // delta(l) = W(:, i) . a_l and height(l) = y . a_l for every point, each
  // summed over rows 1..N in row order from 0.0 (the same sums as one product
  // per point). Sweeping the rows outermost keeps the M sums independent of
  // each other, so they do not wait on one another's additions.
  double* const d = &delta(1);
  double* const h = &height(1);
  for (int k = 1; k <= N; ++k) {
    sweep_row(k == 1, M, N, W(k, i), y(k), &A(k, 1), d, h);
  }

  double best = kSearchStart;
  int e = 0;
  if (own_point != kNoOwnPoint && free_flags(own_point) == 1) {
    best = (c(own_point) - height(own_point)) / reduced_cost;
    e = own_point;
  }
  for (int l = 1; l <= M; ++l) {
    if (l == own_point || free_flags(l) != 1 || !(delta(l) < tau)) continue;
    const double ratio = (c(l) - height(l)) / delta(l);
    if (ratio < best) {
      best = ratio;
      e = l;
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
