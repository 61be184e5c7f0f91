// Exact pre-screen of the vertex filter: drops points that lie strictly
// inside the convex hull of a few extreme points of their support.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/arrays.hpp"
#include "common/search_control.hpp"
#include "preprocess/screen_hull.hpp"

namespace brevanto {

// screen_interior_points: finds points of one support that are certainly
// not vertices of its convex hull, by an exact hull of the support's own
// points.
//   n: dimension, at least 1.  m: points, at least 0.
//   points: n x m integers, column-major, ld n, 1-based; column j = p_j.
//   keep(1..m), out: 0 = p_j is certainly not a hull vertex, 1 = otherwise.
// Returns the number of kept points. Every copy of every hull vertex is
// kept.
//
// The hull H = conv(E) (ScreenHull, preprocess/screen_hull.hpp) grows from
// a first simplex of affinely independent points (extreme points of the
// fixed directions of screen_direction first) by beneath-beyond steps: each
// point above a facet waits in that facet's outside set; a facet's farthest
// waiting point joins E, the facets it sees strictly (nu . p > b) are
// replaced by the cone from it over their horizon, and the waiting points
// of the replaced facets are filed again among the new facets only. A point
// above a replaced facet and above no new facet is inside the new hull,
// strictly inside when it lies on none of the new planes. Since E is a
// subset of the support, a point strictly inside H is strictly inside the
// support's hull and is dropped. When no point waits any more (H is the
// support's hull), a corner of the facets is dropped when the normals of
// its facets have rank below n (it lies in the relative interior of an
// edge or a face), and every other point that is not strictly inside when
// it repeats no kept corner (the vertices of H are corners).
//
// H stops growing at the live-facet cap of kScreenHullFacetsPerPoint (see
// common/constants.hpp); the points still waiting are then kept, and the
// points on a plane when filed, and points of E that left the boundary,
// are tested against every facet left (within kScreenFinalTestBudget).
// All arithmetic is exact: primitive normals from one fraction-free
// elimination in the narrowest integer tier that holds it, up to 127 bits
// an entry, side tests in 128 bits (192 bits for normals past 64 bits).
// Whenever a normal does not fit, the support is flat (no simplex), n < 2
// or m < n + 2, the step in hand is not taken and nothing that depends on
// it is dropped: with no simplex every keep flag is 1.
std::int32_t screen_interior_points(int n, int m, CIMat points, IVec keep);

// The same screen; exact, out: true when the hull was completed (it holds
// every point: no cap reached, nothing overflowed, a first simplex found)
// and every boundary point was decided, so that keep(j) = 1 exactly for the
// copies of the hull vertices. False whenever a kept point may be none.
// `control` (may be null) is polled before every point the hull takes.
// `budget` may stop the hull's growth early (ScreenHull): exact is false
// then unless it was complete by that time.
std::int32_t screen_interior_points(int n, int m, CIMat points, IVec keep,
                                    bool& exact,
                                    SearchControl* control = nullptr,
                                    ScreenBudget budget = {});

// screen_first_simplex: the screen's first step alone: keep(j) = 0 for
// the points strictly inside its first simplex, 1 for every other point.
// Returns the number of kept points.
std::int32_t screen_first_simplex(int n, int m, CIMat points, IVec keep);

// screen_direction: direction number t (1-based) of the screen, in priority
// order: the 2n signed unit vectors +e_1, -e_1, +e_2, -e_2, ...; then the
// 2^n sign vectors (+-1, .., +-1), each followed by its negative; then every
// other nonzero vector of {-1, 0, 1}^n, each followed by its negative.
// Writes d(1..n) and returns true while t <= 3^n - 1 (the count of nonzero
// vectors of {-1, 0, 1}^n); returns false past the last one.
bool screen_direction(int n, int t, IVec d);

}  // namespace brevanto
