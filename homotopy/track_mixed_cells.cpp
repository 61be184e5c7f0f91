/*
 * Turns the caller's supports and liftings into an integer problem, then searches it for mixed
 * cells in 64-bit, 128-bit and finally GMP arithmetic. Input building fills the arrays of a
 * HomotopyInput and points the views of its problem at them, so the input must outlive the search.
 * An overflow surfaces as ArithmeticOverflow: track_cells answers it by starting over one tier
 * wider, while the piece functions return false and leave that restart to their caller. For
 * pieces, opening comes first, then running shares, then reading the counts.
 */
#include "homotopy/track_mixed_cells.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "common/fatal.hpp"
#include "homotopy/parallel_traversal.hpp"
#include "homotopy/process_share.hpp"
#include "lifting/random_source.hpp"
#include "parallel/piece_cells.hpp"

namespace brevanto {

namespace {

// Fixed-seed generator of the slot liftings (splitmix64), private to the
// engine so that the process-wide random source keeps its sequence.
struct SlotLiftingSource {
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  std::int64_t next() {  // 1 .. 2^31 - 1
    std::uint64_t z = (state += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    z ^= z >> 31;
    // The remainder lies in 0..2^31 - 2, so adding 1 keeps every draw positive: z = 2147483647
    // leaves 0 and yields 1.
    return static_cast<std::int64_t>(z % 2147483647u) + 1;
  }
};

}  // namespace

namespace {

// False when the problem has no mixed cell for want of an edge: n < 1, or a
// support without two distinct points (its corner simplex would have
// dilation 0).
bool may_have_cells(const HomotopyProblem& problem) {
  const int n = problem.n;
  if (n < 1) return false;
  for (int k = 1; k <= n; ++k) {
    const int first = problem.first_labels(k);
    bool distinct = false;
    // Comparing with the first point alone is enough: if no later point differs from it, all are
    // equal. A support with one label skips the loop and counts as having no edge.
    for (int t = first + 1; t <= problem.last_labels(k) && !distinct; ++t) {
      for (int r = 1; r <= n && !distinct; ++r) {
        distinct = problem.points(r, t) != problem.points(r, first);
      }
    }
    if (!distinct) return false;
  }
  return true;
}

}  // namespace

void track_cells(const HomotopyProblem& problem, CellStore& cells,
                 std::int32_t& cell_count, HomotopyStats* stats,
                 HomotopyObserver observer, void* observer_context, int threads,
                 HomotopyTier first, SearchControl* control) {
  cell_count = 0;
  HomotopyStats local;
  // Counts always have somewhere to go, so the traversals need no null test when the caller wants
  // none.
  HomotopyStats& st = stats != nullptr ? *stats : local;
  st = HomotopyStats{};
  if (!may_have_cells(problem)) return;
  const bool parallel = threads > 1 && observer == nullptr;
  // With wide weights the 64-bit view is null, so neither machine-integer tier would have liftings
  // to read.
  if (problem.wide_weights.p != nullptr) first = HomotopyTier::kGmp;
  if (first == HomotopyTier::kInt64) {
    try {
      if (parallel) {
        run_in_pieces<std::int64_t>(problem, threads, cells, cell_count, st,
                                    control);
        return;
      }
      Traversal<std::int64_t> narrow_run(problem, cells, cell_count, st,
                                         observer, observer_context, control);
      narrow_run.run();
      return;
    } catch (const ArithmeticOverflow&) {
    }
  }
  if (first != HomotopyTier::kGmp) {
    // A 64-bit run that overflowed may have left cells and counts behind; both restart here, or
    // its cells would be listed twice.
    cell_count = 0;
    st = stats_of_tier<Wide>();
    try {
      if (parallel) {
        run_in_pieces<Wide>(problem, threads, cells, cell_count, st, control);
        return;
      }
      Traversal<Wide> wide_run(problem, cells, cell_count, st, observer,
                               observer_context, control);
      wide_run.run();
      return;
    } catch (const ArithmeticOverflow&) {
    }
  }
  // Reached from a GMP start or after a 128-bit overflow; the callee resets the cell count and the
  // statistics itself.
  track_cells_gmp(problem, cells, cell_count, st, observer, observer_context,
                  threads, control);
}

std::int64_t lifting_integer(double value) {
  // Written as a negated conjunction so that NaN, which fails every comparison, is rejected too.
  if (!(value > 0.0 && value < 1.0)) return 0;
  const double z = std::nearbyint(value / kRandomScale);
  if (!(z >= 1.0 && z <= 2147483562.0)) return 0;
  // The division may round, so the nearest integer is only a candidate; multiplying back and
  // comparing exactly proves it.
  if (z * kRandomScale != value) return 0;
  return static_cast<std::int64_t>(z);
}

bool make_homotopy_input(int n, int point_count, CIVec last_labels,
                         CIVec first_labels, CIMat points, CDVec lifting,
                         StageOrder stage_rule, HomotopyInput& input) {
  std::vector<std::int64_t> weights(static_cast<std::size_t>(point_count), 0);
  for (int j = 1; j <= point_count; ++j) {
    weights[j - 1] = lifting_integer(lifting(j));
    // Zero is free to mean failure because valid draws start at 1.
    if (weights[j - 1] == 0) return false;
  }
  make_weighted_homotopy_input(n, point_count, last_labels, first_labels,
                               points, std::move(weights), stage_rule, input);
  return true;
}

void make_weighted_homotopy_input(int n, int point_count, CIVec last_labels,
                                  CIVec first_labels, CIMat points,
                                  std::vector<std::int64_t> weights,
                                  StageOrder stage_rule, HomotopyInput& input) {
  input.weights = std::move(weights);
  std::vector<std::int64_t>& lambda = input.lambda;
  lambda.assign(static_cast<std::size_t>(n + 1) * n, 0);
  SlotLiftingSource source;
  for (int j = 1; j <= n; ++j) {
    for (int q = 1; q <= n; ++q) {
      // Column j starts at (j - 1)(n + 1), and the skipped entries q = 0 and q = j keep their
      // zero. For n = 2 the draws land at indices 2 and 4 of 6. The generator starts afresh on
      // each call, so equal n gives equal liftings.
      if (q != j) lambda[(j - 1) * (n + 1) + q] = source.next();
    }
  }
  std::vector<std::int32_t>& order = input.order;
  order.assign(static_cast<std::size_t>(n), 0);
  for (int k = 1; k <= n; ++k) order[k - 1] = k;
  if (stage_rule == StageOrder::kReversed) {
    for (int k = 1; k <= n; ++k) order[k - 1] = n + 1 - k;
  } else if (stage_rule == StageOrder::kLargestFirst ||
             stage_rule == StageOrder::kSmallestFirst) {
    const bool largest = stage_rule == StageOrder::kLargestFirst;
    // Last minus first label is the point count less one, which orders supports just as well.
    // Supports of 3, 5 and 3 points under kLargestFirst give the order 2, 1, 3.
    std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
      const int cx = last_labels(x) - first_labels(x);
      const int cy = last_labels(y) - first_labels(y);
      return largest ? cx > cy : cx < cy;
    });
  }
  HomotopyProblem& problem = input.problem;
  problem.n = n;
  problem.point_count = point_count;
  problem.first_labels = first_labels;
  problem.last_labels = last_labels;
  problem.points = points;
  // The views hold raw pointers, so they are set once the vectors have their final size; resizing
  // one afterwards would leave its view dangling.
  problem.weights = Vec<const std::int64_t>{input.weights.data()};
  // A null wide view is what tells track_cells to use the 64-bit weights, so it is cleared in case
  // the input is reused.
  problem.wide_weights = Vec<const mpz_class>{};
  problem.slot_liftings = Mat<const std::int64_t>{lambda.data(), n + 1};
  problem.stage_order = CIVec{order.data()};
}

void make_wide_weighted_homotopy_input(int n, int point_count,
                                       CIVec last_labels, CIVec first_labels,
                                       CIMat points,
                                       std::vector<mpz_class> weights,
                                       StageOrder stage_rule,
                                       HomotopyInput& input) {
  bool narrow = true;
  for (const mpz_class& w : weights) narrow = narrow && w.fits_slong_p();
  std::vector<std::int64_t> small;
  if (narrow) {
    small.reserve(weights.size());
    for (const mpz_class& w : weights) small.push_back(w.get_si());
  }
  // If some weight does not fit, `small` is empty here and the weights view set by this call is
  // replaced below before anything reads it.
  make_weighted_homotopy_input(n, point_count, last_labels, first_labels,
                               points, std::move(small), stage_rule, input);
  if (!narrow) {
    input.wide_weights = std::move(weights);
    input.problem.weights = Vec<const std::int64_t>{};
    input.problem.wide_weights =
        Vec<const mpz_class>{input.wide_weights.data()};
  }
}

bool track_mixed_cells(int n, int point_count, CIVec last_labels,
                       CIVec first_labels, CIVec vertex_counts, CIMat points,
                       CDVec lifting, CellStore& cells,
                       std::int32_t& cell_count, HomotopyStats* stats,
                       StageOrder stage_rule, int threads,
                       SearchControl* control) {
  cell_count = 0;
  (void)vertex_counts;
  // An empty problem counts as handled, with zero cells; false is kept for liftings that are not
  // recoverable.
  if (n < 1 || point_count < 1) return true;
  HomotopyInput input;
  if (!make_homotopy_input(n, point_count, last_labels, first_labels, points,
                           lifting, stage_rule, input)) {
    return false;
  }
  track_cells(input.problem, cells, cell_count, stats, nullptr, nullptr,
              threads, HomotopyTier::kInt64, control);
  return true;
}

// Defined here because destroying the unique_ptr needs the full PiecesBase, which the header only
// declares.
HomotopyPieces::HomotopyPieces() = default;
HomotopyPieces::~HomotopyPieces() = default;

bool open_homotopy_pieces(const HomotopyProblem& problem, HomotopyTier tier,
                          std::int64_t wanted, HomotopyPieces& pieces) {
  pieces.impl.reset();
  if (!may_have_cells(problem)) {
    // An object is still needed, since running a share and reading the counts dereference impl
    // without a test.
    pieces.impl.reset(new PiecesOf<std::int64_t>);  // no piece
    return true;
  }
  const std::size_t w = wanted > 1 ? static_cast<std::size_t>(wanted) : 1;
  if (problem.wide_weights.p != nullptr && tier != HomotopyTier::kGmp) {
    return false;
  }
  try {
    switch (tier) {
      case HomotopyTier::kInt64:
        pieces.impl = make_pieces<std::int64_t>(problem, w);
        break;
      case HomotopyTier::kInt128:
        pieces.impl = make_pieces<Wide>(problem, w);
        break;
      case HomotopyTier::kGmp:
        pieces.impl = make_gmp_pieces(problem, w);
        break;
    }
  } catch (const ArithmeticOverflow&) {
    pieces.impl.reset();
    return false;
  }
  return true;
}

std::int64_t homotopy_piece_count(const HomotopyPieces& pieces) {
  // Null before the first opening and after one that failed.
  return pieces.impl ? pieces.impl->count() : 0;
}

bool run_homotopy_share(HomotopyPieces& pieces, const ShareRun& share) {
  try {
    // Pieces must have been opened. Outputs are committed as the run proceeds, so some may already
    // have reached the caller when an overflow returns false; the share's counts are then not
    // added.
    pieces.impl->run_share(share);
  } catch (const ArithmeticOverflow&) {
    return false;
  }
  return true;
}

const HomotopyStats& homotopy_piece_stats(const HomotopyPieces& pieces) {
  // The reference points into impl, so reopening or destroying the pieces invalidates it.
  return pieces.impl->stats;
}

}  // namespace brevanto
