// The exact check of the vertex filter's floating decisions.
#pragma once

#include <cstdint>

#include "common/arrays.hpp"
#include "common/search_control.hpp"
#include "preprocess/convex_hull_lp.hpp"

namespace brevanto {

// in_convex_hull_certified: whether the point p (n integers) lies in the
// convex hull of the m points (n x m, column-major integers), decided
// exactly. First the cheap certificates from `lp` (set_points on these m
// points beforehand): where its program ends feasible, the at most n + 1
// points of its basis, confirmed by exact_convex_combination (p is in the
// hull); where it ends infeasible, the hyperplane of its duals, confirmed
// by exact_separates (p is outside). Where neither is confirmed, the
// complete rational test exact_in_convex_hull decides. `cheap`, when not
// null, is set to whether a cheap certificate answered.
bool in_convex_hull_certified(int n, int m, const std::int32_t* points,
                              const std::int32_t* p, ConvexHullLp& lp,
                              bool* cheap = nullptr);

// How certify_vertices decided the points it checked (the last two are
// vertices the marking missed, kept).
struct VertexCertification {
  std::int64_t checked = 0;        // points the marking dropped
  std::int64_t marking_basis = 0;  // ... in the hull by the marking's basis
  std::int64_t combination = 0;    // ... in the hull by the LP's proposal
  std::int64_t complete = 0;       // ... in the hull by exact_in_convex_hull
  std::int64_t repeated = 0;       // ... outside it, repeating a point put back
  std::int64_t separated = 0;      // ... outside by the LP's hyperplane
  std::int64_t kept_complete = 0;  // ... outside by exact_in_convex_hull
};

// certify_vertices: the exact check of filter_vertices on its input
// (input_points, n x input_total, supports of input_counts(k) points one
// after another) and its output (point_matrix with vertex_counts and
// point_count; point_matrix holds room for input_total points). Every input
// point with marking_dropped(j) != 0 must lie in the convex hull of the kept
// points of its support, or repeat a point put back before it; a point that
// does neither is a vertex the marking missed and is kept as well, in input
// order, and point_matrix, vertex_counts and point_count are rewritten.
// Returns whether anything was added. Points not flagged are taken as the
// filter decided them. The hull test: first the marking's own proposal,
// marking_bases ((n + 1) x input_total, as filter_vertices writes it; may
// be null), used only when every point it names is a kept point of the
// support and confirmed by exact_convex_combination; then
// in_convex_hull_certified. `counts`, when not null, receives how each
// checked point was decided. `control` (may be null) is polled
// before every checked point.
bool certify_vertices(int n, CIMat input_points, CIVec input_counts,
                      CIVec marking_dropped, CIMat marking_bases,
                      IMat point_matrix, IVec vertex_counts,
                      std::int32_t& point_count,
                      VertexCertification* counts = nullptr,
                      SearchControl* control = nullptr);

}  // namespace brevanto
