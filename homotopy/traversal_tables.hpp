// The point tables of a traversal: every support's points and corners with
// their liftings, in the traversal's type, and the nonzero coordinates of
// each row. Part of homotopy/traversal.hpp.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "homotopy/traversal.hpp"

namespace brevanto {

namespace {

template <class T>
void Traversal<T>::setup() {
  const int n = n_;
  int rows = 0;
  number_supports(rows);
  coord_.assign(static_cast<std::size_t>(rows) * n, T(0));
  lift_.assign(static_cast<std::size_t>(rows), T(0));
  slot_coord_.assign(static_cast<std::size_t>(n + 1) * n, T(0));
  slot_lift_.assign(static_cast<std::size_t>(n) * (n + 1), T(0));
  for (int q = 1; q <= n; ++q) slot_coord_[q * n + (q - 1)] = T(1);
  for (int i = 0; i < n; ++i) place_support(i);
  index_nonzeros(rows);
  index_scan_table();

  lift_gap_.assign(n, T(0));
  path_start_.assign(n, T(0));
  path_rate_.assign(n, T(0));
  edge_change_.assign(n, T(0));
  change_adj_.assign(n, Acc(0));
  expansion_first_.assign(2 * n + 1, Acc(0));
  expansion_second_.assign(2 * n + 1, Acc(0));
  priority_first_.assign(2 * n + 1, 0);
  priority_second_.assign(2 * n + 1, 0);
  view_.assign(2 * n, 0);
  path_rate_double_.assign(n, 0.0);
  path_rate_rows_.assign(n, 0);
  path_start64_.assign(n, 0);
}

// The internal supports in stage order: their search support, size, first
// row and first priority; `rows` becomes the rows of all of them (m_i points
// and n + 1 corners each).
template <class T>
void Traversal<T>::number_supports(int& rows) {
  const int n = n_;
  orig_.resize(n);
  m_.resize(n);
  base_.resize(n);
  prio_base_.resize(n);
  d_.resize(n);
  rows = 0;
  point_total_ = 0;
  for (int i = 0; i < n; ++i) {
    orig_[i] = p_.stage_order(i + 1);
    const int s = orig_[i];
    m_[i] = p_.last_labels(s) - p_.first_labels(s) + 1;
    base_[i] = rows;
    prio_base_[i] = p_.first_labels(s) - 1;
    rows += m_[i] + n + 1;
    point_total_ = std::max(point_total_, p_.last_labels(s));
  }
}

// The rows of internal support i: its points with their weights, then its
// corner simplex v + d e_q (q = 0..n; v the componentwise minimum, d the
// largest sum of (a - v)) lifted by d lambda_i(q), and lambda_i itself for
// the slot points.
template <class T>
void Traversal<T>::place_support(int i) {
  const int n = n_;
  const int s = orig_[i];
  const int first = p_.first_labels(s);
  std::vector<T> v(n);
  for (int r = 0; r < n; ++r) v[r] = p_.points(r + 1, first);
  for (int idx = 0; idx < m_[i]; ++idx) {
    for (int r = 0; r < n; ++r) {
      const T x = p_.points(r + 1, first + idx);
      if (x < v[r]) v[r] = x;
    }
  }
  Acc d = 0;
  for (int idx = 0; idx < m_[i]; ++idx) {
    Acc sum = 0;
    for (int r = 0; r < n; ++r) {
      sum = wadd(sum, wsub(p_.points(r + 1, first + idx), v[r]));
    }
    if (sum > d) d = sum;
  }
  d_[i] = narrow<T>(d);
  for (int idx = 0; idx < m_[i]; ++idx) {
    T* row = &coord_[static_cast<std::size_t>(base_[i] + idx) * n];
    for (int r = 0; r < n; ++r) row[r] = p_.points(r + 1, first + idx);
    if constexpr (kBig<T>) {
      lift_[base_[i] + idx] = p_.wide_weights.p != nullptr
                                  ? p_.wide_weights(first + idx)
                                  : widen<Big>(p_.weights(first + idx));
    } else {
      lift_[base_[i] + idx] = narrow<T>(p_.weights(first + idx));
    }
  }
  for (int q = 0; q <= n; ++q) {
    const int row_index = base_[i] + m_[i] + q;
    T* row = &coord_[static_cast<std::size_t>(row_index) * n];
    for (int r = 0; r < n; ++r) row[r] = v[r];
    if (q > 0) row[q - 1] = narrow<T>(wadd(v[q - 1], d));
    const T lambda = narrow<T>(p_.slot_liftings(q + 1, i + 1));
    lift_[row_index] = narrow<T>(wmul(d_[i], lambda));
    slot_lift_[i * (n + 1) + q] = lambda;
  }
}

// The nonzero coordinates of every row of coord_, row by row.
template <class T>
void Traversal<T>::index_nonzeros(int rows) {
  const int n = n_;
  nz_start_.assign(static_cast<std::size_t>(rows) + 1, 0);
  nz_index_.clear();
  nz_value_.clear();
  for (int row = 0; row < rows; ++row) {
    nz_start_[row] = static_cast<int>(nz_index_.size());
    for (int r = 0; r < n; ++r) {
      const T x = coord_[static_cast<std::size_t>(row) * n + r];
      if (x != 0) {
        nz_index_.push_back(r);
        nz_value_.push_back(x);
      }
    }
  }
  nz_start_[rows] = static_cast<int>(nz_index_.size());
}

// The scan's table of the points in doubles (the GMP tier has none) and
// the nonzero coordinates in 64 bits. Every coordinate of a point is a
// 32-bit input coordinate; the corners (dilations up to n 2^33) stay out of
// the double table.
template <class T>
void Traversal<T>::index_scan_table() {
  if constexpr (!kBig<T>) {
    const int n = n_;
    scan_base_.assign(n, 0);
    scan_norm_.assign(n, 0.0);
    std::size_t size = 0;
    int largest = 0;
    for (int i = 0; i < n; ++i) {
      scan_base_[i] = size;
      size += static_cast<std::size_t>(padded(m_[i])) * n;
      largest = std::max(largest, padded(m_[i]));
    }
    scan_coord_.assign(size, 0.0);
    const int corner_stride = padded(n + 1);
    corner_coord_.assign(static_cast<std::size_t>(n) * corner_stride * n, 0.0);
    corner_norm_.assign(n, 0.0);
    for (int i = 0; i < n; ++i) {
      double* block =
          &corner_coord_[static_cast<std::size_t>(i) * corner_stride * n];
      for (int q = 0; q <= n; ++q) {
        const T* x =
            &coord_[static_cast<std::size_t>(base_[i] + m_[i] + q) * n];
        double norm = 0;
        for (int r = 0; r < n; ++r) {
          const double value =
              static_cast<double>(static_cast<std::int64_t>(x[r]));
          block[static_cast<std::size_t>(r) * corner_stride + q] = value;
          norm += value < 0 ? -value : value;
        }
        corner_norm_[i] = std::max(corner_norm_[i], norm);
      }
    }
    point_coord64_.assign(size, 0);
    lift_double_.assign(lift_.size(), 0.0);
    for (std::size_t row = 0; row < lift_.size(); ++row) {
      lift_double_[row] = static_cast<double>(lift_[row]);
    }
    path_start_double_.assign(n, 0.0);
    start_unchecked_.assign(n, 0);
    largest = std::max(largest, corner_stride);
    scan_value_.assign(static_cast<std::size_t>(largest), 0.0);
    scan_chosen_.assign(static_cast<std::size_t>(largest), 0);
    scan_columns_.assign(n, nullptr);
    scan_factor_.assign(n, 0.0);
    scan_dense_.assign(n, 0);
    path_rate64_.assign(n, 0);
    for (int i = 0; i < n; ++i) {
      double* block = &scan_coord_[scan_base_[i]];
      for (int c = 0; c < m_[i]; ++c) {
        const T* x = &coord_[static_cast<std::size_t>(base_[i] + c) * n];
        double norm = 0;
        for (int r = 0; r < n; ++r) {
          point_coord64_[scan_base_[i] + static_cast<std::size_t>(c) * n + r] =
              static_cast<std::int64_t>(x[r]);
          const double value =
              static_cast<double>(static_cast<std::int64_t>(x[r]));
          block[static_cast<std::size_t>(r) * padded(m_[i]) + c] = value;
          norm += value < 0 ? -value : value;
        }
        scan_norm_[i] = std::max(scan_norm_[i], norm);
      }
      // Dense: over half the coordinates of its points nonzero.
      const int nonzeros = nz_start_[base_[i] + m_[i]] - nz_start_[base_[i]];
      scan_dense_[i] = 2 * nonzeros > m_[i] * n;
    }
    index_sparse_table();
    nz_value64_.resize(nz_value_.size());
    nz_value_double_.resize(nz_value_.size());
    for (std::size_t e = 0; e < nz_value_.size(); ++e) {
      nz_value64_[e] = narrow<std::int64_t>(nz_value_[e]);
      nz_value_double_[e] = static_cast<double>(nz_value64_[e]);
    }
  }
}

template <class T>
void Traversal<T>::index_sparse_table() {
  const int n = n_;
  sparse_width_.assign(n, 0);
  sparse_base_.assign(n, 0);
  std::size_t size = 0;
  for (int i = 0; i < n; ++i) {
    sparse_base_[i] = size;
    if (scan_dense_[i]) continue;
    int width = 0;
    for (int c = 0; c < m_[i]; ++c) {
      const int row = base_[i] + c;
      width = std::max(width, nz_start_[row + 1] - nz_start_[row]);
    }
    sparse_width_[i] = width;
    size += static_cast<std::size_t>(width) * m_[i];
  }
  sparse_index_.assign(size, 0);
  sparse_value_.assign(size, 0.0);
  for (int i = 0; i < n; ++i) {
    const int m = m_[i];
    for (int c = 0; c < m && !scan_dense_[i]; ++c) {
      const int row = base_[i] + c;
      for (int e = nz_start_[row]; e < nz_start_[row + 1]; ++e) {
        const std::size_t at =
            sparse_base_[i] + static_cast<std::size_t>(e - nz_start_[row]) * m +
            c;
        sparse_index_[at] = nz_index_[e];
        sparse_value_[at] =
            static_cast<double>(static_cast<std::int64_t>(nz_value_[e]));
      }
    }
  }
}

// <point, x> over the point's nonzero coordinates.
template <class T>
inline T Traversal<T>::point_dot(int i, int idx, int k, const T* x) const {
  if (i > k) {
    const int q = idx - m_[i];
    return q > 0 ? x[q - 1] : T(0);
  }
  const int row = base_[i] + idx;
  if constexpr (sizeof(T) == sizeof(std::int64_t)) {
    // 64-bit steps; one check of the collected overflow flags at the end.
    std::int64_t sum = 0;
    bool overflow = false;
    for (int e = nz_start_[row]; e < nz_start_[row + 1]; ++e) {
      std::int64_t product;
      overflow |=
          __builtin_mul_overflow(nz_value_[e], x[nz_index_[e]], &product);
      overflow |= __builtin_add_overflow(sum, product, &sum);
    }
    if (overflow) throw ArithmeticOverflow{};
    return sum;
  } else {
    Acc sum = 0;
    for (int e = nz_start_[row]; e < nz_start_[row + 1]; ++e) {
      sum = wadd(sum, wmul(nz_value_[e], x[nz_index_[e]]));
    }
    return sum;
  }
}

// <point, X0>: without checks when the node's bound allows it for support
// i (start_unchecked_: every partial sum below 2^62), over the dense row or
// the nonzeros; else in checked 64-bit steps when X0 fits in 64 bits, in the
// 128-bit tier too (a sum that leaves 64 bits is formed again in 128); else
// in the traversal's type.
template <class T>
inline T Traversal<T>::start_dot(int i, int idx, int k) const {
  if constexpr (!kBig<T>) {
    if (i <= k && idx < m_[i] && start_unchecked_[i]) {
      const int n = n_;
      std::int64_t sum = 0;
      if (scan_dense_[i]) {
        const std::int64_t* row =
            &point_coord64_[scan_base_[i] + static_cast<std::size_t>(idx) * n];
        for (int r = 0; r < n; ++r) sum += row[r] * path_start64_[r];
      } else {
        const int row = base_[i] + idx;
        for (int e = nz_start_[row]; e < nz_start_[row + 1]; ++e) {
          sum += nz_value64_[e] * path_start64_[nz_index_[e]];
        }
      }
      return sum;
    }
  }
  if constexpr (std::is_same_v<T, Wide>) {
    if (path_start_fits_ && i <= k) {
      const int row = base_[i] + idx;
      std::int64_t sum = 0;
      bool overflow = false;
      for (int e = nz_start_[row]; e < nz_start_[row + 1]; ++e) {
        std::int64_t product;
        overflow |= __builtin_mul_overflow(
            nz_value64_[e], path_start64_[nz_index_[e]], &product);
        overflow |= __builtin_add_overflow(sum, product, &sum);
      }
      if (!overflow) return sum;
    }
  }
  return point_dot(i, idx, k, path_start_.data());
}

}  // namespace

}  // namespace brevanto
