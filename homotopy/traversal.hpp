// The traversal of the homotopy search, in each exact tier of
// arithmetic/checked_integer.hpp: checked 64-bit and 128-bit integers
// (homotopy/track_mixed_cells.cpp) and GMP integers
// (homotopy/track_cells_gmp.cpp). Only those two files include it, through
// homotopy/parallel_traversal.hpp. Its definitions have internal linkage, so
// each file compiles its own instantiations: the GMP tier's do not change how
// the machine-integer tiers are optimized.
//
// The class is declared here; its members are defined, by what they do, in
//   traversal_tables.hpp   the point tables of a problem
//   traversal_stack.hpp    the stack of pending slots, the start and the run
//   traversal_node.hpp     one node: the path, the earliest event, its effect
//   traversal_pivot.hpp    the exact updates of a pivot and of a new stage
//   traversal_ties.hpp     equal event times under the symbolic perturbation
// which this header includes at its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "arithmetic/checked_integer.hpp"
#include "common/cell_store.hpp"
#include "common/search_control.hpp"
#include "homotopy/track_mixed_cells.hpp"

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
//
// A node is a slot of the stack: the stage k, the edge (a_i, b_i) of every
// support (its 2n pair indices), the determinant D of the edge matrix E
// (row i: b_i - a_i) and its adjugate G = D E^-1 (n x n, column-major). Its
// path is the inner normal x(t) = (X0 + t X1) / D of the current edges, with
// X0 = G r0 and X1 = G r1 for the lifting differences r(t) = r0 + t r1.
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
  // The node being analysed: its slot's fields bound once. `det` and `adj`
  // point into the stack, which a split may move: read them before it.
  struct Node {
    std::size_t slot;
    int stage;         // k
    const int* pairs;  // 2n: a_i = pairs[2i], b_i = pairs[2i + 1]
    TArg det;          // D
    const T* adj;      // G, n x n, column-major
    int det_sign;      // sign of D (never 0)
    bool moving;       // X1 != 0: the path moves with t
  };
  // A point whose slack falls along the path: point `point` of internal
  // support `support`, its slack D sigma(t) = s0 + s1 t (s1 of the sign of
  // -D), zero at t = -s0 / s1.
  struct Event {
    bool found = false;
    Acc s0 = 0;
    T s1 = 0;
    int support = -1;
    int point = -1;
    double s0_double = 0;  // s0 and s1 rounded (machine tiers)
    double s1_double = 0;
  };

  // Point tables (traversal_tables.hpp).
  void setup();
  void number_supports(int& rows);
  void place_support(int i);
  void index_nonzeros(int rows);
  // Coordinates of point idx of internal support i at stage k (n values).
  const T* coord(int i, int idx, int k) const {
    if (i > k) return &slot_coord_[(idx - m_[i]) * n_];
    return &coord_[(base_[i] + idx) * n_];
  }
  T point_dot(int i, int idx, int k, const T* x) const;
  T rate_dot(int i, int idx, int k) const;
  T start_dot(int i, int idx, int k) const;
  void index_scan_table();
  void index_sparse_table();
  // The constant part of the lifting of point idx of support i at stage k.
  T lift(int i, int idx, int k) const {
    if (i > k) return slot_lift_[i * (n_ + 1) + idx - m_[i]];
    return lift_[base_[i] + idx];
  }
  // The coefficient of t in that lifting: 1 at the corners of support k.
  int t_rate(int i, int idx, int k) const { return i == k && idx >= m_[i]; }
  // The perturbation's priority of the point: its label, or after every
  // label the slot (corner) q of support i.
  int priority(int i, int idx) const {
    return idx < m_[i] ? prio_base_[i] + idx
                       : point_total_ + i * (n_ + 1) + (idx - m_[i]);
  }

  // Stack slots (traversal_stack.hpp): stage, 2n pair indices, D, G.
  void reserve_slots(std::size_t count);
  int* pairs_of(std::size_t s) { return &pairs_[s * 2 * n_]; }
  T* adj_of(std::size_t s) { return &adj_[s * n_ * n_]; }
  // The bitwise or of x ^ (x >> 63) over each column of G of slot s (64-bit
  // tier): one more than it bounds the column's max|x|.
  std::uint64_t* fold_of(std::size_t s) { return &fold_[s * n_]; }
  static std::uint64_t fold_column(const T* column, int n) {
    std::uint64_t folded = 0;
    if constexpr (std::is_same_v<T, std::int64_t>) {
      for (int r = 0; r < n; ++r) {
        folded |= static_cast<std::uint64_t>(column[r] ^ (column[r] >> 63));
      }
    }
    return folded;
  }
  void fold_columns(std::size_t s);
  void copy_slot(std::size_t from, std::size_t to);

  // One node (traversal_node.hpp).
  void analyse_top();
  void form_path(const Node& node);
  void find_earliest_event(const Node& node, Event& best);
  void scan_support(const Node& node, int i, Event& best);
  // A block of a support's points for scan_fast(), in the scan tables.
  struct ScanBlock {
    int first;            // support index of its first point
    int count;            // its points
    const double* coord;  // stride x n doubles, column-major
    double norm;          // largest sum of |coordinates| of a point
    bool dense;           // else formed over the nonzero rows
    int stride;  // count rounded up to a multiple of 4 (zeros after count)
  };
  static int padded(int count) { return (count + 3) / 4 * 4; }
  // An accumulator rounded to the nearest double (of a 64-bit value without
  // the 128-bit conversion; both round alike).
  static double to_double(AccArg v) {
    if constexpr (std::is_same_v<Acc, Wide>) {
      if (fits_64(v)) return static_cast<double>(static_cast<std::int64_t>(v));
    }
    return static_cast<double>(v);
  }
  ScanBlock points_block(int i) const {
    return ScanBlock{0,
                     m_[i],
                     &scan_coord_[scan_base_[i]],
                     scan_norm_[i],
                     scan_dense_[i] != 0,
                     padded(m_[i])};
  }
  ScanBlock corners_block(int i) const {
    return ScanBlock{
        m_[i],
        n_ + 1,
        &corner_coord_[static_cast<std::size_t>(i) * padded(n_ + 1) * n_],
        corner_norm_[i],
        true,
        padded(n_ + 1)};
  }
  bool scan_fast(const Node& node, int i, const ScanBlock& block, AccArg rate,
                 Acc& a0, bool& a0_known, Event& best);
  Acc edge_start(const Node& node, int i) const;
  bool still_scan(const Node& node, int i, AccArg rate, AccArg a0, Event& best);
  bool surely_later(int i, const ScanBlock& block, int c, double sigma1,
                    double a0_double, const Event& best) const;
  void consider(const Node& node, int i, int c, AccArg rate, TArg dot1,
                AccArg a0, Event& best);
  void end_path(const Node& node);
  void take_event(const Node& node, const Event& event);
  void record(const int* pairs);
  void observe(std::size_t s);

  // Exact updates (traversal_pivot.hpp).
  void pivot(std::size_t s, int i, int a, int b, bool leaves_a, int c,
             AccArg numerator);
  void transport(std::size_t s);
  T* start_of(std::size_t s) { return &start_[s * n_]; }
  void form_start(std::size_t s);
  void update_start(std::size_t s, int i, TArg det, TArg new_det, TArg delta,
                    const ExactDivisor& divisor, bool by_inverse);
  bool update_start_64(std::size_t s, int i, std::int64_t det,
                       std::int64_t new_det, std::int64_t delta,
                       const ExactDivisor& divisor, std::uint64_t change_max);
#ifndef NDEBUG
  void check_start(std::size_t s);
#endif
  Acc gamma_numerator(int i, int b, int c, int k, const T* adj);
  Acc event_numerator(const Node& node, int i, int b, int c);
  // The largest sum of |coordinates| of point idx's support (or corners).
  double point_norm(int i, int idx, int k) const {
    if (i > k) return 1.0;
    return idx < m_[i] ? scan_norm_[i] : corner_norm_[i];
  }

  // Ties (traversal_ties.hpp).
  bool earlier_at_equal_times(const Event& first, const Event& second,
                              const Node& node);
  int coefficients(int i, int c, const Node& node, Acc* coef, int* prio);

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
  // The scan's copy of the points (not the corners) of every support, in
  // doubles: support i's block from scan_base_[i] on, column-major
  // (coordinate r of its point c at r s + c, s = padded(m_i), zeros in the
  // rows after m_i); exact, the coordinates are
  // integers below 2^53. scan_norm_[i]: the largest sum of |coordinates| of
  // a point of support i. nz_value64_: nz_value_ in 64 bits (machine tiers).
  std::vector<double> scan_coord_;
  std::vector<std::size_t> scan_base_;
  std::vector<double> scan_norm_;
  // The corners of every support alike: padded(n + 1) x n doubles,
  // column-major, from i padded(n + 1) n on (a corner's coordinates are below n
  // 2^33 + 2^31).
  std::vector<double> corner_coord_;
  std::vector<double> corner_norm_;
  std::vector<char> scan_dense_;  // n: most coordinates of support i nonzero
  // The nonzero coordinates of the points of a sparse support i, padded
  // with zeros to sparse_width_[i] per point: the e-th of point c at
  // sparse_base_[i] + e m_i + c, its coordinate in sparse_index_ and its
  // value (exact in a double) in sparse_value_.
  std::vector<int> sparse_width_;
  std::vector<std::size_t> sparse_base_;
  std::vector<int> sparse_index_;
  std::vector<double> sparse_value_;
  std::vector<std::int64_t> point_coord64_;  // the same points, row-major
  std::vector<double> lift_double_;          // lift_ rounded
  std::vector<std::int64_t> nz_value64_;
  std::vector<double> nz_value_double_;  // nz_value_ in doubles (exact)

  // Stack.
  std::size_t top_ = 0;  // slots in use
  std::size_t capacity_ = 0;
  std::vector<int> stage_;
  std::vector<int> pairs_;
  std::vector<T> det_;
  std::vector<T> adj_;
  std::vector<T> start_;             // n per slot: its X0 = G r0
  std::vector<std::uint64_t> fold_;  // n per slot: fold_of()

  // Work space of one node, sized by setup().
  std::vector<T> lift_gap_;    // n: r0, w(b_j) - w(a_j)
  std::vector<T> path_start_;  // n: X0 = G r0
  std::vector<T> path_rate_;   // n: X1 = G r1 (when the node moves)
  // X1 in doubles and its largest magnitude when that is below 2^52 (else
  // path_rate_small_ is false); X0 in 64 bits when it fits
  // (path_start_fits_).
  std::vector<double> path_rate_double_;
  std::vector<int> path_rate_rows_;  // n: the rows r with X1(r) != 0
  int path_rate_nonzeros_ = 0;       // and their count
  double path_rate_max_ = 0;
  bool path_rate_small_ = false;
  std::vector<std::int64_t> path_start64_;
  bool path_start_fits_ = false;
  std::vector<char> start_unchecked_;      // n: <c, X0> of support i < 2^62
  std::vector<double> path_start_double_;  // n: X0 rounded
  double path_start_max_ = 0;              // its largest magnitude
  double det_double_ = 0;                  // D rounded
  std::vector<std::int64_t> path_rate64_;  // n: X1 when path_rate_small_
  std::vector<double> scan_value_;         // largest m_i: <c, X1> of a support
  std::vector<int> scan_chosen_;           // largest m_i: its candidate points
  std::vector<const double*> scan_columns_;  // n: a block's nonzero rows of X1
  std::vector<double> scan_factor_;          // n: and X1 there
  std::vector<T> edge_change_;   // n: a row of E minus its new value
  std::vector<Acc> change_adj_;  // n: edge_change_^T G
  std::vector<Acc> expansion_first_, expansion_second_;  // 2n + 1 each
  std::vector<int> priority_first_, priority_second_;    // 2n + 1 each
  std::vector<std::int32_t> view_;                       // 2n labels
  // The GMP tier's scan forms a sum for every point, and most points are no
  // candidates: it forms them in these, which keep their storage.
  Acc scan_dot_ = 0;
  Acc scan_sum_ = 0;
};

}  // namespace

}  // namespace brevanto

#include "homotopy/traversal_node.hpp"
#include "homotopy/traversal_pivot.hpp"
#include "homotopy/traversal_stack.hpp"
#include "homotopy/traversal_tables.hpp"
#include "homotopy/traversal_ties.hpp"
