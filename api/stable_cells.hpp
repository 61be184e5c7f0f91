// Roots in C^n: the augmented supports on the homotopy engine and the exact
// classification of their fine mixed cells.
//
// Every support keeps the vertices of its convex hull (in input order) and
// gets the origin as one more point when it lacks it. Heights: 1 at an
// added origin, 0 elsewhere. The engine lifts the points by a large
// multiple of the heights plus a small secondary lifting, and its symbolic
// perturbation breaks what ties remain, so its cells are those of a fine
// mixed subdivision that refines the coarse one of the heights alone
// (engine_weights in stable_cells.cpp gives the bound). Cell k with pairs
// (a_i, b_i), edge matrix E (row i = a_i - b_i) and height differences dw_i =
// w(b_i)
// - w(a_i) lies in the coarse cell of normal g = adj(E) dw / det E; it is
// stable when every coordinate of adj(E) dw is 0 or has the sign of det E.
#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <vector>

#include "api/run_data.hpp"
#include "brevanto/brevanto.hpp"
#include "common/cell_store.hpp"
#include "common/search_control.hpp"
#include "common/table.hpp"

namespace brevanto {

struct AugmentedRun {
  int n = 0;
  int point_count = 0;
  Table<std::int32_t> points;         // n x point_count
  Table<std::int32_t> first_labels;   // n
  Table<std::int32_t> last_labels;    // n
  std::vector<std::int64_t> heights;  // per label: 1 added origin, else 0
  // Per label: the engine's lifting; when wide_weights is not empty the
  // heights alone (the coarse lifting the cells refine) and the engine
  // lifts by wide_weights, past 64 bits.
  std::vector<std::int64_t> weights;
  std::vector<mpz_class> wide_weights;
  bool lifted = false;     // an origin was added
  std::int64_t range = 0;  // the secondary lifting's: 0 .. range
  // The search's coordinates when they are not the points: the images of a
  // lattice map of the augmented supports (exact/lattice_map.hpp).
  bool reduced = false;
  Table<std::int32_t> images;  // n x point_count, when reduced
  // Per label: the caller's index into its support, or -1 for the added
  // origin.
  std::vector<std::int64_t> caller_index;
  std::vector<int> caller_support;  // per label: the caller's support
  // Per label: its label after the vertex filter, before the search order
  // (the same point of the filtered run when no origin was added).
  std::vector<int> filter_label;
  CellStore cells;
  std::int32_t cell_count = 0;
};

// Checks the supports (load_supports' rejections, then a negative
// exponent: kErrorInputRejected naming the first such point), filters
// them into `run` and builds the augmented supports in `augmented`: every
// support's kept points in input order, the origin it lacks last, the
// supports in the mixed volume's search order, and the engine's weights, a
// secondary lifting drawn from `seed` on top of the heights (without an
// added origin the lifting of mixed_cells(supports, seed), drawn into
// run.lifting: then the search lists that call's cells).
void build_augmented_run(const Supports& supports, std::uint32_t seed,
                         RunData& run, AugmentedRun& augmented);

// The points the search runs on: the images when reduced, else the points.
inline CIMat search_points(const AugmentedRun& a) {
  return a.reduced ? a.images.mat(a.n) : a.points.mat(a.n);
}

// The fine mixed cells of the augmented supports on `threads` threads;
// `control` (may be null) is polled as track_cells polls it.
void enumerate_augmented_cells(AugmentedRun& augmented, int threads,
                               SearchControl* control = nullptr);

// The exact normal of cell k: d = det of the engine's edge matrix (row
// permuted; |d| is the cell's volume) and y = d g (n entries). False when
// the cell's height differences are all 0 (then g = 0 and y, d are left
// unset).
bool scaled_cell_normal(const AugmentedRun& augmented, int k, mpz_class& d,
                        std::vector<mpz_class>& y);

// The stable mixed volume and the mixed volume of the augmented supports
// on `threads` threads (1 .. kMaxThreads), from one enumeration; the
// errors of stable_mixed_volume.
void affine_root_counts(const Supports& supports, int threads, Volume& affine,
                        Volume& shifted);

// The thread count of a call: 0 for one per processor, 1 .. kMaxThreads;
// else kErrorInputRejected.
int resolve_threads(int threads);

}  // namespace brevanto
