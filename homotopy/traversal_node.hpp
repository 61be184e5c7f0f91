// One node of the traversal: the path of the top slot, the earliest point
// whose slack falls to zero along it, and what that event does to the slot
// (a pivot, a split in two, a cut merge), or the path's end (a cell, the
// next stage, or a path that diverges). Part of homotopy/traversal.hpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

#include "common/fatal.hpp"
#include "homotopy/traversal.hpp"

namespace brevanto {

namespace {

// One step on the top piece: its next event, or its end.
template <class T>
void Traversal<T>::analyse_top() {
  const std::size_t s = top_ - 1;
  if (observer_ != nullptr) observe(s);
  ++stats_.nodes;
  const int k = stage_[s];
  const int* pairs = pairs_of(s);
  // The path moves with t when r1 (zero but at row k, where it is
  // t_rate(b_k) - t_rate(a_k)) is not zero.
  const bool moving =
      t_rate(k, pairs[2 * k + 1], k) != t_rate(k, pairs[2 * k], k);
  const Node node{s,     k, pairs, det_[s], adj_of(s), det_[s] > 0 ? 1 : -1,
                  moving};
  form_path(node);
  Event event;
  find_earliest_event(node, event);
  if (event.found) {
    take_event(node, event);
  } else {
    end_path(node);
  }
}

// X0 = G r0 (= D x at t = 0), r0_j = w(b_j) - w(a_j); X1 = G r1 (= D dx/dt)
// = +-G_col_k when the node moves.
template <class T>
inline void Traversal<T>::form_path(const Node& node) {
  const int n = n_;
  const int k = node.stage;
  const int* pairs = node.pairs;
  const T* adj = node.adj;
  for (int j = 0; j < n; ++j) {
    lift_gap_[j] =
        narrow<T>(wsub(lift(j, pairs[2 * j + 1], k), lift(j, pairs[2 * j], k)));
  }
  for (int r = 0; r < n; ++r) {
    Acc sum = 0;
    for (int j = 0; j < n; ++j) {
      sum = wadd(sum, wmul(adj[r + j * n], lift_gap_[j]));
    }
    path_start_[r] = narrow<T>(sum);
  }
  if (node.moving) {
    const bool rising = t_rate(k, pairs[2 * k + 1], k) > 0;
    for (int r = 0; r < n; ++r) {
      path_rate_[r] = rising ? adj[r + k * n] : T(-adj[r + k * n]);
    }
  }
}

// The earliest falling slack over every support that can have one: without
// motion only support k's points (its points against two corners) can.
template <class T>
inline void Traversal<T>::find_earliest_event(const Node& node, Event& best) {
  for (int i = 0; i < n_; ++i) {
    if (!node.moving && i != node.stage) continue;
    scan_support(node, i, best);
  }
}

// The points of internal support i against its edge (a, b): Sigma1 = D
// (t_rate(c) - t_rate(a)) + <c - a, X1> with Sigma1 D < 0 makes a candidate,
// whose event time is fixed by Sigma0 = D (w(c) - w(a)) + <c - a, X0>.
template <class T>
inline void Traversal<T>::scan_support(const Node& node, int i, Event& best) {
  const int n = n_;
  const int k = node.stage;
  const int a = node.pairs[2 * i];
  const int b = node.pairs[2 * i + 1];
  const int rate_a = t_rate(i, a, k);
  const T a_rate = node.moving ? point_dot(i, a, k, path_rate_.data()) : T(0);
  const Acc a_start = wadd(wmul(node.det, lift(i, a, k)),
                           Acc(point_dot(i, a, k, path_start_.data())));
  const Acc rate_points = wsub(wmul(node.det, T(-rate_a)), Acc(a_rate));
  if (i > k) {
    // Slot points e_q: <e_q, X1> = X1(q).
    for (int q = 0; q <= n; ++q) {
      const int c = m_[i] + q;
      if (c == a || c == b) continue;
      consider(node, i, c, rate_points, q > 0 ? path_rate_[q - 1] : T(0),
               a_start, best);
    }
    return;
  }
  const int rows = base_[i];
  for (int c = 0; c < m_[i]; ++c) {
    if (c == a || c == b) continue;
    if (!node.moving) {
      consider(node, i, c, rate_points, T(0), a_start, best);
      continue;
    }
    // <c, X1> over the nonzero coordinates, checked once at the end.
    const int row = rows + c;
    if constexpr (kBig<T>) {
      // In place, in a scratch integer.
      scan_dot_ = 0;
      for (int e = nz_start_[row]; e < nz_start_[row + 1]; ++e) {
        mpz_addmul(scan_dot_.get_mpz_t(), nz_value_[e].get_mpz_t(),
                   path_rate_[nz_index_[e]].get_mpz_t());
      }
      consider(node, i, c, rate_points, scan_dot_, a_start, best);
      continue;
    } else {
      Acc dot1 = 0;
      for (int e = nz_start_[row]; e < nz_start_[row + 1]; ++e) {
        dot1 =
            accumulate<T>(dot1, wmul(nz_value_[e], path_rate_[nz_index_[e]]));
      }
      consider(node, i, c, rate_points, narrow<T>(dot1), a_start, best);
    }
  }
  if (i == k) {
    const Acc rate_corners = wsub(wmul(node.det, T(1 - rate_a)), Acc(a_rate));
    for (int c = m_[i]; c <= m_[i] + n; ++c) {
      if (c == a || c == b) continue;
      consider(node, i, c, rate_corners,
               node.moving ? point_dot(i, c, k, path_rate_.data()) : T(0),
               a_start, best);
    }
  }
}

// Point c of support i with <c, X1> = dot1 and slack rate constant `rate`
// = D (t_rate(c) - t_rate(a_i)) - <a_i, X1>: a candidate when Sigma1 = rate +
// dot1 has the sign of -D; it replaces `best` when its event comes first.
// a0 = D w(a_i) + <a_i, X0>.
template <class T>
inline void Traversal<T>::consider(const Node& node, int i, int c, AccArg rate,
                                   TArg dot1, AccArg a0, Event& best) {
  if constexpr (kBig<T>) {
    if (sign_of_sum(rate, dot1, scan_sum_) != -node.det_sign) return;
  }
  const Acc s1_wide = accumulate<T>(rate, Acc(dot1));
  if (sign_of(s1_wide) != -node.det_sign) return;
  Event candidate;
  candidate.s1 = narrow<T>(s1_wide);
  const int k = node.stage;
  candidate.s0 = wsub(wadd(wmul(node.det, lift(i, c, k)),
                           Acc(point_dot(i, c, k, path_start_.data()))),
                      a0);
  candidate.support = i;
  candidate.point = c;
  if (!best.found || earlier(candidate, best, node)) {
    best = candidate;
    best.found = true;
  }
}

// No slack falls: the path runs to t = infinity. With both ends of support
// k's edge among its points the edges form a cell of stage k, else the path
// diverges; the last stage's cells are the mixed cells.
template <class T>
void Traversal<T>::end_path(const Node& node) {
  const int k = node.stage;
  const bool inside =
      node.pairs[2 * k] < m_[k] && node.pairs[2 * k + 1] < m_[k];
  if (!inside) {
    ++stats_.diverged;
    --top_;
  } else if (k == n_ - 1) {
    record(node.pairs);
    --top_;
  } else {
    ++stats_.stage_cells;
    transport(node.slot);
  }
}

// The event: c joins the edge (a, b) of support i. gamma = N / D with
// N = <c - b, G_col_i> decides (0: (a, c) goes on; 1: (c, b) goes on;
// between: both; below 0 or above 1: a merge, which this parent continues
// only when its staying point has the smaller index).
template <class T>
void Traversal<T>::take_event(const Node& node, const Event& event) {
  const std::size_t s = node.slot;
  const int i = event.support;
  const int c = event.point;
  const int a = node.pairs[2 * i];
  const int b = node.pairs[2 * i + 1];
  const Acc numerator = gamma_numerator(i, b, c, node.stage, node.adj);
  const Acc det = node.det;
  const int det_sign = node.det_sign;
  if (numerator == 0) {
    pivot(s, i, a, b, false, c);
  } else if (numerator == det) {
    pivot(s, i, a, b, true, c);
  } else if (sign_of(numerator) == det_sign &&
             (det_sign > 0 ? numerator < det : numerator > det)) {
    ++stats_.splits;
    reserve_slots(top_ + 1);  // node.det and node.adj may move
    copy_slot(s, s + 1);
    ++top_;
    pivot(s, i, a, b, true, c);       // (c, b), followed second
    pivot(s + 1, i, a, b, false, c);  // (a, c), followed first
  } else if (sign_of(numerator) != det_sign) {
    if (a < c) {
      ++stats_.merges_followed;
      pivot(s, i, a, b, false, c);
    } else {
      ++stats_.merges_cut;
      --top_;
    }
  } else {
    if (b < c) {
      ++stats_.merges_followed;
      pivot(s, i, a, b, true, c);
    } else {
      ++stats_.merges_cut;
      --top_;
    }
  }
}

template <class T>
void Traversal<T>::record(const int* pairs) {
  if (*cell_count_ == std::numeric_limits<std::int32_t>::max()) {
    fatal_internal("cell count passes the 32-bit range");
  }
  const std::int32_t cell = ++*cell_count_;
  reserve_cell(*cells_, cell);
  const IMat store = cell_columns(*cells_, cell);
  for (int i = 0; i < n_; ++i) {
    const int s = orig_[i];
    const std::int32_t a = p_.first_labels(s) + pairs[2 * i];
    const std::int32_t b = p_.first_labels(s) + pairs[2 * i + 1];
    store(s, 1) = a < b ? a : b;
    store(s, 2) = a < b ? b : a;
  }
}

template <class T>
void Traversal<T>::observe(std::size_t s) {
  const int* pairs = pairs_of(s);
  for (int i = 0; i < n_; ++i) {
    const int o = orig_[i];
    for (int e = 0; e < 2; ++e) {
      const int idx = pairs[2 * i + e];
      view_[2 * (o - 1) + e] =
          idx < m_[i] ? p_.first_labels(o) + idx : -(idx - m_[i]);
    }
  }
  HomotopyNode view;
  view.stage = stage_[s] + 1;
  view.pairs = view_.data();
  const Acc det = det_[s];
  view.determinant = det > INT64_MAX   ? INT64_MAX
                     : det < INT64_MIN ? INT64_MIN
                                       : to_64(det);
  observer_(context_, view);
}

}  // namespace

}  // namespace brevanto
