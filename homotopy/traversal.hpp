// The traversal of the homotopy search, in each exact tier of
// arithmetic/checked_integer.hpp: checked 64-bit and 128-bit integers
// (homotopy/track_mixed_cells.cpp) and GMP integers
// (homotopy/track_cells_gmp.cpp). Only those two files include this header.
// Its definitions have internal linkage, so each file compiles its own
// instantiations: the GMP tier's do not change how the machine-integer tiers
// are optimized.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "arithmetic/checked_integer.hpp"
#include "common/cell_store.hpp"
#include "common/constants.hpp"
#include "common/fatal.hpp"
#include "common/search_control.hpp"
#include "homotopy/track_mixed_cells.hpp"
#include "parallel/piece_cells.hpp"
#include "parallel/splitting_pieces.hpp"

namespace brevanto {

namespace {

// The traversal in arithmetic type T (std::int64_t, Wide or Big); its sums
// and products are of type Accumulator<T>.
//
// Supports are numbered 0..n-1 in stage order ("internal" supports). Within
// internal support i, index 0..m_i-1 is the i-th support's point (label
// first_i + index) and index m_i + q (q = 0..n) its corner q: during stage
// i the corner v_i + d_i e_q lifted by d_i lambda_i(q) + t, before stage i
// the slot point e_q lifted by lambda_i(q). At stage k the points of
// internal support i are: indices 0..m_i-1 (i < k), 0..m_i+n (i = k),
// m_i..m_i+n (i > k).
template <class T>
class Traversal {
  using Acc = Accumulator<T>;
  using AccArg = ArgOf<Acc>;
  using TArg = ArgOf<T>;

 public:
  // `control` (may be null): run() polls it every kControlNodes nodes with
  // `cells`, so the traversal must run on the calling thread and `cells`
  // be the final store.
  Traversal(const HomotopyProblem& p, CellStore& cells,
            std::int32_t& cell_count, HomotopyStats& stats,
            HomotopyObserver observer, void* context,
            SearchControl* control = nullptr)
      : p_(p),
        n_(p.n),
        cells_(&cells),
        cell_count_(&cell_count),
        stats_(stats),
        observer_(observer),
        context_(context),
        control_(control) {}

  void run();

  // The pieces of a parallel traversal. A pending piece is one stack slot;
  // its subtree (the slot, the slots its events push, and so on) is
  // independent of every other slot's, and the one-thread traversal
  // finishes the subtree of a slot before it takes the slot below.
  struct Slot {
    int stage = 0;
    std::vector<int> pairs;
    T det = 0;
    std::vector<T> adj;
  };
  // Tables and the root slot (stage 1), as run() starts.
  void start();
  std::size_t depth() const { return top_; }
  // One event of the top slot.
  void step() { analyse_top(); }
  // Every event of the slots on the stack, top first.
  void finish() {
    while (top_ > 0) analyse_top();
  }
  void save_slot(std::size_t s, Slot& out);
  void push_slot(const Slot& in);
  // Removes the bottom slot (the one the traversal would take last) into
  // `out`.
  void take_bottom(Slot& out);
  void clear_stack() { top_ = 0; }
  // Cells go to `cells` (from cell `cell_count` + 1 on) from now on.
  void bind_cells(CellStore& cells, std::int32_t& cell_count) {
    cells_ = &cells;
    cell_count_ = &cell_count;
  }

 private:
  // Point tables.
  const T* coord(int i, int idx, int k) const {
    if (i > k) return &slot_coord_[(idx - m_[i]) * n_];
    return &coord_[(base_[i] + idx) * n_];
  }
  // <point, x> over the point's nonzero coordinates.
  T point_dot(int i, int idx, int k, const T* x) const {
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
  T lift(int i, int idx, int k) const {
    if (i > k) return slot_lift_[i * (n_ + 1) + idx - m_[i]];
    return lift_[base_[i] + idx];
  }
  int delta(int i, int idx, int k) const { return i == k && idx >= m_[i]; }
  int priority(int i, int idx) const {
    return idx < m_[i] ? prio_base_[i] + idx
                       : point_total_ + i * (n_ + 1) + (idx - m_[i]);
  }
  T weight_scale(int i, int idx, int k) const {
    return (i == k && idx >= m_[i]) ? d_[i] : T(1);
  }

  // Stack slots: stage, 2n pair indices, D, G (n x n, column-major).
  void reserve_slots(std::size_t count);
  int* pairs_of(std::size_t s) { return &pairs_[s * 2 * n_]; }
  T* adj_of(std::size_t s) { return &adj_[s * n_ * n_]; }
  void copy_slot(std::size_t from, std::size_t to);

  void setup();
  void analyse_top();
  bool earlier(AccArg s0c, TArg s1c, int ic, int c, AccArg s0d, TArg s1d,
               int id, int dd, const int* pairs, TArg D, const T* G, int k);
  int coefficients(int i, int c, const int* pairs, TArg D, const T* G, int k,
                   Acc* coef, int* prio);
  void pivot(std::size_t s, int i, int a, int b, bool leaves_a, int c);
  void transport(std::size_t s);
  void record(const int* pairs);
  void observe(std::size_t s);

  const HomotopyProblem& p_;
  const int n_;
  CellStore* cells_;
  std::int32_t* cell_count_;
  HomotopyStats& stats_;
  HomotopyObserver observer_;
  void* context_;
  SearchControl* control_;

  std::vector<int> orig_;       // n: search support of internal support i
  std::vector<int> m_;          // n: points of internal support i
  std::vector<int> base_;       // n: first row of support i in coord_/lift_
  std::vector<int> prio_base_;  // n: priority of index 0 of support i
  int point_total_ = 0;         // largest label: first slot priority
  std::vector<T> d_;            // n: dilation d_i of the corner simplex
  std::vector<T> coord_;        // (m_i + n + 1) rows per support, n each
  std::vector<T> lift_;         // lifting of each row (corners: d_i lambda)
  std::vector<int> nz_start_;   // rows + 1: nonzero coordinates of row r
  std::vector<int> nz_index_;   // are nz_start_[r] .. nz_start_[r+1]-1:
  std::vector<T> nz_value_;     // coordinate (0-based) and value
  std::vector<T> slot_coord_;   // (n + 1) x n: e_0 = 0, e_q
  std::vector<T> slot_lift_;    // n x (n + 1): lambda_i(q)

  // Stack.
  std::size_t top_ = 0;  // slots in use
  std::size_t capacity_ = 0;
  std::vector<int> stage_;
  std::vector<int> pairs_;
  std::vector<T> det_;
  std::vector<T> adj_;

  // Scratch of one node.
  std::vector<T> r0_, x0_, x1_, row_;
  std::vector<Acc> uG_;
  std::vector<Acc> coef_c_, coef_d_;
  std::vector<int> prio_c_, prio_d_;
  std::vector<std::int32_t> view_;
  // The GMP tier's scan forms a sum for every point, and most points are no
  // candidates: it forms them in these, which keep their storage.
  Acc scan_dot_ = 0;
  Acc scan_sum_ = 0;
};

template <class T>
void Traversal<T>::setup() {
  const int n = n_;
  orig_.resize(n);
  m_.resize(n);
  base_.resize(n);
  prio_base_.resize(n);
  d_.resize(n);
  int rows = 0;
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
  coord_.assign(static_cast<std::size_t>(rows) * n, T(0));
  lift_.assign(static_cast<std::size_t>(rows), T(0));
  slot_coord_.assign(static_cast<std::size_t>(n + 1) * n, T(0));
  slot_lift_.assign(static_cast<std::size_t>(n) * (n + 1), T(0));
  for (int q = 1; q <= n; ++q) slot_coord_[q * n + (q - 1)] = T(1);

  for (int i = 0; i < n; ++i) {
    const int s = orig_[i];
    const int first = p_.first_labels(s);
    // Componentwise minimum v and dilation d = max sum (a - v).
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

  r0_.assign(n, T(0));
  x0_.assign(n, T(0));
  x1_.assign(n, T(0));
  row_.assign(n, T(0));
  uG_.assign(n, Acc(0));
  coef_c_.assign(2 * n + 1, Acc(0));
  coef_d_.assign(2 * n + 1, Acc(0));
  prio_c_.assign(2 * n + 1, 0);
  prio_d_.assign(2 * n + 1, 0);
  view_.assign(2 * n, 0);
}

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
  capacity_ = cap;
}

template <class T>
void Traversal<T>::copy_slot(std::size_t from, std::size_t to) {
  const int n = n_;
  stage_[to] = stage_[from];
  det_[to] = det_[from];
  const int* pf = pairs_of(from);
  int* pt = pairs_of(to);
  for (int q = 0; q < 2 * n; ++q) pt[q] = pf[q];
  const T* gf = adj_of(from);
  T* gt = adj_of(to);
  for (int q = 0; q < n * n; ++q) gt[q] = gf[q];
}

// Into stage k + 1 (k = stage_[s]): the slot edge (e_p, e_q) of support k + 1
// becomes the corner edge (s_p, s_q), its row multiplied by d = d_{k+1}:
// D' = d D, and every column of G but column k + 1 is multiplied by d.
template <class T>
void Traversal<T>::transport(std::size_t s) {
  const int n = n_;
  const int k = ++stage_[s];
  const T d = d_[k];
  det_[s] = narrow<T>(wmul(det_[s], d));
  T* G = adj_of(s);
  for (int l = 0; l < n; ++l) {
    if (l == k) continue;
    for (int r = 0; r < n; ++r) G[r + l * n] = narrow<T>(wmul(G[r + l * n], d));
  }
}

// Replaces the edge (a, b) of support i by (c, b) (leaves_a) or (a, c). Row i
// of E changes by u' = c - a (D' = N) or u' = b - c (D' = D - N):
//   G' = (D' G - G_col_i (u'^T G)) / D,   exact; column i is unchanged.
template <class T>
void Traversal<T>::pivot(std::size_t s, int i, int a, int b, bool leaves_a,
                         int c) {
  const int n = n_;
  const int k = stage_[s];
  const T D = det_[s];
  T* G = adj_of(s);
  int* pairs = pairs_of(s);
  const T* pa = coord(i, a, k);
  const T* pb = coord(i, b, k);
  const T* pc = coord(i, c, k);
  for (int r = 0; r < n; ++r) {
    row_[r] = leaves_a ? narrow<T>(wsub(pc[r], pa[r]))
                       : narrow<T>(wsub(pb[r], pc[r]));
  }
  // N = <c - b, G_col_i>; D' = N or D - N.
  Acc N = 0;
  for (int r = 0; r < n; ++r) {
    N = wadd(N, wmul(narrow<T>(wsub(pc[r], pb[r])), G[r + i * n]));
  }
  const T Dn = leaves_a ? narrow<T>(N) : narrow<T>(wsub(D, N));
  for (int l = 0; l < n; ++l) {
    uG_[l] = l == i ? Acc(0) : Acc(dot(row_.data(), &G[l * n], n));
  }
  const bool unit = D == T(1) || D == T(-1);  // no division needed
  for (int l = 0; l < n; ++l) {
    if (l == i) continue;
    const T ul = narrow<T>(uG_[l]);
    for (int r = 0; r < n; ++r) {
      const Acc num = wsub(wmul(Dn, G[r + l * n]), wmul(G[r + i * n], ul));
      G[r + l * n] = narrow<T>(unit ? (D > 0 ? num : wsub(0, num))
                                    : exact_quotient(num, D));
    }
  }
  det_[s] = Dn;
  if (leaves_a) {
    pairs[2 * i] = c;
  } else {
    pairs[2 * i + 1] = c;
  }
}

// The eps expansion of D * slack(c) for point c of support i (sparse): +D h(c)
// at pi(c); -N h(a_i) at pi(a_i); (N - D) h(b_i) at pi(b_i); for j != i,
// -Y_j h(a_j) at pi(a_j) and +Y_j h(b_j) at pi(b_j), with Y_j = <c - a_i,
// G_col_j> and N = <c - b_i, G_col_i>. Sorted by priority; returns the count.
template <class T>
int Traversal<T>::coefficients(int i, int c, const int* pairs, TArg D,
                               const T* G, int k, Acc* coef, int* prio) {
  const int n = n_;
  const int a = pairs[2 * i];
  const int b = pairs[2 * i + 1];
  const T* pa = coord(i, a, k);
  const T* pb = coord(i, b, k);
  const T* pc = coord(i, c, k);
  int count = 0;
  auto put = [&](int pr, AccArg value) {
    prio[count] = pr;
    coef[count] = value;
    ++count;
  };
  for (int r = 0; r < n; ++r) row_[r] = narrow<T>(wsub(pc[r], pa[r]));
  Acc N = 0;
  for (int r = 0; r < n; ++r) {
    N = wadd(N, wmul(narrow<T>(wsub(pc[r], pb[r])), G[r + i * n]));
  }
  put(priority(i, c), wmul(D, weight_scale(i, c, k)));
  put(priority(i, a), wsub(0, wmul(narrow<T>(N), weight_scale(i, a, k))));
  put(priority(i, b), wmul(narrow<T>(wsub(N, D)), weight_scale(i, b, k)));
  for (int j = 0; j < n; ++j) {
    if (j == i) continue;
    const T Y = dot(row_.data(), &G[j * n], n);
    const int aj = pairs[2 * j];
    const int bj = pairs[2 * j + 1];
    put(priority(j, aj), wsub(0, wmul(Y, weight_scale(j, aj, k))));
    put(priority(j, bj), wmul(Y, weight_scale(j, bj, k)));
  }
  for (int x = 1; x < count; ++x) {  // insertion sort by priority
    const int pr = prio[x];
    const Acc v = coef[x];
    int y = x - 1;
    while (y >= 0 && prio[y] > pr) {
      prio[y + 1] = prio[y];
      coef[y + 1] = coef[y];
      --y;
    }
    prio[y + 1] = pr;
    coef[y + 1] = v;
  }
  return count;
}

// Whether the event of c (support ic) comes strictly before that of d
// (support id). Both slacks fall (s1 has the sign of -D for both), t_c =
// -s0c / s1c: t_c < t_d iff s0d s1c < s0c s1d, and on equality the first
// priority where the eps coefficients differ decides the same way.
template <class T>
bool Traversal<T>::earlier(AccArg s0c, TArg s1c, int ic, int c, AccArg s0d,
                           TArg s1d, int id, int dd, const int* pairs, TArg D,
                           const T* G, int k) {
  const int first = compare_products(s0d, s1c, s0c, s1d);
  if (first != 0) return first < 0;
  ++stats_.perturbation_ties;
  const int nc =
      coefficients(ic, c, pairs, D, G, k, coef_c_.data(), prio_c_.data());
  const int nd =
      coefficients(id, dd, pairs, D, G, k, coef_d_.data(), prio_d_.data());
  int x = 0;
  int y = 0;
  // Walk both sorted expansions together, priority by priority.
  while (x < nc || y < nd) {
    Acc cc = 0;
    Acc cd = 0;
    if (y >= nd || (x < nc && prio_c_[x] < prio_d_[y])) {
      cc = coef_c_[x++];
    } else if (x >= nc || prio_d_[y] < prio_c_[x]) {
      cd = coef_d_[y++];
    } else {
      cc = coef_c_[x++];
      cd = coef_d_[y++];
    }
    const int order = compare_products(cd, s1c, cc, s1d);
    if (order != 0) return order < 0;
  }
  fatal_internal("homotopy event times tie under the perturbation");
}

template <class T>
void Traversal<T>::record(const int* pairs) {
  if (*cell_count_ == std::numeric_limits<std::int32_t>::max()) {
    fatal_internal("cell count passes the 32-bit range");
  }
  const std::int32_t cell = ++*cell_count_;
  reserve_cell(*cells_, cell);
  const IMat store = cell_store_view(*cells_);
  const int left = 2 * cell - 1;
  for (int i = 0; i < n_; ++i) {
    const int s = orig_[i];
    const std::int32_t a = p_.first_labels(s) + pairs[2 * i];
    const std::int32_t b = p_.first_labels(s) + pairs[2 * i + 1];
    store(s, left) = a < b ? a : b;
    store(s, left + 1) = a < b ? b : a;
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
  HomotopyNode node;
  node.stage = stage_[s] + 1;
  node.pairs = view_.data();
  const Acc D = det_[s];
  node.determinant = D > INT64_MAX   ? INT64_MAX
                     : D < INT64_MIN ? INT64_MIN
                                     : to_64(D);
  observer_(context_, node);
}

// One step on the top piece: its next event, or its end.
template <class T>
void Traversal<T>::analyse_top() {
  const int n = n_;
  const std::size_t s = top_ - 1;
  if (observer_ != nullptr) observe(s);
  ++stats_.nodes;
  const int k = stage_[s];
  const int* pairs = pairs_of(s);
  const T D = det_[s];
  const T* G = adj_of(s);
  const int dsign = D > 0 ? 1 : -1;

  // X0 = G r0 (= D x at t = 0), r0_j = w(b_j) - w(a_j).
  for (int j = 0; j < n; ++j) {
    r0_[j] =
        narrow<T>(wsub(lift(j, pairs[2 * j + 1], k), lift(j, pairs[2 * j], k)));
  }
  for (int r = 0; r < n; ++r) {
    Acc sum = 0;
    for (int j = 0; j < n; ++j) sum = wadd(sum, wmul(G[r + j * n], r0_[j]));
    x0_[r] = narrow<T>(sum);
  }
  // X1 = G r1 (= D dx/dt): r1 is zero but at row k, where it is
  // delta(b_k) - delta(a_k).
  const int r1 = delta(k, pairs[2 * k + 1], k) - delta(k, pairs[2 * k], k);
  const bool moving = r1 != 0;
  if (moving) {
    for (int r = 0; r < n; ++r) {
      x1_[r] = r1 > 0 ? G[r + k * n] : T(-G[r + k * n]);
    }
  }

  // The earliest falling slack: Sigma1 = D (delta(c) - delta(a_i)) +
  // <c - a_i, X1> with Sigma1 D < 0; Sigma0 = D (w(c) - w(a_i)) +
  // <c - a_i, X0>.
  bool found = false;
  Acc best_s0 = 0;
  T best_s1 = 0;
  int best_i = -1;
  int best_c = -1;
  // Point c of support i with <c, X1> = dot1 and slack rate constant
  // rate = D (delta(c) - delta(a_i)) - <a_i, X1>: a candidate when
  // Sigma1 = rate + dot1 has the sign of -D.
  auto consider = [&](int i, int c, AccArg rate, TArg dot1, AccArg a0) {
    if constexpr (kBig<T>) {
      if (sign_of_sum(rate, dot1, scan_sum_) != -dsign) return;
    }
    const Acc s1w = accumulate<T>(rate, Acc(dot1));
    if (sign_of(s1w) != -dsign) return;
    const T s1 = narrow<T>(s1w);
    const Acc s0 = wsub(
        wadd(wmul(D, lift(i, c, k)), Acc(point_dot(i, c, k, x0_.data()))), a0);
    if (!found || earlier(s0, s1, i, c, best_s0, best_s1, best_i, best_c, pairs,
                          D, G, k)) {
      found = true;
      best_s0 = s0;
      best_s1 = s1;
      best_i = i;
      best_c = c;
    }
  };
  for (int i = 0; i < n; ++i) {
    // Without motion only support k's falling points (its points against
    // two corners) can be candidates.
    if (!moving && i != k) continue;
    const int a = pairs[2 * i];
    const int b = pairs[2 * i + 1];
    const int da = delta(i, a, k);
    const T a1 = moving ? point_dot(i, a, k, x1_.data()) : T(0);
    const Acc a0 =
        wadd(wmul(D, lift(i, a, k)), Acc(point_dot(i, a, k, x0_.data())));
    const Acc rate_points = wsub(wmul(D, T(-da)), Acc(a1));
    if (i > k) {
      // Slot points e_q: <e_q, X1> = X1(q).
      for (int q = 0; q <= n; ++q) {
        const int c = m_[i] + q;
        if (c == a || c == b) continue;
        consider(i, c, rate_points, q > 0 ? x1_[q - 1] : T(0), a0);
      }
      continue;
    }
    const int rows = base_[i];
    for (int c = 0; c < m_[i]; ++c) {
      if (c == a || c == b) continue;
      if (!moving) {
        consider(i, c, rate_points, T(0), a0);
        continue;
      }
      // <c, X1> over the nonzero coordinates, checked once at the end.
      const int row = rows + c;
      if constexpr (kBig<T>) {
        // In place, in a scratch integer.
        Big& dot = scan_dot_;
        dot = 0;
        for (int e = nz_start_[row]; e < nz_start_[row + 1]; ++e) {
          mpz_addmul(dot.get_mpz_t(), nz_value_[e].get_mpz_t(),
                     x1_[nz_index_[e]].get_mpz_t());
        }
        consider(i, c, rate_points, dot, a0);
        continue;
      }
      Acc dot1 = 0;
      for (int e = nz_start_[row]; e < nz_start_[row + 1]; ++e) {
        dot1 = accumulate<T>(dot1, wmul(nz_value_[e], x1_[nz_index_[e]]));
      }
      consider(i, c, rate_points, narrow<T>(dot1), a0);
    }
    if (i == k) {
      const Acc rate_corners = wsub(wmul(D, T(1 - da)), Acc(a1));
      for (int c = m_[i]; c <= m_[i] + n; ++c) {
        if (c == a || c == b) continue;
        consider(i, c, rate_corners,
                 moving ? point_dot(i, c, k, x1_.data()) : T(0), a0);
      }
    }
  }

  if (!found) {
    const bool inside = pairs[2 * k] < m_[k] && pairs[2 * k + 1] < m_[k];
    if (!inside) {
      ++stats_.diverged;
      --top_;
    } else if (k == n - 1) {
      record(pairs);
      --top_;
    } else {
      ++stats_.stage_cells;
      transport(s);
    }
    return;
  }

  // The event: c joins the edge (a, b) of support i. gamma = N / D with
  // N = <c - b, G_col_i> decides (0: (a, c) goes on; 1: (c, b) goes on;
  // between: both; below 0 or above 1: a merge, which this parent continues
  // only when its staying point has the smaller index).
  const int i = best_i;
  const int c = best_c;
  const int a = pairs[2 * i];
  const int b = pairs[2 * i + 1];
  const T* pb = coord(i, b, k);
  const T* pc = coord(i, c, k);
  Acc N = 0;
  for (int r = 0; r < n; ++r) {
    N = wadd(N, wmul(narrow<T>(wsub(pc[r], pb[r])), G[r + i * n]));
  }
  const Acc Dw = D;
  if (N == 0) {
    pivot(s, i, a, b, false, c);
  } else if (N == Dw) {
    pivot(s, i, a, b, true, c);
  } else if (sign_of(N) == dsign && (dsign > 0 ? N < Dw : N > Dw)) {
    ++stats_.splits;
    reserve_slots(top_ + 1);
    copy_slot(s, s + 1);
    ++top_;
    pivot(s, i, a, b, true, c);       // (c, b), followed second
    pivot(s + 1, i, a, b, false, c);  // (a, c), followed first
  } else if (sign_of(N) != dsign) {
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
void Traversal<T>::run() {
  start();
  if (control_ == nullptr) {
    while (top_ > 0) analyse_top();
    return;
  }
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
}

template <class T>
void Traversal<T>::take_bottom(Slot& out) {
  save_slot(0, out);
  const std::size_t n = static_cast<std::size_t>(n_);
  std::copy(stage_.begin() + 1, stage_.begin() + top_, stage_.begin());
  std::copy(det_.begin() + 1, det_.begin() + top_, det_.begin());
  std::copy(pairs_.begin() + 2 * n, pairs_.begin() + top_ * 2 * n,
            pairs_.begin());
  std::copy(adj_.begin() + n * n, adj_.begin() + top_ * n * n, adj_.begin());
  --top_;
}

template <class T>
void Traversal<T>::start() {
  const int n = n_;
  setup();
  reserve_slots(64);
  // Stage 0: slot j uses (e_0, e_j), row -e_j: E = -I, D = (-1)^n,
  // G = (-1)^(n-1) I; then into stage 1.
  top_ = 1;
  stage_[0] = -1;
  int* pairs = pairs_of(0);
  for (int j = 0; j < n; ++j) {
    pairs[2 * j] = m_[j];
    pairs[2 * j + 1] = m_[j] + j + 1;
  }
  det_[0] = n % 2 == 0 ? T(1) : T(-1);
  T* G = adj_of(0);
  for (int q = 0; q < n * n; ++q) G[q] = T(0);
  for (int j = 0; j < n; ++j) G[j + j * n] = n % 2 == 1 ? T(1) : T(-1);
  transport(0);
}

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
  const auto run_piece = [n, control](Worker& w, Entry& e, PieceCells& out,
                                      Split<Entry, PieceCells>& split) {
    if (!e.pending) {
      out = std::move(e.cells);
      return;
    }
    start_piece_cells(out, n);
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
  virtual void run(std::int64_t k, PieceCells& out) = 0;
  HomotopyStats stats;
};

namespace {

template <class T>
struct PiecesOf : PiecesBase {
  std::vector<PieceEntry<T>> entries;
  CellStore unused;
  std::int32_t unused_count = 0;
  std::unique_ptr<Traversal<T>> traversal;
  int n = 0;

  std::int64_t count() const override {
    return static_cast<std::int64_t>(entries.size());
  }
  void run(std::int64_t k, PieceCells& out) override {
    PieceEntry<T>& e = entries[static_cast<std::size_t>(k)];
    if (!e.pending) {
      out = std::move(e.cells);
      return;
    }
    start_piece_cells(out, n);
    traversal->bind_cells(out.store, out.count);
    traversal->clear_stack();
    traversal->push_slot(e.slot);
    traversal->finish();
    e.slot = typename Traversal<T>::Slot{};
  }
};

template <class T>
std::unique_ptr<PiecesBase> make_pieces(const HomotopyProblem& problem,
                                        std::size_t wanted) {
  std::unique_ptr<PiecesOf<T>> pieces(new PiecesOf<T>);
  pieces->n = problem.n;
  pieces->stats = stats_of_tier<T>();
  open_pieces<T>(problem, wanted, pieces->stats, pieces->entries);
  pieces->traversal.reset(new Traversal<T>(problem, pieces->unused,
                                           pieces->unused_count, pieces->stats,
                                           nullptr, nullptr));
  pieces->traversal->start();
  pieces->traversal->clear_stack();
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
