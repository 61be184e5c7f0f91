// Upper-hull vertex marking of one lifted support.
#pragma once

#include "common/arrays.hpp"

namespace brevanto {

// mark_hull_vertices: constraint matrix A is N x m (ld N), column j =
// (p_j, -1.0); heights c(1..m). Writes hull_flags(j) = -1 for every point
// whose lifted point (p_j, c_j) lies on the upper hull, 0 for every other.
void mark_hull_vertices(int N, int m, CDMat A, CDVec heights, IVec hull_flags);

}  // namespace brevanto
