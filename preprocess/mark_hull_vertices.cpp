#include "preprocess/mark_hull_vertices.hpp"

namespace brevanto {

// Placeholder until the marking lands: flags every point.
void mark_hull_vertices(int, int m, CDMat, CDVec, IVec hull_flags) {
  for (int j = 1; j <= m; ++j) hull_flags(j) = -1;
}

}  // namespace brevanto
