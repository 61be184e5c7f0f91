// A process's share of the pieces of the homotopy traversal on threads of
// its own, with parts of its work given to other processes (see
// run_homotopy_share). For the files that include
// homotopy/parallel_traversal.hpp.
#pragma once

#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "common/fatal.hpp"
#include "homotopy/parallel_traversal.hpp"
#include "homotopy/track_mixed_cells.hpp"
#include "parallel/piece_cells.hpp"
#include "parallel/splitting_pieces.hpp"

namespace brevanto {

namespace {

// Slots of machine integers travel as bytes; GMP slots stay where they are.
template <class T>
constexpr bool kGivable = !kBig<T>;

// The bytes of one slot: its stage, its 2n pairs, D and the n x n
// adjugate, each in the representation of this machine (every process of
// a job runs the same program).
template <class T>
std::size_t slot_bytes(int n) {
  const std::size_t nn = static_cast<std::size_t>(n) * n;
  return sizeof(int) * (1 + 2 * static_cast<std::size_t>(n)) +
         sizeof(T) * (1 + nn);
}

// Appends the bytes of `slot` to `out`.
template <class T>
void slot_to_bytes(const typename Traversal<T>::Slot& slot, int n,
                   std::vector<unsigned char>& out) {
  const std::size_t nn = static_cast<std::size_t>(n) * n;
  const std::size_t at = out.size();
  out.resize(at + slot_bytes<T>(n));
  unsigned char* p = out.data() + at;
  std::memcpy(p, &slot.stage, sizeof(int));
  p += sizeof(int);
  std::memcpy(p, slot.pairs.data(), sizeof(int) * 2 * n);
  p += sizeof(int) * 2 * n;
  std::memcpy(p, &slot.det, sizeof(T));
  p += sizeof(T);
  std::memcpy(p, slot.adj.data(), sizeof(T) * nn);
}

// Slot `k` (0-based) of `in`.
template <class T>
void slot_from_bytes(const std::vector<unsigned char>& in, std::size_t k, int n,
                     typename Traversal<T>::Slot& slot) {
  const std::size_t nn = static_cast<std::size_t>(n) * n;
  const unsigned char* p = in.data() + k * slot_bytes<T>(n);
  std::memcpy(&slot.stage, p, sizeof(int));
  p += sizeof(int);
  slot.pairs.resize(2 * static_cast<std::size_t>(n));
  std::memcpy(slot.pairs.data(), p, sizeof(int) * 2 * n);
  p += sizeof(int) * 2 * n;
  std::memcpy(&slot.det, p, sizeof(T));
  p += sizeof(T);
  slot.adj.resize(nn);
  std::memcpy(slot.adj.data(), p, sizeof(T) * nn);
}

// A piece of a share: cells already found, pending slots (the bottom one
// first), or the place of a part given to another process.
template <class T>
struct ShareEntry {
  bool pending = false;
  std::vector<typename Traversal<T>::Slot> slots;
  PieceCells cells;
  std::int64_t part = -1;
  std::int64_t piece = -1;  // the piece it comes from (-1 in a part)
};

// While another process wants a part: the bottom half of `t`'s stack (two
// slots or more) as bytes into `gifts`, under a new id, which is returned;
// else -1.
template <class T>
std::int64_t give_bottom_half(Traversal<T>& t, ShareGifts* gifts, int n) {
  if constexpr (kGivable<T>) {
    if (gifts == nullptr || t.depth() < 2) return -1;
    int want = gifts->wanted.load(std::memory_order_relaxed);
    if (want <= 0 || !gifts->wanted.compare_exchange_strong(want, want - 1)) {
      return -1;
    }
    std::vector<unsigned char> bytes;
    typename Traversal<T>::Slot slot;
    for (std::size_t k = t.depth() / 2; k > 0; --k) {
      t.take_bottom(slot);
      slot_to_bytes<T>(slot, n, bytes);
    }
    std::lock_guard<std::mutex> guard(gifts->lock);
    const std::int64_t id = gifts->next_id;
    gifts->next_id += gifts->id_step;
    gifts->given.emplace_back(id, std::move(bytes));
    return id;
  } else {
    (void)t;
    (void)gifts;
    (void)n;
    return -1;
  }
}

// Nodes between two readings of the clock of a share on one thread.
constexpr int kNodesPerClockReading = 64;

// The pieces of a share: the one part of another process it holds, as
// pending slots, or the listed pieces of `entries`, moved out of them.
template <class T>
std::vector<ShareEntry<T>> share_items(const ShareRun& share,
                                       std::vector<PieceEntry<T>>& entries,
                                       int n) {
  std::vector<ShareEntry<T>> items;
  if (share.part != nullptr) {
    if constexpr (kGivable<T>) {
      const std::size_t size = slot_bytes<T>(n);
      const std::size_t count = share.part->size() / size;
      if (count == 0 || count * size != share.part->size()) {
        fatal_internal("a part of another process has the wrong size");
      }
      items.emplace_back();
      items[0].pending = true;
      items[0].slots.resize(count);
      for (std::size_t k = 0; k < count; ++k) {
        slot_from_bytes<T>(*share.part, k, n, items[0].slots[k]);
      }
    } else {
      fatal_internal("a part given in GMP integers");
    }
  } else {
    for (std::int64_t k : share.pieces) {
      PieceEntry<T>& e = entries[static_cast<std::size_t>(k)];
      ShareEntry<T> item;
      item.piece = k;
      item.pending = e.pending;
      if (e.pending) item.slots.push_back(std::move(e.slot));
      item.cells = std::move(e.cells);
      items.push_back(std::move(item));
    }
  }
  return items;
}

// One thread of a share: its traversal, with the statistics it gathers.
template <class T>
struct alignas(64) ShareWorker {
  std::unique_ptr<Traversal<T>> traversal;
  HomotopyStats stats;
  CellStore unused;
  std::int32_t unused_count = 0;
};

// `threads` workers (at least one), each traversal started and its stack
// empty.
template <class T>
std::vector<ShareWorker<T>> share_workers(const HomotopyProblem& problem,
                                          int threads) {
  std::vector<ShareWorker<T>> workers(
      static_cast<std::size_t>(threads > 1 ? threads : 1));
  for (ShareWorker<T>& w : workers) {
    w.traversal.reset(new Traversal<T>(problem, w.unused, w.unused_count,
                                       w.stats, nullptr, nullptr));
    w.traversal->start();
    w.traversal->clear_stack();
  }
  return workers;
}

// Starts `out` as the cells of pending `e` and puts e's slots on t's
// stack, which they leave.
template <class T>
void begin_pending_piece(Traversal<T>& t, ShareEntry<T>& e, PieceCells& out,
                         int columns) {
  start_piece_cells(out, columns);
  t.bind_cells(out.store, out.count);
  t.clear_stack();
  for (const typename Traversal<T>::Slot& slot : e.slots) t.push_slot(slot);
  e.slots.clear();
}

// The clock of a share on one thread: a tick once a period, the clock
// read once every kNodesPerClockReading nodes.
class ShareClock {
 public:
  explicit ShareClock(const ShareRun& share)
      : share_(share), next_tick_(Clock::now() + share.period) {}

  // After each node.
  void node_done() {
    if (--countdown_ != 0) return;
    countdown_ = kNodesPerClockReading;
    if (Clock::now() >= next_tick_) {
      share_.tick();
      next_tick_ = Clock::now() + share_.period;
    }
  }

 private:
  using Clock = std::chrono::steady_clock;
  const ShareRun& share_;
  Clock::time_point next_tick_;
  int countdown_ = kNodesPerClockReading;
};

// Traverses the subtrees on t's stack to the end, giving the bottom half to
// another process whenever one wants a part; the ids of the parts given,
// in the order given.
template <class T>
std::vector<std::int64_t> traverse_giving_parts(Traversal<T>& t,
                                                const ShareRun& share,
                                                ShareClock& clock,
                                                int columns) {
  std::vector<std::int64_t> parts;
  while (t.depth() > 0) {
    const std::int64_t id = give_bottom_half(t, share.gifts, columns);
    if (id >= 0) {
      parts.push_back(id);
      share.tick();
    }
    t.step();
    clock.node_done();
  }
  return parts;
}

// One thread: the pieces in order on the calling thread, which ticks
// between nodes. A piece's cells come before the parts it gave, and the
// parts come from the last given to the first.
template <class T>
void run_share_on_one_thread(const ShareRun& share,
                             std::vector<ShareEntry<T>>& items, Traversal<T>& t,
                             int columns) {
  ShareClock clock(share);
  for (ShareEntry<T>& e : items) {
    ShareOutput out;
    out.piece = e.piece;
    std::vector<std::int64_t> parts;
    if (!e.pending) {
      out.cells = std::move(e.cells);
    } else {
      begin_pending_piece(t, e, out.cells, columns);
      parts = traverse_giving_parts(t, share, clock, columns);
    }
    share.commit(out);
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
      ShareOutput mark;
      mark.piece = e.piece;
      mark.part = *it;
      share.commit(mark);
    }
    share.tick();
  }
}

// With two slots or more on t's stack and room in the pool: the bottom slot
// to a thread that wants work, else the bottom half to a process that
// wants a part (its mark goes into the pool in its place).
template <class T>
void give_from_stack(Traversal<T>& t, std::int64_t piece, ShareGifts* gifts,
                     int columns, Split<ShareEntry<T>, ShareOutput>& split) {
  if (t.depth() < 2 || !split.can_give()) return;
  if (split.wanted()) {
    ShareEntry<T> part;
    part.pending = true;
    part.piece = piece;
    part.slots.emplace_back();
    t.take_bottom(part.slots.back());
    split.give(std::move(part));
  } else {
    const std::int64_t id = give_bottom_half(t, gifts, columns);
    if (id >= 0) {
      ShareEntry<T> mark;
      mark.piece = piece;
      mark.part = id;
      split.give(std::move(mark));
    }
  }
}

// One item of a share on worker `w`: the mark of a part given away, the
// cells of a finished piece, or the traversal of a pending one.
template <class T>
void run_share_item(ShareWorker<T>& w, ShareEntry<T>& e, ShareOutput& out,
                    Split<ShareEntry<T>, ShareOutput>& split, ShareGifts* gifts,
                    int columns) {
  out.piece = e.piece;
  if (e.part >= 0) {
    out.part = e.part;
    return;
  }
  if (!e.pending) {
    out.cells = std::move(e.cells);
    return;
  }
  Traversal<T>& t = *w.traversal;
  begin_pending_piece(t, e, out.cells, columns);
  while (t.depth() > 0) {
    if (split.stopping()) return;
    give_from_stack(t, e.piece, gifts, columns, split);
    t.step();
  }
}

// Several threads: as their pieces split, and besides: while another
// process waits for a part, the bottom half of a stack goes to it (parts
// that move between processes cost a message each way: they are made
// larger).
template <class T>
void run_share_on_threads(const ShareRun& share,
                          std::vector<ShareEntry<T>>& items,
                          std::vector<ShareWorker<T>>& workers, int columns) {
  using Entry = ShareEntry<T>;
  ShareGifts* gifts = share.gifts;
  const auto run_piece = [columns, gifts](ShareWorker<T>& w, Entry& e,
                                          ShareOutput& out,
                                          Split<Entry, ShareOutput>& split) {
    run_share_item(w, e, out, split, gifts, columns);
  };
  const auto commit = [&share](ShareOutput& out) { share.commit(out); };
  const auto tick = [&share] { share.tick(); };
  run_splitting_pieces<Entry, ShareOutput>(workers, items, run_piece, commit,
                                           tick, share.period);
}

}  // namespace

template <class T>
void PiecesOf<T>::run_share(const ShareRun& share) {
  std::vector<ShareEntry<T>> items = share_items<T>(share, entries, n);
  if (items.empty()) return;
  std::vector<ShareWorker<T>> workers =
      share_workers<T>(*problem, share.threads);
  if (workers.size() == 1) {
    run_share_on_one_thread(share, items, *workers[0].traversal, n);
  } else {
    run_share_on_threads(share, items, workers, n);
  }
  for (const ShareWorker<T>& w : workers) add_stats(stats, w.stats);
}

}  // namespace brevanto
