// The stack of a traversal: the pending slots, the root slot, the run, and
// the moves of slots in and out that the parallel pieces make. Part of
// homotopy/traversal.hpp.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "common/constants.hpp"
#include "homotopy/traversal.hpp"

namespace brevanto {

namespace {

// Keeps the slots of a traversal as a stack in parallel arrays, slot s owning a fixed-size block
// in each, and drives the traversal until the stack is empty. A run lays down one root slot and
// then analyses the top slot over and over. Slots also leave at the bottom and enter at the top
// through a Slot, which carries only stage, determinant, pairs and G; the column folds and X0 are
// rebuilt from these on entry. Growth may move the arrays, so pointers into a slot must be taken
// again after a reserve.
template <class T>
void Traversal<T>::reserve_slots(std::size_t count) {
  if (count <= capacity_) return;
  std::size_t cap = capacity_ < 16 ? 16 : capacity_;
  while (cap < count) cap *= 2;
  const std::size_t n = static_cast<std::size_t>(n_);
  stage_.resize(cap);
  pairs_.resize(cap * 2 * n);
  det_.resize(cap);
  adj_.resize(cap * n * n);
  start_.resize(cap * n);
  fold_.resize(cap * n);
  capacity_ = cap;
}

// Copies the kept folds and X0 too, so nothing is formed again. Slot `to` must already lie within
// the capacity.
template <class T>
void Traversal<T>::copy_slot(std::size_t from, std::size_t to) {
  const int n = n_;
  stage_[to] = stage_[from];
  det_[to] = det_[from];
  const int* pairs_from = pairs_of(from);
  int* pairs_to = pairs_of(to);
  for (int q = 0; q < 2 * n; ++q) pairs_to[q] = pairs_from[q];
  const T* adj_from = adj_of(from);
  T* adj_to = adj_of(to);
  for (int q = 0; q < n * n; ++q) adj_to[q] = adj_from[q];
  const T* start_from = start_of(from);
  T* start_to = start_of(to);
  for (int q = 0; q < n; ++q) start_to[q] = start_from[q];
  const std::uint64_t* fold_from = fold_of(from);
  std::uint64_t* fold_to = fold_of(to);
  for (int q = 0; q < n; ++q) fold_to[q] = fold_from[q];
}

template <class T>
void Traversal<T>::fold_columns(std::size_t s) {
  const int n = n_;
  const T* adj = adj_of(s);
  std::uint64_t* fold = fold_of(s);
  for (int l = 0; l < n; ++l) fold[l] = fold_column(adj + l * n, n);
}

template <class T>
void Traversal<T>::start() {
  const int n = n_;
  setup();
  reserve_slots(64);
  // Stage 0: slot j uses (e_0, e_j), row -e_j: E = -I, D = (-1)^n,
  // G = (-1)^(n-1) I; then into stage 1.
  top_ = 1;
  // transport raises the stage before it reads d_, so -1 becomes 0 and the first dilation is
  // d_[0].
  stage_[0] = -1;
  int* pairs = pairs_of(0);
  for (int j = 0; j < n; ++j) {
    // Corner q of support j has index m_[j] + q, behind the m_[j] points.
    pairs[2 * j] = m_[j];
    pairs[2 * j + 1] = m_[j] + j + 1;
  }
  det_[0] = n % 2 == 0 ? T(1) : T(-1);
  T* adj = adj_of(0);
  for (int q = 0; q < n * n; ++q) adj[q] = T(0);
  for (int j = 0; j < n; ++j) adj[j + j * n] = n % 2 == 1 ? T(1) : T(-1);
  // Must precede transport, which only scales X0; the folds can wait, since transport forms them.
  form_start(0);
  transport(0);
}

template <class T>
void Traversal<T>::run() {
  start();
  if (control_ == nullptr) {
    while (top_ > 0) analyse_top();
    return;
  }
  // Polls once per kControlNodes analysed slots; a shorter last stretch ends without a poll.
  std::int64_t countdown = kControlNodes;
  while (top_ > 0) {
    analyse_top();
    if (--countdown == 0) {
      countdown = kControlNodes;
      control_->poll(*cells_, *cell_count_);
    }
  }
}

template <class T>
void Traversal<T>::save_slot(std::size_t s, Slot& out) {
  const int n = n_;
  out.stage = stage_[s];
  out.det = det_[s];
  out.pairs.assign(pairs_of(s), pairs_of(s) + 2 * n);
  out.adj.assign(adj_of(s), adj_of(s) + n * n);
}

template <class T>
void Traversal<T>::push_slot(const Slot& in) {
  reserve_slots(top_ + 1);
  const std::size_t s = top_++;
  stage_[s] = in.stage;
  det_[s] = in.det;
  std::copy(in.pairs.begin(), in.pairs.end(), pairs_of(s));
  std::copy(in.adj.begin(), in.adj.end(), adj_of(s));
  // Both read the arrays filled above: the folds need G, X0 also the stage and the pairs.
  fold_columns(s);
  form_start(s);
}

// Needs top_ >= 1. Every remaining slot moves down by one index, at a cost linear in the stack's
// height.
template <class T>
void Traversal<T>::take_bottom(Slot& out) {
  save_slot(0, out);
  const std::size_t n = static_cast<std::size_t>(n_);
  // The ranges overlap, which a forward copy to a lower place allows.
  std::copy(stage_.begin() + 1, stage_.begin() + top_, stage_.begin());
  std::copy(det_.begin() + 1, det_.begin() + top_, det_.begin());
  std::copy(pairs_.begin() + 2 * n, pairs_.begin() + top_ * 2 * n,
            pairs_.begin());
  std::copy(adj_.begin() + n * n, adj_.begin() + top_ * n * n, adj_.begin());
  std::copy(start_.begin() + n, start_.begin() + top_ * n, start_.begin());
  std::copy(fold_.begin() + n, fold_.begin() + top_ * n, fold_.begin());
  --top_;
}

}  // namespace

}  // namespace brevanto
