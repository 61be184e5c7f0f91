#include <cstddef>
#include <cstdint>
#include <string>

#include "common/errors.hpp"
#include "common/fatal.hpp"
#include "common/platform.hpp"
#include "driver/run_data.hpp"
#include "driver/search_engine.hpp"
#include "lifting/random_source.hpp"
#include "preprocess/filter_vertices.hpp"
#include "preprocess/order_supports.hpp"
#include "volume/cell_volume.hpp"

namespace brevanto {

void run_phases(RunData& run) {
  const int n = run.n;
  const std::size_t total = run.input_total > 0 ? run.input_total : 0;

  // Vertex filter (draws its reference point from the unseeded source).
  run.points.allocate(static_cast<std::size_t>(n) * total);
  run.vertex_counts.allocate(n);
  filter_vertices(n, run.input_total, run.point_count, run.input_points.mat(n),
                  run.points.mat(n), run.input_counts.vec(),
                  run.vertex_counts.vec());

  // Lifting: seed from the clocks, one draw per label in label order.
  run.lifting.allocate(run.point_count > 0 ? run.point_count : 0);
  seed_from_clock();
  for (int j = 1; j <= run.point_count; ++j)
    run.lifting.vec()(j) = next_random();

  // Search order of the supports and their label ranges.
  run.first_labels.allocate(n);
  run.last_labels.allocate(n);
  order_supports(n, run.point_count, run.vertex_counts.vec(), run.points.mat(n),
                 run.first_labels.vec(), run.last_labels.vec(),
                 run.lifting.vec());

  // Cell store (zero pages) and edge matrix.
  create_cell_store(run.cells, n);
  run.edge_matrix_wide.allocate(static_cast<std::size_t>(n) * n);
  run.edge_matrix_wider.allocate(static_cast<std::size_t>(n) * n);

  // The enumeration, timed alone.
  run.cell_count = 0;
  run.cpu_first = platform_cpu_seconds();
  search_mixed_cells(n, run.point_count, run.last_labels.vec(),
                     run.first_labels.vec(), run.vertex_counts.vec(),
                     run.points.mat(n), run.lifting.vec(), run.cells,
                     run.cell_count);
  run.cpu_second = platform_cpu_seconds();

  // Mixed volume: the sum of every cell's exact |det| of its edge matrix, in
  // cell order (checked 64-bit arithmetic, 128-bit when that overflows).
  run.mixed_volume = 0.0;
  const CellVolumeWork work{run.edge_matrix_wide.mat(n),
                            run.edge_matrix_wider.mat(n)};
  const CIMat points = run.points.mat(n);
  const CIMat cells = cell_store_view(run.cells);
  for (int k = 1; k <= run.cell_count; ++k) {
    double volume = 0.0;
    if (!cell_volume(n, points, cells, k, work, volume)) {
      fatal_stop(kErrorVolumeRange, kMessageVolumeRange + std::to_string(k));
    }
    run.mixed_volume += volume;
  }
}

}  // namespace brevanto
