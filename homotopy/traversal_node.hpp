// One node of the traversal: the path of the top slot, the earliest point
// whose slack falls to zero along it, and what that event does to the slot
// (a pivot, a split in two, a cut merge), or the path's end (a cell, the
// next stage, or a path that diverges). Part of homotopy/traversal.hpp.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>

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

// X0 = G r0 (= D x at t = 0), r0_j = w(b_j) - w(a_j), which the slot keeps
// up to date (traversal_pivot.hpp); X1 = G r1 (= D dx/dt) = +-G_col_k when
// the node moves.
template <class T>
inline void Traversal<T>::form_path(const Node& node) {
  const int n = n_;
  const int k = node.stage;
  const int* pairs = node.pairs;
  const T* adj = node.adj;
  const T* start = start_of(node.slot);
  for (int r = 0; r < n; ++r) path_start_[r] = start[r];
#ifndef NDEBUG
  check_start(node.slot);
  for (int l = 0; l < n; ++l) {
    if (fold_of(node.slot)[l] != fold_column(adj + l * n, n)) {
      fatal_internal("the kept fold of a column of G is wrong");
    }
  }
#endif
  if constexpr (!kBig<T>) {
    // In locals: the stores to the tables could alias the members.
    bool fits = true;
    double largest = 0;
    std::int64_t* start64 = path_start64_.data();
    double* start_double = path_start_double_.data();
    for (int r = 0; r < n; ++r) {
      fits = fits && fits_64(start[r]);
      start64[r] = static_cast<std::int64_t>(start[r]);
      const double value = static_cast<double>(start[r]);
      start_double[r] = value;
      largest = std::max(largest, std::fabs(value));
    }
    path_start_fits_ = fits;
    path_start_max_ = largest;
    det_double_ = static_cast<double>(node.det);
    // Rounded by at most a few units: below 2^61 computed, below 2^62 exact.
    constexpr double kUnchecked = 2305843009213693952.0;  // 2^61
    const double* norm = scan_norm_.data();
    char* unchecked = start_unchecked_.data();
    for (int i = 0; i < n; ++i) {
      unchecked[i] = fits && norm[i] * largest < kUnchecked;
    }
  }
  if (node.moving) {
    const bool rising = t_rate(k, pairs[2 * k + 1], k) > 0;
    for (int r = 0; r < n; ++r) {
      path_rate_[r] = rising ? adj[r + k * n] : T(-adj[r + k * n]);
    }
    if constexpr (!kBig<T>) {
      // Below 2^52 each value is exact in a double.
      constexpr T kLimit = T(1) << 52;
      // In locals: the stores to the tables could alias the members.
      bool small = true;
      double largest_rate = 0;
      int nonzeros = 0;
      double* rate_double = path_rate_double_.data();
      std::int64_t* rate64 = path_rate64_.data();
      int* rows = path_rate_rows_.data();
      for (int r = 0; r < n; ++r) {
        const T x = path_rate_[r];
        small = small && x < kLimit && x > -kLimit;
        const double value = static_cast<double>(static_cast<std::int64_t>(x));
        rate_double[r] = value;
        rate64[r] = static_cast<std::int64_t>(x);
        rows[nonzeros] = r;
        nonzeros += x != 0;
        largest_rate = std::max(largest_rate, std::fabs(value));
      }
      path_rate_small_ = small;
      path_rate_max_ = largest_rate;
      path_rate_nonzeros_ = nonzeros;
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

// <point idx of support i, X1> at stage k: without checks, over the
// nonzero coordinates in 64-bit steps, when the largest sum of |coordinates|
// of its support's points (or corners) times max|X1| is below 2^62 (in
// doubles: below 2^63 exactly); else checked.
template <class T>
inline T Traversal<T>::rate_dot(int i, int idx, int k) const {
  if constexpr (!kBig<T>) {
    if (i <= k && path_rate_small_) {
      const double norm = idx < m_[i] ? scan_norm_[i] : corner_norm_[i];
      if (norm * path_rate_max_ < 4611686018427387904.0) {  // 2^62
        const int row = base_[i] + idx;
        std::int64_t sum = 0;
        for (int e = nz_start_[row]; e < nz_start_[row + 1]; ++e) {
          sum += nz_value64_[e] * path_rate64_[nz_index_[e]];
        }
        return sum;
      }
    }
  }
  return point_dot(i, idx, k, path_rate_.data());
}

// a0 = D w(a_i) + <a_i, X0> of support i's edge end a_i.
template <class T>
inline typename Traversal<T>::Acc Traversal<T>::edge_start(const Node& node,
                                                           int i) const {
  const int a = node.pairs[2 * i];
  const int k = node.stage;
  return wadd(wmul(node.det, lift(i, a, k)), Acc(start_dot(i, a, k)));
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
  const T a_rate = node.moving ? rate_dot(i, a, k) : T(0);
  // a0 = D w(a) + <a, X0>, formed by scan_fast() only for a block that has
  // candidates.
  Acc a_start = 0;
  bool a_start_known = false;
  const auto known_start = [&]() -> const Acc& {
    if (!a_start_known) {
      a_start = edge_start(node, i);
      a_start_known = true;
    }
    return a_start;
  };
  const Acc rate_points = wsub(wmul(node.det, T(-rate_a)), Acc(a_rate));
  if (i > k) {
    known_start();
    // Slot points e_q: <e_q, X1> = X1(q).
    if constexpr (!kBig<T>) {
      // Sigma1 in 64 bits (|rate| below 2^62, |X1| below 2^52): only the
      // candidates go to consider().
      constexpr Acc kBound = Acc(1) << 62;
      if (path_rate_small_ && rate_points < kBound && rate_points > -kBound) {
        const std::int64_t rate64 = static_cast<std::int64_t>(rate_points);
        for (int q = 0; q <= n; ++q) {
          const int c = m_[i] + q;
          if (c == a || c == b) continue;
          const std::int64_t s1 = rate64 + (q > 0 ? path_rate64_[q - 1] : 0);
          if ((s1 > 0) - (s1 < 0) != -node.det_sign) continue;
          consider(node, i, c, rate_points, q > 0 ? path_rate_[q - 1] : T(0),
                   a_start, best);
        }
        return;
      }
    }
    for (int q = 0; q <= n; ++q) {
      const int c = m_[i] + q;
      if (c == a || c == b) continue;
      consider(node, i, c, rate_points, q > 0 ? path_rate_[q - 1] : T(0),
               a_start, best);
    }
    return;
  }
  const int rows = base_[i];
  bool fast = false;  // the GMP tier has no scan tables
  if constexpr (!kBig<T>) {
    fast = node.moving && scan_fast(node, i, points_block(i), rate_points,
                                    a_start, a_start_known, best);
  }
  if (!fast) known_start();
  if (!node.moving && !fast) {
    // X1 = 0: every point has Sigma1 = rate_points; none is a candidate
    // unless it has the sign of -D.
    if (sign_of(rate_points) != -node.det_sign) {
      fast = true;
    } else if constexpr (!kBig<T>) {
      fast = still_scan(node, i, rate_points, a_start, best);
    }
  }
  for (int c = 0; c < m_[i] && !fast; ++c) {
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
    if constexpr (!kBig<T>) {
      if (node.moving && scan_fast(node, i, corners_block(i), rate_corners,
                                   a_start, a_start_known, best)) {
        return;
      }
    }
    known_start();
    if (!node.moving && sign_of(rate_corners) != -node.det_sign) return;
    for (int c = m_[i]; c <= m_[i] + n; ++c) {
      if (c == a || c == b) continue;
      consider(node, i, c, rate_corners,
               node.moving ? point_dot(i, c, k, path_rate_.data()) : T(0),
               a_start, best);
    }
  }
}

// A block of points of support i (i <= k) of a moving node: its points
// (first .. first + count - 1, in support order) or its corners (at stage
// k). When every <c, X1> of the block is below 2^52 in magnitude (its
// largest sum of |coordinates| times the largest |X1|), they are formed
// exactly without checks, all points at once (in doubles, column by column,
// for a dense block; in 64-bit steps over the nonzeros for a sparse one),
// and the sign of Sigma1 = rate + <c, X1> too when |rate| is below 2^52
// (then |Sigma1| < 2^53). Only the points whose Sigma1 has the sign of -D
// go on: those surely_later() cannot drop go to consider(), which forms
// Sigma1 again in the traversal's type. Returns false (nothing done) when
// the magnitudes are too large.
template <class T>
inline bool Traversal<T>::scan_fast(const Node& node, int i,
                                    const ScanBlock& block, AccArg rate,
                                    Acc& a0, bool& a0_known, Event& best) {
  if constexpr (kBig<T>) {
    return false;
  } else {
    constexpr double kExact = 4503599627370496.0;  // 2^52
    // The product is rounded by at most half a unit: below 2^52 computed,
    // below 2^53 exact.
    if (!path_rate_small_ || !(block.norm * path_rate_max_ < kExact)) {
      return false;
    }
    const int m = block.count;
    double* value = scan_value_.data();
    if (block.dense || path_rate_nonzeros_ <= 2 * sparse_width_[i]) {
      // Four points at a time, their sums held over the nonzero rows of X1
      // (each partial sum is exact, so the order is free); also for a
      // sparse block when X1 has few nonzeros against the block's widest
      // point (its coordinates are in the same column-major table).
      const int* rows = path_rate_rows_.data();
      const int nonzeros = path_rate_nonzeros_;
      const double* x = path_rate_double_.data();
      // The rows of the table run on to a multiple of 4 with zeros. The
      // nonzero rows' columns and factors first, then eight points at a
      // time while the table has them (eight independent sums), then four.
      const std::size_t stride = static_cast<std::size_t>(block.stride);
      const double** columns = scan_columns_.data();
      double* factor = scan_factor_.data();
      for (int e = 0; e < nonzeros; ++e) {
        columns[e] = block.coord + rows[e] * stride;
        factor[e] = x[rows[e]];
      }
      int c = 0;
      for (; c + 8 <= block.stride; c += 8) {
        double v0 = 0, v1 = 0, v2 = 0, v3 = 0, v4 = 0, v5 = 0, v6 = 0, v7 = 0;
        for (int e = 0; e < nonzeros; ++e) {
          const double* column = columns[e] + c;
          const double f = factor[e];
          v0 += column[0] * f;
          v1 += column[1] * f;
          v2 += column[2] * f;
          v3 += column[3] * f;
          v4 += column[4] * f;
          v5 += column[5] * f;
          v6 += column[6] * f;
          v7 += column[7] * f;
        }
        value[c] = v0;
        value[c + 1] = v1;
        value[c + 2] = v2;
        value[c + 3] = v3;
        value[c + 4] = v4;
        value[c + 5] = v5;
        value[c + 6] = v6;
        value[c + 7] = v7;
      }
      if (c < m) {
        double v0 = 0, v1 = 0, v2 = 0, v3 = 0;
        for (int e = 0; e < nonzeros; ++e) {
          const double* column = columns[e] + c;
          const double f = factor[e];
          v0 += column[0] * f;
          v1 += column[1] * f;
          v2 += column[2] * f;
          v3 += column[3] * f;
        }
        value[c] = v0;
        value[c + 1] = v1;
        value[c + 2] = v2;
        value[c + 3] = v3;
      }
    } else {
      // Over the nonzeros, the e-th of every point at a time (padded
      // with zeros to the same count).
      const int width = sparse_width_[i];
      const int* index = &sparse_index_[sparse_base_[i]];
      const double* entry = &sparse_value_[sparse_base_[i]];
      const double* x = path_rate_double_.data();
      // Each point's sum in a register (the points' sums are independent).
      for (int c = 0; c < m; ++c) {
        double v = 0;
        for (int e = 0; e < width; ++e) {
          const std::size_t at = static_cast<std::size_t>(e) * m + c;
          v += entry[at] * x[index[at]];
        }
        value[c] = v;
      }
    }
    const int a = node.pairs[2 * i] - block.first;
    const int b = node.pairs[2 * i + 1] - block.first;
    constexpr T kSmall = T(1) << 52;
    const bool rate_small = rate < Acc(kSmall) && rate > Acc(-kSmall);
    const double rate_double =
        rate_small ? static_cast<double>(static_cast<std::int64_t>(rate)) : 0;
    int* chosen = scan_chosen_.data();
    int count = 0;
    if (rate_small) {
      // Sigma1 D < 0, written without a branch per point.
      const double sign = node.det_sign > 0 ? 1.0 : -1.0;
      for (int c = 0; c < m; ++c) {
        chosen[count] = c;
        count += (rate_double + value[c]) * sign < 0.0;
      }
    } else {
      for (int c = 0; c < m; ++c) chosen[count++] = c;
    }
    if (count == 0) return true;
    if (!a0_known) {
      a0 = edge_start(node, i);
      a0_known = true;
    }
    const double a0_double = to_double(a0);
    for (int x = 0; x < count; ++x) {
      const int c = chosen[x];
      if (c == a || c == b) continue;
      if (best.found && rate_small &&
          surely_later(i, block, c, rate_double + value[c], a0_double, best)) {
        continue;
      }
      consider(node, i, block.first + c, rate,
               T(static_cast<std::int64_t>(value[c])), a0, best);
    }
    return true;
  }
}

// The points of support i (i = k) of a node that does not move, when
// every one is a candidate (Sigma1 = rate for all of them, of the sign of
// -D): those surely_later() cannot drop go to consider(). Returns false
// (nothing done) when |rate| is not below 2^52.
template <class T>
inline bool Traversal<T>::still_scan(const Node& node, int i, AccArg rate,
                                     AccArg a0, Event& best) {
  if constexpr (kBig<T>) {
    return false;
  } else {
    constexpr Acc kSmall = Acc(1) << 52;
    if (!(rate < kSmall && rate > -kSmall)) return false;
    const double sigma1 = static_cast<double>(static_cast<std::int64_t>(rate));
    const double a0_double = to_double(a0);
    const ScanBlock block = points_block(i);
    const int a = node.pairs[2 * i];
    const int b = node.pairs[2 * i + 1];
    for (int c = 0; c < m_[i]; ++c) {
      if (c == a || c == b) continue;
      if (best.found && surely_later(i, block, c, sigma1, a0_double, best)) {
        continue;
      }
      consider(node, i, c, rate, T(0), a0, best);
    }
    return true;
  }
}

// Whether the event of candidate point c of `block` of support i (i <= k;
// Sigma1 = `sigma1`, exact) comes surely after that of `best`, judged in
// doubles: t_c > t_best iff F = s0_best s1_c - s0_c s1_best > 0. s0_c =
// D w(c) + <c, X0> - a0 is formed in doubles with an error below E =
// 4 (n + 8) u (|D w(c)| + |c|_1 |X0|_max + |a0|), u = 2^-53 (each of its
// n + 4 roundings, and those of D, w(c), X0 and a0, costs at most u of one
// of these terms); F in doubles then errs by at most 3u (|s0_best s1_c| +
// |s0_c s1_best|) + E |s1_best| (1 + 3u), which the bound below exceeds.
// False when in doubt: consider() decides exactly.
template <class T>
inline bool Traversal<T>::surely_later(int i, const ScanBlock& block, int c,
                                       double sigma1, double a0_double,
                                       const Event& best) const {
  const int n = n_;
  const std::size_t stride = static_cast<std::size_t>(block.stride);
  double dot0 = 0;
  if (block.dense) {
    for (int r = 0; r < n; ++r) {
      dot0 += block.coord[r * stride + c] * path_start_double_[r];
    }
  } else {
    const int row = base_[i] + block.first + c;
    for (int e = nz_start_[row]; e < nz_start_[row + 1]; ++e) {
      dot0 += nz_value_double_[e] * path_start_double_[nz_index_[e]];
    }
  }
  const double lifted = det_double_ * lift_double_[base_[i] + block.first + c];
  const double s0 = (lifted + dot0) - a0_double;
  const double u = 1.1102230246251565e-16;  // 2^-53
  const double error0 =
      4.0 * (n + 8) * u *
      (std::fabs(lifted) + block.norm * path_start_max_ + std::fabs(a0_double));
  const double left = best.s0_double * sigma1;
  const double right = s0 * best.s1_double;
  const double bound = 16.0 * u * (std::fabs(left) + std::fabs(right)) +
                       error0 * std::fabs(best.s1_double) * (1.0 + 16.0 * u);
  return left - right > bound;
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
  const T s1 = narrow<T>(s1_wide);
  const int k = node.stage;
  const Acc s0 =
      wsub(wadd(wmul(node.det, lift(i, c, k)), Acc(start_dot(i, c, k))), a0);
  if (best.found) {
    // t_c < t_best iff s0_best s1_c < s0_c s1_best (both s1 of the sign
    // of -D); equal times go to the perturbation.
    const int order_of_times = compare_products(best.s0, s1, s0, best.s1);
    if (order_of_times > 0) return;
    if (order_of_times == 0) {
      Event candidate;
      candidate.s0 = s0;
      candidate.s1 = s1;
      candidate.support = i;
      candidate.point = c;
      if (!earlier_at_equal_times(candidate, best, node)) return;
    }
  }
  best.found = true;
  best.s0 = s0;
  best.s1 = s1;
  best.support = i;
  best.point = c;
  if constexpr (!kBig<T>) {
    best.s0_double = to_double(s0);
    best.s1_double = static_cast<double>(s1);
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
  const Acc numerator = event_numerator(node, i, b, c);
  const Acc det = node.det;
  const int det_sign = node.det_sign;
  if (numerator == 0) {
    pivot(s, i, a, b, false, c, numerator);
  } else if (numerator == det) {
    pivot(s, i, a, b, true, c, numerator);
  } else if (sign_of(numerator) == det_sign &&
             (det_sign > 0 ? numerator < det : numerator > det)) {
    ++stats_.splits;
    reserve_slots(top_ + 1);  // node.det and node.adj may move
    copy_slot(s, s + 1);
    ++top_;
    pivot(s, i, a, b, true, c, numerator);       // (c, b), followed second
    pivot(s + 1, i, a, b, false, c, numerator);  // (a, c), followed first
  } else if (sign_of(numerator) != det_sign) {
    if (a < c) {
      ++stats_.merges_followed;
      pivot(s, i, a, b, false, c, numerator);
    } else {
      ++stats_.merges_cut;
      --top_;
    }
  } else {
    if (b < c) {
      ++stats_.merges_followed;
      pivot(s, i, a, b, true, c, numerator);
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
