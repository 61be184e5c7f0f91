// Every array of one run and the phases that fill them, shared by the
// program and the library calls. Shapes are 1-based and column-major (see
// common/arrays.hpp).
#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <vector>

#include "api/search_engine.hpp"
#include "common/cell_store.hpp"
#include "common/mixed_volume.hpp"
#include "common/search_control.hpp"
#include "common/table.hpp"
#include "exact/lattice_map.hpp"
#include "lifting/random_source.hpp"
#include "volume/cell_volume.hpp"

namespace brevanto {

struct RunData;

// The search that confirms a reference search's volume
// (confirm_reference_volume): lists the mixed cells of the run's lifting on
// its search coordinates into `cells`, `count`.
using ConfirmingSearch = void (*)(const RunData& run, CellStore& cells,
                                  std::int32_t& count);

// How one run searches, passed with the run (no setting is process-wide).
// The defaults are the program's own choices; tests and the pinned program
// set others.
struct RunSettings {
  SearchEngine engine = SearchEngine::kAutomatic;
  // false: the run never takes reduced coordinates (the floating kernels see
  // the user's points, however large).
  bool lattice_reduction = true;
  // null: exact_confirming_search. A test build puts a faulty one in its
  // place to see the stop of an unconfirmed volume.
  ConfirmingSearch confirming_search = nullptr;
};

struct RunData {
  RunSettings settings;
  int threads = 1;                    // worker threads (BREVANTO_THREADS)
  SearchControl* control = nullptr;   // api/run_control.hpp, or null
  std::int32_t n = 0;                 // dimension = number of supports
  Table<std::int32_t> input_counts;   // n: points of support i in input
  std::int32_t input_total = 0;       // sum of the input counts (32-bit)
  Table<std::int32_t> input_points;   // n x input_total, input order
  Table<std::int32_t> points;         // n x input_total; 1..point_count used
  Table<std::int32_t> vertex_counts;  // n: kept points per support
  // Reduced coordinates (exact/lattice_map.hpp), when the run takes them:
  // the input's images (seen by the vertex filter), and the user's points of
  // the search order while `points` holds their images during the search.
  LatticeMap lattice_map;
  bool reduced = false;
  Table<std::int32_t> reduced_input;     // n x input_total
  Table<std::int32_t> user_points;       // n x point_count
  std::int32_t point_count = 0;          // sum of the vertex counts
  Table<double> lifting;                 // point_count lifting values
  Table<std::int32_t> first_labels;      // n: first label of support k
  Table<std::int32_t> last_labels;       // n: last label of support k
  CellStore cells;                       // n x 2 per cell
  Table<std::int64_t> edge_matrix_wide;  // n x n, rebuilt per cell
  Table<Int128> edge_matrix_wider;       // n x n, when 64 bits overflow
  std::int32_t cell_count = 0;
  MixedVolume mixed_volume = 0;              // exact sum of the cell volumes
  double cpu_first = 0.0;                    // CPU clock before the enumeration
  double cpu_second = 0.0;                   // CPU clock after the enumeration
  RandomState random = kInitialRandomState;  // the run's random source
};

// The phases in run order; each expects what the ones before it set, the
// first n, input_counts, input_total and input_points (n >= 1, counts >= 0).

// Vertex filter: allocates points and vertex_counts, keeps the hull vertices
// and sets point_count; polls `control` when it is set.
// Draws its reference point from `random`. A large input that the lattice map
// shrinks is filtered on its images (unless settings.lattice_reduction is
// false) (the kept points come back in the user's
// coordinates). Every point that the filter's floating marking dropped is
// checked exactly (certify_vertices) and a missed vertex is kept (its other
// drops are exact decisions).
//
// With `volume_only` (the caller wants the mixed volume and nothing that
// depends on the cells), a large support whose hull the screen does not
// finish within a linear budget keeps the points the screen could not
// drop (InteriorScreen::kVolume): a superset of its vertices with the same
// convex hull, so the same mixed volume, found without the vertex set.
void filter_run_supports(RunData& run, bool volume_only = false);

// Lifting: allocates `lifting` and seeds `random` from the clocks (or from
// t), then draws one value per label in label order.
void lift_from_clock(RunData& run);
void lift_from_seed(RunData& run, std::int32_t t);

// Search order of the supports (points, vertex counts and lifting permuted
// together) and the label ranges first_labels, last_labels.
void order_run_supports(RunData& run);

// The cell store (zero pages) and the edge matrices of the volume sum.
void create_run_cell_store(RunData& run);

// The enumeration: sets cell_count and fills the cell store by the search
// of settings.engine (the homotopy search on `threads` threads), polling
// `control` when it is set. A store with a sink has handed every
// cell on when it returns. When the run takes reduced coordinates, the search
// sees the images of the ordered supports and `points` holds the user's points
// again afterwards.
void enumerate_run_cells(RunData& run);

// enumerate_run_cells by the homotopy search on the integer liftings
// `weights` (point_count values in label order, of any size) in place of
// `lifting`: the cells of the subdivision they induce, refined by the
// search's symbolic perturbation where they tie.
void enumerate_run_cells_weighted(RunData& run,
                                  const std::vector<mpz_class>& weights);

// The two halves of the coordinate change around a search that runs
// elsewhere (brevanto-mpi): the search coordinates into `points` (the
// images, when the run takes reduced coordinates), and the user's points
// back.
void enter_search_coordinates(RunData& run);
void leave_search_coordinates(RunData& run);

// Sets mixed_volume to the exact sum of every cell's |det| of its edge
// matrix, in cell order (checked 64-bit arithmetic, 128-bit when that
// overflows, GMP integers past that; the sum of any size). Runs with many cells
// take the volumes on `threads` threads (the same sum).
// Nothing when the cell store has a sink: the sink (api/stream_cells.hpp)
// summed them as they went.
void sum_run_volumes(RunData& run);

// After the volume sum of a reference search on search coordinates of
// magnitude kReduceMagnitudeFloor or more: the confirming search
// (settings.confirming_search) lists the cells of the same lifting again; a
// different volume is the fatal kErrorUndecided stop.
void confirm_reference_volume(RunData& run);

// The confirming search of the product: the exact homotopy search on the
// run's lifting values (draws of the random source, which it always takes).
void exact_confirming_search(const RunData& run, CellStore& cells,
                             std::int32_t& count);

// The exact volume of cell k (1-based) into `volume`, of any size.
void run_cell_volume(const RunData& run, int k, MixedVolume& volume);

// The program's sequence after input: vertex filter, clock seeding and
// lifting, support ordering, cell store, the enumeration between two CPU
// clock readings, the volume sum, and its confirmation
// (confirm_reference_volume).
// `sink` (may be null) becomes the cell store's sink as soon as the store
// is made: the cells go there as they are found.
void run_phases(RunData& run, CellSink* sink = nullptr);

// The running time of the report: second CPU reading minus the first.
inline double running_time(const RunData& run) {
  return run.cpu_second - run.cpu_first;
}

}  // namespace brevanto
