#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "api/run_data.hpp"
#include "api/search_engine.hpp"
#include "common/constants.hpp"
#include "common/errors.hpp"
#include "common/fatal.hpp"
#include "common/platform.hpp"
#include "common/table.hpp"
#include "exact/lattice_map.hpp"
#include "homotopy/track_mixed_cells.hpp"
#include "lifting/random_source.hpp"
#include "parallel/for_blocks.hpp"
#include "preprocess/certify_vertices.hpp"
#include "preprocess/filter_vertices.hpp"
#include "preprocess/order_supports.hpp"
#include "volume/cell_volume.hpp"

namespace brevanto {
namespace {

// Maps every support block (counts(k) columns, one after another) of `in`
// into `out` by the lattice map; false when a support does not fit.
bool map_supports(const LatticeMap& map, int n, CIVec counts, CIMat in,
                  IMat out) {
  int first = 1;
  for (int k = 1; k <= n; ++k) {
    const std::ptrdiff_t shift = static_cast<std::ptrdiff_t>(first - 1) * n;
    if (counts(k) > 0 && !map_support(map, counts(k), CIMat{in.p + shift, n},
                                      IMat{out.p + shift, n}))
      return false;
    first += counts(k);
  }
  return true;
}

// The kept points come back in the user's coordinates: the filter keeps a
// support's points in input order, so each kept image is matched with the
// next input point of its support that has the same image.
void restore_user_coordinates(RunData& run) {
  const int n = run.n;
  const IMat points = run.points.mat(n);
  const CIMat images = run.reduced_input.mat(n);
  const CIMat input = run.input_points.mat(n);
  int label = 1;
  int first_input = 1;
  for (int k = 1; k <= n; ++k) {
    int j = first_input;
    for (int v = 0; v < run.vertex_counts.vec()(k); ++v, ++label) {
      const auto same = [&](int col) {
        for (int a = 1; a <= n; ++a)
          if (images(a, col) != points(a, label)) return false;
        return true;
      };
      while (j < first_input + run.input_counts.vec()(k) && !same(j)) ++j;
      if (j == first_input + run.input_counts.vec()(k))
        fatal_internal("a kept point has no input point of its image");
      for (int a = 1; a <= n; ++a) points(a, label) = input(a, j);
      ++j;
    }
    first_input += run.input_counts.vec()(k);
  }
}

// The user's points back into `points` after a search on reduced images.
void restore_points(RunData& run) {
  const std::size_t used = static_cast<std::size_t>(run.n) * run.point_count;
  for (std::size_t a = 0; a < used; ++a)
    run.points.data()[a] = run.user_points.data()[a];
}

// Runs with fewer cells take their volumes on one thread; blocks of cells
// that one thread takes at a time.
constexpr std::int32_t kThreadedVolumeCells = 1024;
constexpr std::int64_t kVolumeBlock = 512;

// A cell whose volume the threads left to the sum (2^127 or more).
constexpr Int128 kVolumeLeftToSum = -1;

// mixed_volume_of on run.threads threads: the cells' volumes first, each
// thread with edge matrices of its own, then the sum in cell order on this
// thread, which also takes the volumes of 2^127 or more whole.
MixedVolume threaded_mixed_volume(const RunData& run, CIMat cells,
                                  std::int32_t cell_count) {
  const int n = run.n;
  const int threads = run.threads;
  const CIMat points = run.points.mat(n);
  std::vector<Int128> volumes(static_cast<std::size_t>(cell_count) + 1);
  std::vector<std::vector<std::int64_t>> wide(
      static_cast<std::size_t>(threads));
  std::vector<std::vector<Int128>> wider(static_cast<std::size_t>(threads));
  for (int w = 0; w < threads; ++w) {
    wide[w].assign(static_cast<std::size_t>(n) * n, 0);
    wider[w].assign(static_cast<std::size_t>(n) * n, 0);
  }
  for_blocks(
      threads, cell_count, kVolumeBlock,
      [&](int w, std::int64_t first, std::int64_t last) {
        const CellVolumeWork work{Mat<std::int64_t>{wide[w].data(), n},
                                  Mat<Int128>{wider[w].data(), n}};
        for (std::int64_t k = first; k <= last; ++k) {
          Int128& volume = volumes[static_cast<std::size_t>(k)];
          if (!cell_volume(n, points, cells, static_cast<int>(k), work, volume))
            volume = kVolumeLeftToSum;
        }
      });
  const CellVolumeWork work{run.edge_matrix_wide.mat(n),
                            run.edge_matrix_wider.mat(n)};
  MixedVolume sum;
  MixedVolume wide_volume;
  for (std::int64_t k = 1; k <= cell_count; ++k) {
    const Int128 volume = volumes[static_cast<std::size_t>(k)];
    if (volume == kVolumeLeftToSum) {
      cell_volume(n, points, cells, static_cast<int>(k), work, wide_volume);
      sum.add(wide_volume);
    } else {
      sum.add(static_cast<unsigned __int128>(volume));
    }
  }
  return sum;
}

// The exact sum of every cell's |det| of its edge matrix, in cell order, on
// the user's points (cell_volume: 64-bit, 128-bit, then GMP integers; the
// sum of any size).
MixedVolume mixed_volume_of(RunData& run, const CellStore& store,
                            std::int32_t cell_count) {
  const int n = run.n;
  const CellVolumeWork work{run.edge_matrix_wide.mat(n),
                            run.edge_matrix_wider.mat(n)};
  const CIMat points = run.points.mat(n);
  const CIMat cells = cell_store_view(store);
  if (run.threads > 1 && cell_count >= kThreadedVolumeCells) {
    return threaded_mixed_volume(run, cells, cell_count);
  }
  MixedVolume sum;
  MixedVolume wide_volume;
  for (int k = 1; k <= cell_count; ++k) {
    Int128 volume = 0;
    if (cell_volume(n, points, cells, k, work, volume)) {
      sum.add(static_cast<unsigned __int128>(volume));
    } else {
      cell_volume(n, points, cells, k, work, wide_volume);
      sum.add(wide_volume);
    }
  }
  return sum;
}

// The largest coordinate magnitude of the first `columns` columns of m.
std::int64_t largest_magnitude(int n, std::int64_t columns, CIMat m) {
  std::int64_t largest = 0;
  const std::int64_t used = static_cast<std::int64_t>(n) * columns;
  for (std::int64_t a = 0; a < used; ++a) {
    const std::int64_t v = m.p[a];
    largest = std::max(largest, v < 0 ? -v : v);
  }
  return largest;
}

// One draw per label, in label order.
void draw_lifting(RunData& run) {
  for (int j = 1; j <= run.point_count; ++j)
    run.lifting.vec()(j) = next_random(run.random);
}

}  // namespace

void filter_run_supports(RunData& run, bool volume_only) {
  const int n = run.n;
  const std::size_t total = run.input_total > 0 ? run.input_total : 0;
  // Reduced coordinates, when they pay (a large input that the lattice map
  // shrinks); the filter then sees the images.
  run.reduced = false;
  run.lattice_map = find_lattice_map(n, run.input_counts.vec(),
                                     run.input_points.mat(n), run.control);
  if (run.settings.lattice_reduction && lattice_map_pays(run.lattice_map)) {
    run.reduced_input.allocate(static_cast<std::size_t>(n) * total);
    run.reduced =
        map_supports(run.lattice_map, n, run.input_counts.vec(),
                     run.input_points.mat(n), run.reduced_input.mat(n));
  }
  const CIMat seen =
      run.reduced ? run.reduced_input.mat(n) : run.input_points.mat(n);
  run.points.allocate(static_cast<std::size_t>(n) * total);
  run.vertex_counts.allocate(n);
  Table<std::int32_t> marking_dropped(total);
  Table<std::int32_t> marking_bases(static_cast<std::size_t>(n + 1) * total);
  filter_vertices(n, run.input_total, run.point_count, seen, run.points.mat(n),
                  run.input_counts.vec(), run.vertex_counts.vec(), run.random,
                  volume_only ? InteriorScreen::kVolume : InteriorScreen::kOn,
                  marking_dropped.vec(), marking_bases.mat(n + 1), run.control);
  certify_vertices(n, seen, run.input_counts.vec(), marking_dropped.vec(),
                   marking_bases.mat(n + 1), run.points.mat(n),
                   run.vertex_counts.vec(), run.point_count, nullptr,
                   run.control);
  if (run.reduced) restore_user_coordinates(run);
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

namespace {

// The images of the ordered supports into `points`, the user's points kept
// in user_points; run.reduced stays true only when every image fits.
void map_search_points(RunData& run) {
  if (!run.reduced) return;
  const int n = run.n;
  const std::size_t used = static_cast<std::size_t>(n) * run.point_count;
  run.user_points.allocate(used);
  for (std::size_t a = 0; a < used; ++a)
    run.user_points.data()[a] = run.points.data()[a];
  run.reduced = map_supports(run.lattice_map, n, run.vertex_counts.vec(),
                             run.user_points.mat(n), run.points.mat(n));
  if (!run.reduced) restore_points(run);
}

}  // namespace

void enumerate_run_cells(RunData& run) {
  const int n = run.n;
  map_search_points(run);
  run.cell_count = 0;
  search_mixed_cells(
      n, run.point_count, run.last_labels.vec(), run.first_labels.vec(),
      run.vertex_counts.vec(), run.points.mat(n), run.lifting.vec(), run.cells,
      run.cell_count, run.settings.engine, run.threads, run.control);
  hand_on_cells(run.cells, run.cell_count);
  if (run.reduced) restore_points(run);
}

void enumerate_run_cells_weighted(RunData& run,
                                  const std::vector<mpz_class>& weights) {
  const int n = run.n;
  run.cell_count = 0;
  if (n < 1 || run.point_count < 1) {
    hand_on_cells(run.cells, run.cell_count);
    return;
  }
  map_search_points(run);
  HomotopyInput input;
  make_wide_weighted_homotopy_input(n, run.point_count, run.last_labels.vec(),
                                    run.first_labels.vec(), run.points.mat(n),
                                    weights, StageOrder::kSearch, input);
  track_cells(input.problem, run.cells, run.cell_count, nullptr, nullptr,
              nullptr, run.threads, HomotopyTier::kInt64, run.control);
  hand_on_cells(run.cells, run.cell_count);
  if (run.reduced) restore_points(run);
}

void enter_search_coordinates(RunData& run) { map_search_points(run); }

void leave_search_coordinates(RunData& run) {
  if (run.reduced) restore_points(run);
}

void run_cell_volume(const RunData& run, int k, MixedVolume& volume) {
  const int n = run.n;
  const CellVolumeWork work{run.edge_matrix_wide.mat(n),
                            run.edge_matrix_wider.mat(n)};
  cell_volume(n, run.points.mat(n), cell_store_view(run.cells), k, work,
              volume);
}

void sum_run_volumes(RunData& run) {
  if (run.cells.sink != nullptr) return;  // summed as the cells went on
  run.mixed_volume = mixed_volume_of(run, run.cells, run.cell_count);
}

void run_phases(RunData& run, CellSink* sink) {
  filter_run_supports(run);
  lift_from_clock(run);
  order_run_supports(run);
  create_run_cell_store(run);
  run.cells.sink = sink;
  // The enumeration, timed alone.
  run.cpu_first = platform_cpu_seconds();
  enumerate_run_cells(run);
  run.cpu_second = platform_cpu_seconds();
  sum_run_volumes(run);
  confirm_reference_volume(run);
}

void exact_confirming_search(const RunData& run, CellStore& cells,
                             std::int32_t& count) {
  const int n = run.n;
  if (!track_mixed_cells(n, run.point_count, run.last_labels.vec(),
                         run.first_labels.vec(), run.vertex_counts.vec(),
                         run.points.mat(n), run.lifting.vec(), cells, count,
                         nullptr, StageOrder::kSearch, run.threads)) {
    fatal_internal("the confirming search cannot take the run's lifting");
  }
}

void confirm_reference_volume(RunData& run) {
  // The reference search on coordinates that its fixed tolerances are not
  // known to decide: the exact homotopy search on the same lifting values
  // must give the same volume (it lists the cells of the same lifting
  // exactly).
  const int n = run.n;
  if (run.settings.engine != SearchEngine::kReference) return;
  map_search_points(run);
  const bool confirm =
      largest_magnitude(n, run.point_count, run.points.mat(n)) >=
      kReduceMagnitudeFloor;
  if (!confirm) {
    if (run.reduced) restore_points(run);
    return;
  }
  CellStore cells;
  create_cell_store(cells, n);
  std::int32_t count = 0;
  const ConfirmingSearch search = run.settings.confirming_search != nullptr
                                      ? run.settings.confirming_search
                                      : exact_confirming_search;
  search(run, cells, count);
  if (run.reduced) restore_points(run);
  const MixedVolume exact_volume = mixed_volume_of(run, cells, count);
  if (exact_volume != run.mixed_volume) {
    fatal_stop(kErrorUndecided, std::string(kMessageUndecidedExact) +
                                    decimal_digits(run.mixed_volume) +
                                    ", the exact search " +
                                    decimal_digits(exact_volume));
  }
}

}  // namespace brevanto
