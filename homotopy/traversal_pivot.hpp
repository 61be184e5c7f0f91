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
  T* adj = adj_of(s);
  for (int l = 0; l < n; ++l) {
    if (l == k) continue;
    for (int r = 0; r < n; ++r) {
      adj[r + l * n] = narrow<T>(wmul(adj[r + l * n], dilation));
    }
  }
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

// `divisor.quotient` for a 64-bit dividend, in 64-bit steps: the candidate
// (a >> shift) inverse, accepted only when it times the divisor gives a
// without overflow (so it is the exact quotient).
inline bool quotient_64(const ExactDivisor& divisor, std::int64_t a,
                        std::int64_t& q) {
  const std::uint64_t shifted = static_cast<std::uint64_t>(a >> divisor.shift);
  const std::int64_t candidate =
      static_cast<std::int64_t>(shifted * divisor.inverse);
  std::int64_t back;
  if (__builtin_mul_overflow(candidate, divisor.divisor, &back) || back != a) {
    return false;
  }
  q = candidate;
  return true;
}

// Replaces the edge (a, b) of support i by (c, b) (leaves_a) or (a, c). Row i
// of E changes by u' = c - a (D' = N) or u' = b - c (D' = D - N):
//   G' = (D' G - G_col_i (u'^T G)) / D,   exact; column i is unchanged.
template <class T>
void Traversal<T>::pivot(std::size_t s, int i, int a, int b, bool leaves_a,
                         int c) {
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
  const Acc numerator = gamma_numerator(i, b, c, k, adj);
  const T new_det =
      leaves_a ? narrow<T>(numerator) : narrow<T>(wsub(det, numerator));
  bool small_change = false;
  if constexpr (std::is_same_v<T, std::int64_t>) {
    // n max|u'| max|G| below 2^62 (in doubles): u'^T G unchecked.
    std::uint64_t change_max = 0;
    for (int r = 0; r < n; ++r) {
      change_max = std::max(change_max, magnitude_64(edge_change_[r]));
    }
    small_change = static_cast<double>(change_max) * adj_max_ * n <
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
  for (int l = 0; l < n; ++l) {
    if (l == i) continue;
    const T change_l = narrow<T>(change_adj_[l]);
    if constexpr (std::is_same_v<T, std::int64_t>) {
      // max|G| (|D'| + |u'^T G_col_l|) below 2^62 (in doubles, so below
      // 2^63 exactly): the numerators D' G - G_col_i u'^T G_col_l fit in 64
      // bits and are formed unchecked.
      const double bound =
          adj_max_ * (static_cast<double>(magnitude_64(new_det)) +
                      static_cast<double>(magnitude_64(change_l)));
      if (bound < 4611686018427387904.0 && (unit || by_inverse)) {
        for (int r = 0; r < n; ++r) {
          const std::int64_t num =
              new_det * adj[r + l * n] - adj[r + i * n] * change_l;
          std::int64_t quotient;
          if (unit) {
            quotient = det > 0 ? num : -num;
          } else if (!quotient_64(divisor, num, quotient)) {
            quotient = narrow<T>(exact_quotient(num, det));
          }
          adj[r + l * n] = quotient;
        }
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
  }
  det_[s] = new_det;
  if (leaves_a) {
    pairs[2 * i] = c;
  } else {
    pairs[2 * i + 1] = c;
  }
}

}  // namespace

}  // namespace brevanto
