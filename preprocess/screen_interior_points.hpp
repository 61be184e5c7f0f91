// Exact pre-screen of the vertex filter: drops points that lie strictly
// inside the convex hull of a few extreme points of their support.
#pragma once

#include <cstdint>

#include "common/arrays.hpp"

namespace brevanto {

// screen_interior_points: finds points of one support that are certainly
// strictly inside its convex hull, so that they cannot be hull vertices nor
// lie on the hull's boundary.
//   n: dimension, at least 1.  m: points, at least 0.
//   points: n x m integers, column-major, ld n, 1-based; column j = p_j.
//   keep(1..m), out: 0 = p_j lies strictly inside conv(E), 1 = otherwise.
// Returns the number of kept points.
//
// E is a small set of the support's own points: the first point of greatest
// d . p (first in label order among ties) for the fixed integer directions d
// of screen_direction, in that order, until E holds the largest count K with
// C(K, n) <= kScreenSubsetCap. Every facet of conv(E) is spanned by n of its
// points, so trying every n-subset of E, and keeping the integer hyperplanes
// nu . x = b that have all of E on one closed side, gives conv(E) as
// { x : nu . x <= b for every kept plane }. A point is dropped only when
// nu . p < b holds strictly for every plane: then p is an interior point of
// conv(E), a subset of the support's hull. Points on a plane are kept.
//
// All arithmetic is exact: the planes come from checked 128-bit
// determinants, reduced by their gcd; the point tests use 64-bit sums when
// the planes' size bound allows it and 128-bit sums otherwise. Whenever an
// operation would overflow, conv(E) is flat (E in one hyperplane), n < 2 or
// m < n + 2, nothing is dropped: every keep flag is 1.
std::int32_t screen_interior_points(int n, int m, CIMat points, IVec keep);

// screen_direction: direction number t (1-based) of the screen, in priority
// order: the 2n signed unit vectors +e_1, -e_1, +e_2, -e_2, ...; then the
// 2^n sign vectors (+-1, .., +-1), each followed by its negative; then every
// other nonzero vector of {-1, 0, 1}^n, each followed by its negative.
// Writes d(1..n) and returns true while t <= 3^n - 1 (the count of nonzero
// vectors of {-1, 0, 1}^n); returns false past the last one.
bool screen_direction(int n, int t, IVec d);

}  // namespace brevanto
