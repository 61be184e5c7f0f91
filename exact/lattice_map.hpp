// A change of coordinates that makes large supports small: every support is
// translated onto one of its own points and then mapped by one common linear
// map T onto the integer lattice. Mixed cells do not change under such a map
// (each support's translation and the common map are bijections that keep
// the lifting), and a cell's volume in the user's coordinates is its volume
// in the new ones times |det T^-1|, so the driver takes volumes from the
// user's points.
#pragma once

#include <cstdint>
#include <vector>

#include "common/arrays.hpp"
#include "common/search_control.hpp"

namespace brevanto {

// The common map T, n x n row-major, held as numerator/denominator
// pairs of a rational matrix: T = V B^-1, where the columns of B are a basis
// of the lattice L spanned by the differences p - o_k of the points of every
// support k with its first point o_k, and V is the unimodular matrix that an
// LLL reduction (delta 3/4) of the rows of B^-1 D (D: all differences as
// columns) gives. For every point p of support k, T (p - o_k) is an integer
// vector; its largest magnitude is `reduced_magnitude`.
struct LatticeMap {
  int n = 0;
  bool full_rank = false;  // L has rank n (otherwise the map is the identity)
  std::int64_t input_magnitude = 0;        // max |p(a)| over all input points
  std::int64_t reduced_magnitude = 0;      // max |T (p - o_k)(a)| (full rank)
  std::vector<std::int64_t> numerators;    // n x n, row-major
  std::vector<std::int64_t> denominators;  // n x n, row-major, > 0
  // T once more, row r as integers over one denominator:
  // T(r, c) = scaled(r n + c) / row_scales(r); both empty when they do not
  // fit in 64 bits (the map is then applied in GMP rationals).
  std::vector<std::int64_t> row_scales;
  std::vector<std::int64_t> scaled;
};

// find_lattice_map: the map above for the supports given as n x total
// column-major points, support k holding counts(k) consecutive columns
// (k = 1..n). Entries of T that do not fit in 64 bits leave full_rank false,
// and so does an input below kReduceMagnitudeFloor (no map is formed).
// `control` (may be null) is polled every 1024 differences taken in and at
// every step of the reduction.
LatticeMap find_lattice_map(int n, CIVec counts, CIMat points,
                            SearchControl* control = nullptr);

// Whether the run takes the reduced coordinates: the input has a coordinate
// of magnitude kReduceMagnitudeFloor or more and the map at least halves the
// largest magnitude.
bool lattice_map_pays(const LatticeMap& map);

// map_support: out(:, j) = T (in(:, j) - in(:, 1)) for j = 1..count; false
// when a result does not fit in 32 bits (out is then unusable).
bool map_support(const LatticeMap& map, int count, CIMat in, IMat out);

}  // namespace brevanto
