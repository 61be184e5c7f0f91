// Vertex filter: reduces every support to the vertices of its convex hull.
#pragma once

#include <cstdint>

#include "common/arrays.hpp"
#include "common/search_control.hpp"
#include "lifting/random_source.hpp"

namespace brevanto {

// filter_vertices: for each support k = 1..n (input counts(k) points, the
// supports one after another in input_points, n x input_total), copies the
// vertices of its convex hull, in input order, to point_matrix (n rows,
// ld n), supports one after another; sets vertex_counts(k) and point_count.
// Interior, edge and repeated points are dropped (of identical points the
// first is kept). Draws the n coordinates of its reference point from
// `random` first (a run passes its source in the initial state).
void filter_vertices(int n, int input_total, std::int32_t& point_count,
                     CIMat input_points, IMat point_matrix, CIVec input_counts,
                     IVec vertex_counts, RandomState& random);

// Whether filter_vertices first drops, by screen_interior_points, the points
// certainly not hull vertices (and takes the screen's exact hull as the
// answer where it is complete). All give the same vertices on well-scaled
// supports; kOff passes every point to the floating marking, and
// kFirstSimplex drops only the points strictly inside the screen's first
// simplex and passes the rest to the marking (a screen stopped after its
// first step), for tests and benchmarks that compare the paths.
// kVolume is the filter of a mixed volume alone: the screen's hull grows
// while it drops points fast enough for the work (ScreenBudget, with the
// kVolumeScreen constants of common/constants.hpp); a support whose hull is not
// complete then and that keeps more than kVolumeMarkingPoints points keeps them
// all (the first copy of each), without the marking. Such a support's kept
// points hold every vertex and have the support's convex hull, but need not all
// be vertices; every other support is filtered as with kOn.
enum class InteriorScreen { kOn, kOff, kFirstSimplex, kVolume };

// filter_vertices with the screen chosen; filter_vertices itself is kOn.
void filter_vertices(int n, int input_total, std::int32_t& point_count,
                     CIMat input_points, IMat point_matrix, CIVec input_counts,
                     IVec vertex_counts, RandomState& random,
                     InteriorScreen screen);

// filter_vertices that also sets marking_dropped(j) (1..input_total, input
// columns) to 1 for every point that the floating marking dropped and to 0
// for every other point: the points kept, and those dropped by exact
// decisions (the screen, or the screen's exact hull of a support, which
// skips the marking). Only the flagged points can be vertices it missed.
// marking_bases ((n + 1) x input_total, ld n + 1), when not null: for every
// flagged point j, column j receives the input columns of the points that
// held the marking's basis at the end of point j's walk (0 for an empty
// row): kept points whose convex hull holds point j up to rounding (a
// proposal for certify_vertices). Other columns are unspecified.
// `control` (may be null) is polled by the screen and the marking at every
// point.
void filter_vertices(int n, int input_total, std::int32_t& point_count,
                     CIMat input_points, IMat point_matrix, CIVec input_counts,
                     IVec vertex_counts, RandomState& random,
                     InteriorScreen screen, IVec marking_dropped,
                     IMat marking_bases = IMat{},
                     SearchControl* control = nullptr);

}  // namespace brevanto
