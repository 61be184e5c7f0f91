#include "preprocess/mark_hull_vertices.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/constants.hpp"
#include "common/fatal.hpp"
#include "simplex/complete_start_basis.hpp"
#include "simplex/start_vertex.hpp"
#include "simplex/walk_to_optimum.hpp"

namespace brevanto {

void start_hull_basis(int N, int m, CDMat A, CDVec c, const HullWork& h) {
  for (int j = 1; j <= m; ++j) h.state.free_flags(j) = 1;
  for (int k = 1; k <= N; ++k) h.state.basis(k) = 0;
  std::int32_t filled_rows = 0;
  set_start_vertex(N, m, A, c, h.state, filled_rows);
  copy_point_rows(N, m, A, h.work);
}

bool set_up_hull_row(int N, int m, CDMat A, CDVec c, int r, const HullWork& h) {
  return complete_row(N, 1, m, RealColumns{A}, c, h.state, r,
                      StartProducts::kTriangular, h.work);
}

int step_hull_walk(int N, int m, CDMat A, CDVec c, IVec flags, int j,
                   const HullWork& h) {
  double reduced_cost = 0.0;
  double g_inf = 0.0;
  for (int k = 1; k <= N; ++k)
    g_inf = std::fabs(A(k, j)) > g_inf ? std::fabs(A(k, j)) : g_inf;
  const int i =
      find_release_row(N, A, c, h.state, A.col(j), g_inf, reduced_cost, h.work);
  if (i == 0) return 0;
  double step = 0.0;
  const int e = choose_entering_point(
      N, m, A, h.work.point_rows, h.work.row_kinds, c, h.state, i, reduced_cost,
      kNoOwnPoint, kWalkThreshold, step, h.work);
  if (e == 0) {
    // Point j takes part whenever it is free (g_j = lambda_i). It is not
    // free only when it entered the basis during this walk and rounding left
    // a negative coefficient: it is flagged already, and its walk is over.
    if (h.state.free_flags(j) == 0) return 0;
    fatal_internal("hull marking: walk ratio test of point " +
                   std::to_string(j) + " found no point");
  }
  pivot_row(N, RealColumns{A}, h.state, i, e, step, h.work.products);
  flags(e) = -1;
  return e;
}

void mark_hull_vertices(int N, int m, CDMat A, CDVec heights, IVec hull_flags) {
  if (m < 1) return;
  const VertexStateStorage state(N, m);
  const WalkWorkStorage work(N, m);
  mark_hull_vertices(N, m, A, heights, hull_flags,
                     HullWork{state.view(), work.view()});
}

void mark_hull_vertices(int N, int m, CDMat A, CDVec heights, IVec hull_flags,
                        const HullWork& h, IMat walk_ends) {
  if (m < 1) return;

  start_hull_basis(N, m, A, heights, h);
  for (int r = N - 1; r >= 1; --r) set_up_hull_row(N, m, A, heights, r, h);

  // Marking: every basis point is on the hull.
  for (int j = 1; j <= m; ++j)
    hull_flags(j) = h.state.free_flags(j) == 0 ? -1 : 0;

  // Walk phase, in label order, skipping points flagged so far. An honest
  // walk passes each facet at most once, and in practice few of them; the
  // cap only stops a walk caught in a rounding cycle.
  const std::int64_t cap =
      kHullWalkPivotCapBase +
      kHullWalkPivotCapFactor * static_cast<std::int64_t>(N) * m;
  for (int j = 1; j <= m; ++j) {
    if ((hull_flags(j) & 1) != 0) continue;
    if (h.control != nullptr) h.control->poll_idle();
    std::int64_t pivots = 0;
    while (step_hull_walk(N, m, A, heights, hull_flags, j, h) != 0) {
      if (++pivots > cap) {
        fatal_internal("hull marking: walk of point " + std::to_string(j) +
                       " exceeded " + std::to_string(cap) + " pivots");
      }
    }
    if (walk_ends.p != nullptr)
      for (int k = 1; k <= N; ++k) walk_ends(k, j) = h.state.basis(k);
  }
}

}  // namespace brevanto
