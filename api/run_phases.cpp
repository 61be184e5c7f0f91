#include <cstddef>
#include <cstdint>
#include <string>

#include "api/run_data.hpp"
#include "api/search_engine.hpp"
#include "common/errors.hpp"
#include "common/fatal.hpp"
#include "common/platform.hpp"
#include "lifting/random_source.hpp"
#include "preprocess/filter_vertices.hpp"
#include "preprocess/order_supports.hpp"
#include "volume/cell_volume.hpp"

namespace brevanto {
namespace {

// One draw per label, in label order.
void draw_lifting(RunData& run) {
  for (int j = 1; j <= run.point_count; ++j)
    run.lifting.vec()(j) = next_random(run.random);
}

}  // namespace

void filter_run_supports(RunData& run) {
  const int n = run.n;
  const std::size_t total = run.input_total > 0 ? run.input_total : 0;
  run.points.allocate(static_cast<std::size_t>(n) * total);
  run.vertex_counts.allocate(n);
  filter_vertices(n, run.input_total, run.point_count, run.input_points.mat(n),
                  run.points.mat(n), run.input_counts.vec(),
                  run.vertex_counts.vec(), run.random);
}

void lift_from_clock(RunData& run) {
  run.lifting.allocate(run.point_count > 0 ? run.point_count : 0);
  seed_from_clock(run.random);
  draw_lifting(run);
}

void lift_from_seed(RunData& run, std::int32_t t) {
  run.lifting.allocate(run.point_count > 0 ? run.point_count : 0);
  seed_from_value(run.random, t);
  draw_lifting(run);
}

void order_run_supports(RunData& run) {
  const int n = run.n;
  run.first_labels.allocate(n);
  run.last_labels.allocate(n);
  order_supports(n, run.point_count, run.vertex_counts.vec(), run.points.mat(n),
                 run.first_labels.vec(), run.last_labels.vec(),
                 run.lifting.vec());
}

void create_run_cell_store(RunData& run) {
  const int n = run.n;
  create_cell_store(run.cells, n);
  run.edge_matrix_wide.allocate(static_cast<std::size_t>(n) * n);
  run.edge_matrix_wider.allocate(static_cast<std::size_t>(n) * n);
}

void enumerate_run_cells(RunData& run) {
  const int n = run.n;
  run.cell_count = 0;
  search_mixed_cells(n, run.point_count, run.last_labels.vec(),
                     run.first_labels.vec(), run.vertex_counts.vec(),
                     run.points.mat(n), run.lifting.vec(), run.cells,
                     run.cell_count);
}

void run_cell_volume(const RunData& run, int k, Int128& volume) {
  const int n = run.n;
  const CellVolumeWork work{run.edge_matrix_wide.mat(n),
                            run.edge_matrix_wider.mat(n)};
  if (!cell_volume(n, run.points.mat(n), cell_store_view(run.cells), k, work,
                   volume)) {
    fatal_stop(kErrorVolumeRange, kMessageVolumeRange + std::to_string(k));
  }
}

void sum_run_volumes(RunData& run) {
  run.mixed_volume = 0.0;
  for (int k = 1; k <= run.cell_count; ++k) {
    Int128 volume = 0;
    run_cell_volume(run, k, volume);
    run.mixed_volume += static_cast<double>(volume);
  }
}

void run_phases(RunData& run) {
  filter_run_supports(run);
  lift_from_clock(run);
  order_run_supports(run);
  create_run_cell_store(run);
  // The enumeration, timed alone.
  run.cpu_first = platform_cpu_seconds();
  enumerate_run_cells(run);
  run.cpu_second = platform_cpu_seconds();
  sum_run_volumes(run);
}

}  // namespace brevanto
