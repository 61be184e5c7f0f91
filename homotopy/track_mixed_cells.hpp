// The default search engine: mixed cells by tropical homotopy
// (regeneration).
//
// The supports are regenerated one after another. Stage 0 is n copies of
// the standard simplex Delta = {0, e_1, .., e_n} ("slots", each with its own
// lifting lambda), whose subdivision has exactly one mixed cell. Stage k
// replaces slot k by support k: its points keep their lifting, and the n + 1
// corners of the dilated simplex v_k + d_k Delta that holds the support get
// d_k lambda_k + t while t runs from -inf to +inf. Every cell of the previous
// stage starts as a cell of the corners, and is followed while t grows: at
// every event one point becomes tight and the cell pivots (continues, splits
// in two, or meets another cell in a merge, where only the parent with the
// smaller staying label goes on). A piece that ends with support k's edge
// inside support k is a cell of stage k; one that ends on a corner diverges
// and is dropped. The pieces form a tree traversed depth first: the stack
// holds only pending pieces, and no cell is met twice.
//
// Every decision is exact: integer adjugates, 64-bit arithmetic with every
// operation checked, the whole traversal again in 128-bit arithmetic when
// 64 bits overflow, and again in GMP integers when 128 bits overflow too
// (the same decisions in each, so the same cells). Ties of
// event times are broken by the symbolic perturbation
// w(p) + h(p) eps^pi(p) (pi = the point's priority, h = 1, or d_k for a
// corner of stage k), so the cells are those of the regular fine mixed
// subdivision of the perturbed lifting.
#pragma once

#include <gmpxx.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "common/arrays.hpp"
#include "common/cell_store.hpp"
#include "common/search_control.hpp"
#include "parallel/piece_cells.hpp"

namespace brevanto {

// The arithmetic of a traversal: checked 64-bit or 128-bit integers, or
// GMP integers (arbitrary precision).
enum class HomotopyTier { kInt64, kInt128, kGmp };

// Counts of one traversal (for tests and benchmarks).
struct HomotopyStats {
  std::int64_t nodes = 0;              // pieces analysed (one scan each)
  std::int64_t splits = 0;             // events where one piece became two
  std::int64_t merges_followed = 0;    // merges this parent continued
  std::int64_t merges_cut = 0;         // merges left to the other parent
  std::int64_t diverged = 0;           // pieces dropped on a corner
  std::int64_t stage_cells = 0;        // cells of stages 1..n-1 transported
  std::int64_t perturbation_ties = 0;  // event times equal up to eps
  bool wide = false;  // the traversal ran past 64-bit arithmetic
  HomotopyTier tier = HomotopyTier::kInt64;  // the tier that ran it
};

// What an observer sees of one node, before its scan. `pairs` has 2n
// entries, (a_i, b_i) of support i (search order) at 2(i-1) and 2(i-1)+1,
// in the engine's orientation (row a_i - b_i). An entry > 0 is a point
// label; an entry <= 0 is -q for corner q of the support's simplex (q = 0
// the vertex v, q = 1..n the vertex on axis q; a slot's e_q likewise).
struct HomotopyNode {
  int stage = 0;              // 1..n: the stage of the support regenerated
  const std::int32_t* pairs;  // 2n entries
  std::int64_t determinant;   // D, saturated to the 64-bit range
};
using HomotopyObserver = void (*)(void* context, const HomotopyNode& node);

// Integer problem of the engine. Supports in search order: support k owns
// labels first_labels(k)..last_labels(k) of `points` (n x T, column-major).
struct HomotopyProblem {
  int n = 0;
  int point_count = 0;
  CIVec first_labels;               // n
  CIVec last_labels;                // n
  CIMat points;                     // n x point_count
  Vec<const std::int64_t> weights;  // point_count integer liftings
  // Integer liftings past 64 bits: point_count GMP integers in place of
  // `weights` (null: `weights` holds the liftings). The traversal then runs
  // in GMP integers from the start.
  Vec<const mpz_class> wide_weights;
  // (n+1) x n: column j is lambda_j, the lifting of the slot that stage j
  // regenerates, at e_0, e_1, .., e_n; zero at e_0 and e_j, else > 0.
  Mat<const std::int64_t> slot_liftings;
  CIVec stage_order;  // n: stage k regenerates support stage_order(k)
};

// track_cells: every mixed cell of the subdivision induced by the weights
// (perturbed as above), appended to `cells` from cell 1 on: row L holds the
// edge of support L, smaller label first. cell_count is set to 0 on entry.
// Within a support the corners come after the points in label order (the
// order that decides which parent of a merge goes on). The priorities of the
// perturbation are the point labels, then every support's slot (or corners)
// in stage order; the cells depend only on the labels' priorities, so every
// stage order and every choice of slot liftings lists the same cells.
// `stats` and `observer` may be null. Without an observer, `threads` > 1
// runs the traversal on that many threads (the same cells in the same
// order, the same counts). The traversal starts in the tier `first` (a
// wider one gives the same cells and counts) and moves to the next wider
// tier when its arithmetic overflows; with wide weights it runs in GMP
// integers whatever `first` is. `control` (may be null) is polled on
// the calling thread with `cells` as the search goes (a wider tier lists
// the same cells again from cell 1), its flag read by every thread; once it
// is set the call ends with Error kErrorCancelled.
void track_cells(const HomotopyProblem& problem, CellStore& cells,
                 std::int32_t& cell_count, HomotopyStats* stats,
                 HomotopyObserver observer = nullptr,
                 void* observer_context = nullptr, int threads = 1,
                 HomotopyTier first = HomotopyTier::kInt64,
                 SearchControl* control = nullptr);

// The order in which track_mixed_cells regenerates the supports: the search
// order, its reverse, or by number of points (stable, ties in search order).
enum class StageOrder { kSearch, kReversed, kLargestFirst, kSmallestFirst };

// track_mixed_cells: the engine on the program's data (the arguments of
// enumerate_mixed_cells). The lifting values are the random source's
// z * kRandomScale; the weights are the integers z, recovered exactly. The
// slot liftings come from a fixed-seed generator of the engine's own (the
// random source is not touched); the stages follow `stage_rule`.
// Returns false, with no cell written, when a lifting value is not of that
// form (the caller then uses the reference search). `control` as for
// track_cells.
bool track_mixed_cells(int n, int point_count, CIVec last_labels,
                       CIVec first_labels, CIVec vertex_counts, CIMat points,
                       CDVec lifting, CellStore& cells,
                       std::int32_t& cell_count, HomotopyStats* stats = nullptr,
                       StageOrder stage_rule = StageOrder::kSearch,
                       int threads = 1, SearchControl* control = nullptr);

// The engine's problem built from the program's data, with the arrays
// that its views point into (not copyable: the views would dangle).
struct HomotopyInput {
  HomotopyInput() = default;
  HomotopyInput(const HomotopyInput&) = delete;
  HomotopyInput& operator=(const HomotopyInput&) = delete;
  std::vector<std::int64_t> weights;    // point_count
  std::vector<mpz_class> wide_weights;  // point_count, or empty
  std::vector<std::int64_t> lambda;     // (n + 1) x n
  std::vector<std::int32_t> order;      // n
  HomotopyProblem problem;
};

// make_homotopy_input: what track_mixed_cells searches, from its arguments
// (n >= 1, point_count >= 1). Returns false when a lifting value is not a
// draw of the random source.
bool make_homotopy_input(int n, int point_count, CIVec last_labels,
                         CIVec first_labels, CIMat points, CDVec lifting,
                         StageOrder stage_rule, HomotopyInput& input);

// make_weighted_homotopy_input: the same problem from integer liftings
// given directly (`weights`: point_count values, one per label; the
// symbolic perturbation breaks their ties).
void make_weighted_homotopy_input(int n, int point_count, CIVec last_labels,
                                  CIVec first_labels, CIMat points,
                                  std::vector<std::int64_t> weights,
                                  StageOrder stage_rule, HomotopyInput& input);

// The same problem from integer liftings of any size (`weights`:
// point_count GMP integers, one per label): those that all fit in 64 bits go
// into `weights`, else they stay GMP integers (`wide_weights`) and the
// traversal runs in GMP integers.
void make_wide_weighted_homotopy_input(int n, int point_count,
                                       CIVec last_labels, CIVec first_labels,
                                       CIMat points,
                                       std::vector<mpz_class> weights,
                                       StageOrder stage_rule,
                                       HomotopyInput& input);

// The traversal cut into pieces for processes that share nothing: every
// process opens the same pieces from the same problem (the opening is
// deterministic), and the cells of pieces 0, 1, .. appended in that order
// are the cells of track_cells in its order (run_homotopy_share below). The
// counts of the opening and of every piece and part run add up to those of
// track_cells.
struct PiecesBase;
struct HomotopyPieces {
  HomotopyPieces();
  ~HomotopyPieces();
  std::unique_ptr<PiecesBase> impl;
};

// Opens the tree in the arithmetic of `tier` until `wanted` pieces are
// pending; no piece when track_cells would find no cell for want of an edge.
// Returns false when the arithmetic overflows, or when the problem has wide
// weights and `tier` is not the GMP tier (the caller starts over in the next
// wider tier; the GMP tier never overflows).
bool open_homotopy_pieces(const HomotopyProblem& problem, HomotopyTier tier,
                          std::int64_t wanted, HomotopyPieces& pieces);
std::int64_t homotopy_piece_count(const HomotopyPieces& pieces);
// The counts of the opening and of every piece and part run so far in
// these pieces (run_homotopy_share).
const HomotopyStats& homotopy_piece_stats(const HomotopyPieces& pieces);

// A process's share of the pieces, run on threads, whose parts may go to
// other processes (brevanto-mpi). While `wanted` is above 0, a worker
// thread whose stack holds two slots or more takes the bottom half of its
// stack out of its piece, counts `wanted` down, stores the slots' bytes
// under a new id in `given` and leaves in the share's output, where the
// part's cells belong, a placeholder with that id. The process that receives
// the bytes runs them as a part (run_homotopy_share with `part`); the cells of
// pieces, parts and placeholders expanded in output order are the cells of
// track_cells. Parts are given in the 64-bit and 128-bit tiers only.
struct ShareGifts {
  std::atomic<int> wanted{0};  // parts still to give
  std::mutex lock;             // guards the rest
  std::vector<std::pair<std::int64_t, std::vector<unsigned char>>> given;
  std::int64_t next_id = 0;  // ids next_id, next_id + id_step, ..
  std::int64_t id_step = 1;
};

// One output of a share, in output order: cells, or (part >= 0) the place
// of a part given away; `piece`: the piece it belongs to (-1 in a part).
struct ShareOutput {
  PieceCells cells;
  std::int64_t part = -1;
  std::int64_t piece = -1;
};

struct ShareRun {
  std::vector<std::int64_t> pieces;  // pieces (0-based, ascending), or
  const std::vector<unsigned char>* part = nullptr;  // one part's bytes
  int threads = 1;
  ShareGifts* gifts = nullptr;
  std::function<void(ShareOutput&)> commit;  // on the calling thread
  std::function<void()> tick;                // likewise, once a period
  std::chrono::steady_clock::duration period = std::chrono::milliseconds(1);
};

// Runs the share on `threads` worker threads while the calling thread
// commits and ticks; with one, on the calling thread, which ticks between
// nodes. Returns false when the arithmetic overflows (never in the GMP
// tier). An exception of `commit` or `tick` stops the workers and is
// rethrown.
bool run_homotopy_share(HomotopyPieces& pieces, const ShareRun& share);

// The integer z with z * kRandomScale == value exactly and 1 <= z <=
// 2147483562, or 0 when there is none.
std::int64_t lifting_integer(double value);

}  // namespace brevanto
