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

}  // namespace

template <class T>
void PiecesOf<T>::run_share(const ShareRun& share) {
  using Entry = ShareEntry<T>;
  using Slot = typename Traversal<T>::Slot;
  std::vector<Entry> items;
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
      Entry item;
      item.piece = k;
      item.pending = e.pending;
      if (e.pending) item.slots.push_back(std::move(e.slot));
      item.cells = std::move(e.cells);
      items.push_back(std::move(item));
    }
  }
  if (items.empty()) return;

  struct alignas(64) Worker {
    std::unique_ptr<Traversal<T>> traversal;
    HomotopyStats stats;
    CellStore unused;
    std::int32_t unused_count = 0;
  };
  std::vector<Worker> workers(
      static_cast<std::size_t>(share.threads > 1 ? share.threads : 1));
  for (Worker& w : workers) {
    w.traversal.reset(new Traversal<T>(*problem, w.unused, w.unused_count,
                                       w.stats, nullptr, nullptr));
    w.traversal->start();
    w.traversal->clear_stack();
  }
  ShareGifts* gifts = share.gifts;
  const int columns = n;

  if (workers.size() == 1) {
    // One thread: the pieces in order on the calling thread, which ticks
    // between nodes. A piece's cells come before the parts it gave, and
    // the parts come from the last given to the first.
    Traversal<T>& t = *workers[0].traversal;
    using Clock = std::chrono::steady_clock;
    Clock::time_point next_tick = Clock::now() + share.period;
    int countdown = kNodesPerClockReading;
    for (Entry& e : items) {
      ShareOutput out;
      out.piece = e.piece;
      std::vector<std::int64_t> parts;
      if (!e.pending) {
        out.cells = std::move(e.cells);
      } else {
        start_piece_cells(out.cells, columns);
        t.bind_cells(out.cells.store, out.cells.count);
        t.clear_stack();
        for (const Slot& slot : e.slots) t.push_slot(slot);
        e.slots.clear();
        while (t.depth() > 0) {
          const std::int64_t id = give_bottom_half(t, gifts, columns);
          if (id >= 0) {
            parts.push_back(id);
            share.tick();
          }
          t.step();
          if (--countdown == 0) {
            countdown = kNodesPerClockReading;
            if (Clock::now() >= next_tick) {
              share.tick();
              next_tick = Clock::now() + share.period;
            }
          }
        }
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
    add_stats(stats, workers[0].stats);
    return;
  }
  // As the threads' pieces split, and besides: while another process waits
  // for a part, the bottom half of this stack goes to it (parts that move
  // between processes cost a message each way: they are made larger).
  const auto run_piece = [columns, gifts](Worker& w, Entry& e, ShareOutput& out,
                                          Split<Entry, ShareOutput>& split) {
    out.piece = e.piece;
    if (e.part >= 0) {
      out.part = e.part;
      return;
    }
    if (!e.pending) {
      out.cells = std::move(e.cells);
      return;
    }
    start_piece_cells(out.cells, columns);
    Traversal<T>& t = *w.traversal;
    t.bind_cells(out.cells.store, out.cells.count);
    t.clear_stack();
    for (const Slot& slot : e.slots) t.push_slot(slot);
    e.slots.clear();
    while (t.depth() > 0) {
      if (split.stopping()) return;
      if (t.depth() >= 2 && split.can_give()) {
        if (split.wanted()) {
          Entry part;
          part.pending = true;
          part.piece = e.piece;
          part.slots.emplace_back();
          t.take_bottom(part.slots.back());
          split.give(std::move(part));
        } else {
          const std::int64_t id = give_bottom_half(t, gifts, columns);
          if (id >= 0) {
            Entry mark;
            mark.piece = e.piece;
            mark.part = id;
            split.give(std::move(mark));
          }
        }
      }
      t.step();
    }
  };
  const auto commit = [&share](ShareOutput& out) { share.commit(out); };
  const auto tick = [&share] { share.tick(); };
  run_splitting_pieces<Entry, ShareOutput>(workers, items, run_piece, commit,
                                           tick, share.period);
  for (const Worker& w : workers) add_stats(stats, w.stats);
}

}  // namespace brevanto
