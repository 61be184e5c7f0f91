// The exact updates of a slot: a pivot (an edge of one support changes one
// end) and a transport (the next stage begins), both on D and G in the
// traversal's type. Part of homotopy/traversal.hpp.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "homotopy/traversal.hpp"

namespace brevanto {

namespace {

// Into stage k + 1 (k = stage_[s]): the slot edge (e_p, e_q) of support k + 1
// becomes the corner edge (s_p, s_q), its row multiplied by d = d_{k+1}:
// D' = d D, and every column of G but column k + 1 is multiplied by d.
template <class T>
void Traversal<T>::transport(std::size_t s) {
  const int n = n_;
  const int k = ++stage_[s];
  const T dilation = d_[k];
  det_[s] = narrow<T>(wmul(det_[s], dilation));
  // X0 = G r0: the columns of G but k, and the lifting of the new corners
  // (row k of r0), are multiplied by d.
  T* start = start_of(s);
  for (int r = 0; r < n; ++r) start[r] = narrow<T>(wmul(start[r], dilation));
  T* adj = adj_of(s);
  for (int l = 0; l < n; ++l) {
    if (l == k) continue;
    for (int r = 0; r < n; ++r) {
      adj[r + l * n] = narrow<T>(wmul(adj[r + l * n], dilation));
    }
  }
  fold_columns(s);
}

// N = <c - b, G_col_i> for point c and the edge end b of support i at stage
// k: the event's gamma = N / D.
template <class T>
inline typename Traversal<T>::Acc Traversal<T>::gamma_numerator(int i, int b,
                                                                int c, int k,
                                                                const T* adj) {
  const int n = n_;
  const T* pb = coord(i, b, k);
  const T* pc = coord(i, c, k);
  Acc numerator = 0;
  for (int r = 0; r < n; ++r) {
    numerator =
        wadd(numerator, wmul(narrow<T>(wsub(pc[r], pb[r])), adj[r + i * n]));
  }
  return numerator;
}

// N of the node's event (c joins the edge of support i, whose end b
// stays): in 64 bits without checks when (|c|_1 + |b|_1) max|G_col_i| is
// below 2^62, which bounds every partial sum.
template <class T>
inline typename Traversal<T>::Acc Traversal<T>::event_numerator(
    const Node& node, int i, int b, int c) {
  const int k = node.stage;
  if constexpr (std::is_same_v<T, std::int64_t>) {
    const double column_max = static_cast<double>(fold_of(node.slot)[i]) + 1.0;
    const double norm = point_norm(i, b, k) + point_norm(i, c, k);
    if (norm * column_max < 4611686018427387904.0) {  // 2^62
      const int n = n_;
      const T* pb = coord(i, b, k);
      const T* pc = coord(i, c, k);
      const T* column = node.adj + static_cast<std::size_t>(i) * n;
      std::int64_t sum = 0;
      for (int r = 0; r < n; ++r) sum += (pc[r] - pb[r]) * column[r];
#ifndef NDEBUG
      if (Acc(sum) != gamma_numerator(i, b, c, k, node.adj)) {
        fatal_internal("the event's numerator in 64 bits is wrong");
      }
#endif
      return sum;
    }
  }
  return gamma_numerator(i, b, c, k, node.adj);
}

// X0 = G r0 of slot s formed in full.
template <class T>
void Traversal<T>::form_start(std::size_t s) {
  const int n = n_;
  const int k = stage_[s];
  const int* pairs = pairs_of(s);
  const T* adj = adj_of(s);
  T* start = start_of(s);
  for (int j = 0; j < n; ++j) {
    lift_gap_[j] =
        narrow<T>(wsub(lift(j, pairs[2 * j + 1], k), lift(j, pairs[2 * j], k)));
  }
  for (int r = 0; r < n; ++r) {
    Acc sum = 0;
    for (int j = 0; j < n; ++j) {
      sum = wadd(sum, wmul(adj[r + j * n], lift_gap_[j]));
    }
    start[r] = narrow<T>(sum);
  }
}

#ifndef NDEBUG
// The kept X0 of slot s against X0 formed in full.
template <class T>
void Traversal<T>::check_start(std::size_t s) {
  const int n = n_;
  std::vector<T> kept(start_of(s), start_of(s) + n);
  form_start(s);
  for (int r = 0; r < n; ++r) {
    if (kept[r] != start_of(s)[r]) fatal_internal("the kept X0 is wrong");
  }
}
#endif

// The pivot's change of X0 = G r0 in O(n): row i of E changes by u'
// (edge_change_) and r0_i by delta, so with g = G_col_i (which the pivot
// keeps) and u'^T g = D' - D (D = det, the determinant before the pivot),
//   X0' = G' r0' = (D' X0 - g <u', X0>) / D + delta g,   exact.
template <class T>
void Traversal<T>::update_start(std::size_t s, int i, TArg det, TArg new_det,
                                TArg delta, const ExactDivisor& divisor,
                                bool by_inverse) {
  const int n = n_;
  T* start = start_of(s);
  const T* column = adj_of(s) + static_cast<std::size_t>(i) * n;
  Acc change = 0;
  for (int r = 0; r < n; ++r) {
    change = wadd(change, wmul(edge_change_[r], start[r]));
  }
  const bool unit = det == T(1) || det == T(-1);
  for (int r = 0; r < n; ++r) {
    const Acc num =
        wsub(wmul(Acc(new_det), Acc(start[r])), wmul(Acc(column[r]), change));
    Acc quotient;
    if (unit) {
      quotient = det > 0 ? num : wsub(Acc(0), num);
    } else {
      std::int64_t q64 = 0;
      if constexpr (!kBig<T>) {
        if (by_inverse && divisor.quotient(num, q64)) {
          start[r] = narrow<T>(wadd(Acc(q64), wmul(delta, column[r])));
          continue;
        }
      }
      quotient = exact_quotient(num, Acc(det));
    }
    start[r] = narrow<T>(wadd(quotient, wmul(delta, column[r])));
  }
}

// The quotient a / divisor in 64-bit steps, (a >> shift) inverse, for a
// 64-bit a that the divisor divides: the numerators of the adjugate update
// are multiples of D, since the updated G is the adjugate of an integer
// matrix, and the quotient is at most |a|. A debug build checks the product.
inline std::int64_t quotient_64(const ExactDivisor& divisor, std::int64_t a) {
  const std::uint64_t shifted = static_cast<std::uint64_t>(a >> divisor.shift);
  const std::int64_t quotient =
      static_cast<std::int64_t>(shifted * divisor.inverse);
#ifndef NDEBUG
  std::int64_t back;
  if (__builtin_mul_overflow(quotient, divisor.divisor, &back) || back != a) {
    fatal_internal("an exact quotient of the adjugate update has a remainder");
  }
#endif
  return quotient;
}

// update_start in 64-bit steps without checks, when the magnitudes allow
// (max|u'| = change_max, max|X0| and max|G_col_i| bounded from above):
// n max|u'| max|X0| below 2^62 for <u', X0>, |D'| max|X0| + max|G_col_i|
// |<u', X0>| below 2^61 for the numerators, and |delta| max|G_col_i|
// below 2^61 for the term added to the quotients (at most the numerators
// in magnitude). False, with nothing changed, when they do not.
template <class T>
bool Traversal<T>::update_start_64(std::size_t s, int i, std::int64_t det,
                                   std::int64_t new_det, std::int64_t delta,
                                   const ExactDivisor& divisor,
                                   std::uint64_t change_max) {
  const int n = n_;
  std::int64_t* start = start_of(s);
  const std::int64_t* column = adj_of(s) + static_cast<std::size_t>(i) * n;
  std::uint64_t folded = 0;
  for (int r = 0; r < n; ++r) {
    folded |= static_cast<std::uint64_t>(start[r] ^ (start[r] >> 63));
  }
  const double start_max = static_cast<double>(folded) + 1.0;
  const double column_max = static_cast<double>(fold_of(s)[i]) + 1.0;
  constexpr double kHalf = 2305843009213693952.0;  // 2^61
  if (!(static_cast<double>(change_max) * start_max * n < 2 * kHalf) ||
      !(static_cast<double>(magnitude_64(delta)) * column_max < kHalf)) {
    return false;
  }
  std::int64_t change = 0;
  for (int r = 0; r < n; ++r) change += edge_change_[r] * start[r];
  if (!(static_cast<double>(magnitude_64(new_det)) * start_max +
            column_max * static_cast<double>(magnitude_64(change)) <
        kHalf)) {
    return false;
  }
  if (det == 1 || det == -1) {
    for (int r = 0; r < n; ++r) {
      const std::int64_t num = new_det * start[r] - column[r] * change;
      start[r] = (det > 0 ? num : -num) + delta * column[r];
    }
  } else {
    for (int r = 0; r < n; ++r) {
      const std::int64_t num = new_det * start[r] - column[r] * change;
      start[r] = quotient_64(divisor, num) + delta * column[r];
    }
  }
  return true;
}

// Replaces the edge (a, b) of support i by (c, b) (leaves_a) or (a, c). Row i
// of E changes by u' = c - a (D' = N) or u' = b - c (D' = D - N):
//   G' = (D' G - G_col_i (u'^T G)) / D,   exact; column i is unchanged.
template <class T>
void Traversal<T>::pivot(std::size_t s, int i, int a, int b, bool leaves_a,
                         int c, AccArg numerator) {
  const int n = n_;
  const int k = stage_[s];
  const T det = det_[s];
  T* adj = adj_of(s);
  int* pairs = pairs_of(s);
  const T* pa = coord(i, a, k);
  const T* pb = coord(i, b, k);
  const T* pc = coord(i, c, k);
  for (int r = 0; r < n; ++r) {
    edge_change_[r] = leaves_a ? narrow<T>(wsub(pc[r], pa[r]))
                               : narrow<T>(wsub(pb[r], pc[r]));
  }
  const T new_det =
      leaves_a ? narrow<T>(numerator) : narrow<T>(wsub(det, numerator));
  bool small_change = false;
  std::uint64_t change_max = 0;  // max|u'| (64-bit tier)
  // max|G|, bounded by one more than the bitwise or of x ^ (x >> 63) (|x|
  // for x >= 0, |x| - 1 below) over G, which the slot keeps by column (at
  // most twice max|G|).
  double adj_max = 0;
  std::uint64_t* fold = fold_of(s);
  if constexpr (std::is_same_v<T, std::int64_t>) {
    std::uint64_t folded = 0;
    for (int l = 0; l < n; ++l) folded |= fold[l];
    adj_max = static_cast<double>(folded + 1);
    // n max|u'| max|G| below 2^62 (in doubles): u'^T G unchecked.
    change_max = 0;
    for (int r = 0; r < n; ++r) {
      change_max = std::max(change_max, magnitude_64(edge_change_[r]));
    }
    small_change = static_cast<double>(change_max) * adj_max * n <
                   4611686018427387904.0;  // 2^62
    for (int l = 0; l < n && small_change; ++l) {
      std::int64_t sum = 0;
      for (int r = 0; r < n; ++r) sum += edge_change_[r] * adj[r + l * n];
      change_adj_[l] = l == i ? 0 : sum;
    }
  }
  for (int l = 0; l < n && !small_change; ++l) {
    change_adj_[l] =
        l == i ? Acc(0) : Acc(dot(edge_change_.data(), &adj[l * n], n));
  }
  const bool unit = det == T(1) || det == T(-1);  // no division needed
  // Otherwise by multiplication with the inverse of D where D and the
  // quotient fit in 64 bits (checked by the product), else in full.
  bool by_inverse = false;
  if constexpr (!kBig<T>) by_inverse = !unit && fits_64(det);
  const ExactDivisor divisor(by_inverse ? to_64(det) : 1);
  const bool same_det = new_det == det;
  for (int l = 0; l < n; ++l) {
    if (l == i) continue;
    // With u'^T G_col_l = 0 and D' = D the column stays (D G_col_l / D).
    if (same_det && change_adj_[l] == 0) continue;
    const T change_l = narrow<T>(change_adj_[l]);
    if constexpr (std::is_same_v<T, std::int64_t>) {
      // max|G| (|D'| + |u'^T G_col_l|) below 2^62 (in doubles, so below
      // 2^63 exactly): the numerators D' G - G_col_i u'^T G_col_l fit in 64
      // bits and are formed unchecked.
      const double bound =
          adj_max * (static_cast<double>(magnitude_64(new_det)) +
                     static_cast<double>(magnitude_64(change_l)));
      if (bound < 4611686018427387904.0 && (unit || by_inverse)) {
        std::uint64_t folded = 0;
        if (unit) {
          for (int r = 0; r < n; ++r) {
            const std::int64_t num =
                new_det * adj[r + l * n] - adj[r + i * n] * change_l;
            const std::int64_t quotient = det > 0 ? num : -num;
            adj[r + l * n] = quotient;
            folded |= static_cast<std::uint64_t>(quotient ^ (quotient >> 63));
          }
        } else {
          for (int r = 0; r < n; ++r) {
            const std::int64_t num =
                new_det * adj[r + l * n] - adj[r + i * n] * change_l;
            const std::int64_t quotient = quotient_64(divisor, num);
            adj[r + l * n] = quotient;
            folded |= static_cast<std::uint64_t>(quotient ^ (quotient >> 63));
          }
        }
        fold[l] = folded;
        continue;
      }
    }
    for (int r = 0; r < n; ++r) {
      const Acc num =
          wsub(wmul(new_det, adj[r + l * n]), wmul(adj[r + i * n], change_l));
      if constexpr (!kBig<T>) {
        std::int64_t quotient;
        if (by_inverse && divisor.quotient(num, quotient)) {
          adj[r + l * n] = quotient;
          continue;
        }
      }
      adj[r + l * n] = narrow<T>(unit ? (det > 0 ? num : wsub(0, num))
                                      : exact_quotient(num, det));
    }
    fold[l] = fold_column(adj + l * n, n);
  }
  det_[s] = new_det;
  if (leaves_a) {
    pairs[2 * i] = c;
  } else {
    pairs[2 * i + 1] = c;
  }
  // X0 in O(n) from the old one; where a step of that leaves the type
  // (the new X0 may still fit), in full as the slot now stands.
  try {
    // r0_i = w(b) - w(a) becomes w(b) - w(c) or w(c) - w(a).
    const T delta = leaves_a ? narrow<T>(wsub(lift(i, a, k), lift(i, c, k)))
                             : narrow<T>(wsub(lift(i, c, k), lift(i, b, k)));
    if constexpr (std::is_same_v<T, std::int64_t>) {
      if (update_start_64(s, i, det, new_det, delta, divisor, change_max)) {
        return;
      }
    }
    update_start(s, i, det, new_det, delta, divisor, by_inverse);
  } catch (const ArithmeticOverflow&) {
    form_start(s);
  }
}

}  // namespace

}  // namespace brevanto
