// The traversal on several threads, and cut into pieces for processes
// that share nothing: the tree is opened on one thread into pieces whose
// cells, appended in order, are the one-thread traversal's. Included by
// homotopy/track_mixed_cells.cpp (the machine-integer tiers) and
// homotopy/track_cells_gmp.cpp (the GMP tier); internal linkage as in
// homotopy/traversal.hpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "common/cell_store.hpp"
#include "common/constants.hpp"
#include "common/search_control.hpp"
#include "homotopy/track_mixed_cells.hpp"
#include "homotopy/traversal.hpp"
#include "parallel/piece_cells.hpp"
#include "parallel/splitting_pieces.hpp"

namespace brevanto {

namespace {

template <class T>
constexpr HomotopyTier tier_of() {
  if constexpr (kBig<T>) {
    return HomotopyTier::kGmp;
  } else {
    return sizeof(T) > sizeof(std::int64_t) ? HomotopyTier::kInt128
                                            : HomotopyTier::kInt64;
  }
}

// Statistics that start a traversal of type T.
template <class T>
HomotopyStats stats_of_tier() {
  HomotopyStats stats;
  stats.tier = tier_of<T>();
  stats.wide = stats.tier != HomotopyTier::kInt64;
  return stats;
}

inline void add_stats(HomotopyStats& into, const HomotopyStats& from) {
  into.nodes += from.nodes;
  into.splits += from.splits;
  into.merges_followed += from.merges_followed;
  into.merges_cut += from.merges_cut;
  into.diverged += from.diverged;
  into.stage_cells += from.stage_cells;
  into.perturbation_ties += from.perturbation_ties;
}

// Pieces of a parallel traversal per thread: enough that uneven subtrees
// even out over the threads.
constexpr std::size_t kPiecesPerThread = 16;

// The traversal on `threads` threads. First the tree is opened breadth
// first on this thread: every pending slot takes one event per round, and a
// slot's successors replace it where it stood (a split's slot followed
// first before the other one), so the list keeps the one-thread order of
// the subtrees; a cell met on the way keeps its place too. When the list
// holds enough pending slots (or none), each entry becomes one piece: the
// pieces run on the pool, each on its worker's own traversal, and their
// cells are appended in list order, which is the order of the one-thread
// traversal. The counts are the one-thread counts: every node is analysed
// once, in the opening or in one piece.
template <class T>
struct PieceEntry {
  bool pending = false;
  typename Traversal<T>::Slot slot;
  PieceCells cells;  // the cells of a finished entry
};

// Opens the tree until `wanted` slots are pending (or none is), as above;
// `control` (may be null) is read once a round.
template <class T>
void open_pieces(const HomotopyProblem& problem, std::size_t wanted,
                 HomotopyStats& stats, std::vector<PieceEntry<T>>& entries,
                 const SearchControl* control = nullptr) {
  using Entry = PieceEntry<T>;
  const int n = problem.n;
  CellStore unused;
  std::int32_t unused_count = 0;
  Traversal<T> opener(problem, unused, unused_count, stats, nullptr, nullptr);
  opener.start();
  entries.clear();
  entries.emplace_back();
  entries[0].pending = true;
  opener.save_slot(0, entries[0].slot);
  opener.clear_stack();

  std::size_t pending = 1;
  while (pending > 0 && pending < wanted) {
    if (control != nullptr) control->stop_if_cancelled();
    std::vector<Entry> next;
    next.reserve(entries.size() + pending);
    pending = 0;
    for (Entry& e : entries) {
      if (!e.pending) {
        next.push_back(std::move(e));
        continue;
      }
      Entry done;
      start_piece_cells(done.cells, n);
      opener.bind_cells(done.cells.store, done.cells.count);
      opener.push_slot(e.slot);
      opener.step();
      if (done.cells.count > 0) next.push_back(std::move(done));
      for (std::size_t s = opener.depth(); s-- > 0;) {
        Entry slot;
        slot.pending = true;
        opener.save_slot(s, slot.slot);
        next.push_back(std::move(slot));
        ++pending;
      }
      opener.clear_stack();
    }
    entries = std::move(next);
  }
}

// `control` (may be null): the workers read its flag every kControlNodes
// nodes, and the calling thread polls it with `cells` while it waits for
// them and after every piece it appends.
template <class T>
void run_in_pieces(const HomotopyProblem& problem, int threads,
                   CellStore& cells, std::int32_t& cell_count,
                   HomotopyStats& stats, SearchControl* control = nullptr) {
  using Entry = PieceEntry<T>;
  const int n = problem.n;
  std::vector<Entry> entries;
  open_pieces<T>(problem, kPiecesPerThread * static_cast<std::size_t>(threads),
                 stats, entries, control);

  // Each worker's counts on cache lines of their own (they change at every
  // node).
  struct alignas(64) Worker {
    std::unique_ptr<Traversal<T>> traversal;
    HomotopyStats stats;
    CellStore unused;
    std::int32_t unused_count = 0;
    std::int64_t countdown = kControlNodes;  // nodes to the next flag read
  };
  std::vector<Worker> workers(static_cast<std::size_t>(threads));
  for (Worker& w : workers) {
    w.traversal.reset(new Traversal<T>(problem, w.unused, w.unused_count,
                                       w.stats, nullptr, nullptr));
    w.traversal->start();
    w.traversal->clear_stack();
  }
  // A piece runs its slot's subtree; while a worker is idle it gives away
  // the slot at the bottom of its stack, whose subtree the one-thread
  // traversal would finish last.
  const auto run_piece = [n, control, &cells](Worker& w, Entry& e,
                                              PieceCells& out,
                                              Split<Entry, PieceCells>& split) {
    if (!e.pending) {
      out = std::move(e.cells);
      return;
    }
    start_piece_cells(out, n);
    spill_piece_cells(cells, out);
    Traversal<T>& t = *w.traversal;
    t.bind_cells(out.store, out.count);
    t.clear_stack();
    t.push_slot(e.slot);
    while (t.depth() > 0) {
      // Another piece overflowed (the whole traversal starts over) or
      // was cancelled.
      if (split.stopping()) return;
      if (t.depth() >= 2 && split.wanted()) {
        Entry part;
        part.pending = true;
        t.take_bottom(part.slot);
        split.give(std::move(part));
      }
      t.step();
      if (control != nullptr && --w.countdown == 0) {
        w.countdown = kControlNodes;
        control->stop_if_cancelled();
      }
    }
    prepare_piece_cells(cells, out);
  };
  const auto commit = [&cells, &cell_count](PieceCells& piece) {
    append_piece_cells(piece, cells, cell_count);
  };
  if (control == nullptr) {
    run_splitting_pieces<Entry, PieceCells>(workers, entries, run_piece,
                                            commit);
  } else {
    run_splitting_pieces<Entry, PieceCells>(
        workers, entries, run_piece, commit,
        [control, &cells, &cell_count] { control->poll(cells, cell_count); },
        control->period());
  }
  for (const Worker& w : workers) add_stats(stats, w.stats);
}

}  // namespace

// The pieces of one process: the opened entries and a traversal of its own
// for the pending ones.
struct PiecesBase {
  virtual ~PiecesBase() = default;
  virtual std::int64_t count() const = 0;
  virtual void run_share(const ShareRun& share) = 0;
  HomotopyStats stats;
};

namespace {

template <class T>
struct PiecesOf : PiecesBase {
  std::vector<PieceEntry<T>> entries;
  int n = 0;
  const HomotopyProblem* problem = nullptr;

  std::int64_t count() const override {
    return static_cast<std::int64_t>(entries.size());
  }
  // homotopy/process_share.hpp
  void run_share(const ShareRun& share) override;
};

template <class T>
std::unique_ptr<PiecesBase> make_pieces(const HomotopyProblem& problem,
                                        std::size_t wanted) {
  std::unique_ptr<PiecesOf<T>> pieces(new PiecesOf<T>);
  pieces->n = problem.n;
  pieces->problem = &problem;
  pieces->stats = stats_of_tier<T>();
  open_pieces<T>(problem, wanted, pieces->stats, pieces->entries);
  return std::unique_ptr<PiecesBase>(pieces.release());
}

}  // namespace

// The GMP tier (homotopy/track_cells_gmp.cpp): the whole traversal in GMP
// integers, which never overflow, as track_cells runs the narrower tiers;
// and the pieces of a process in GMP integers.
void track_cells_gmp(const HomotopyProblem& problem, CellStore& cells,
                     std::int32_t& cell_count, HomotopyStats& stats,
                     HomotopyObserver observer, void* observer_context,
                     int threads, SearchControl* control);
std::unique_ptr<PiecesBase> make_gmp_pieces(const HomotopyProblem& problem,
                                            std::size_t wanted);

}  // namespace brevanto
