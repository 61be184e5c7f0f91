#include "preprocess/filter_vertices.hpp"

namespace brevanto {

// Placeholder until the hull filter lands: keeps every point.
void filter_vertices(int n, int input_total, std::int32_t& point_count,
                     CIMat input_points, IMat point_matrix,
                     CIVec input_counts, IVec vertex_counts) {
  for (int j = 1; j <= input_total; ++j) {
    for (int i = 1; i <= n; ++i) point_matrix(i, j) = input_points(i, j);
  }
  point_count = 0;
  for (int k = 1; k <= n; ++k) {
    vertex_counts(k) = input_counts(k);
    point_count += input_counts(k);
  }
}

}  // namespace brevanto
