// The working data of the mixed-cell search and the operations on it.
//
// One SearchData lives for one call of enumerate_mixed_cells: it is created
// on entry (create_search_data) and released on return. Every array is
// 1-based and column-major (common/arrays.hpp).
//
// Constraints. Every point t of an entered level owns an integer constraint
// column c_t (N = n + 1 entries) and a right-hand side r_t; the constraint is
// c_t . x >= r_t, tight when equal, over the unknowns x = (alpha_1..alpha_n,
// beta). Plain form: c_t = (p_t, -1), r_t = -w_t. Rebased on a point b of the
// same support: c_t = (p_t - p_b, 0), r_t = w_b - w_t for t other than b,
// while b keeps the plain form.
//
// Search labels. The support placed at level L occupies the consecutive
// search labels level_first(L) .. level_last(L), level after level; search
// label s of level L is point label s + level_offset(L). Level 1 always holds
// support 1, whose search labels equal its point labels. Columns, right-hand
// sides, point states and the pending pair table use search labels; the
// relation table, the candidate mask and the cell store use point labels.
//
// Inverse matrix W (N x N). For every non-empty basis row q and every row
// rho, c_{basis(q)} . W(:, rho) = 1 when q = rho and 0 otherwise; an empty
// row q stands for the unit row e_q. Column rho is the direction in which x
// moves when row rho alone is released.
//
// Node store. Each level L = 2..n keeps its own growable store of slots;
// node k of level L lives in slot k of that level's store and never shares
// memory with another level. A slot holds x (N), W (N x N), the basis list
// (N) and the point states 1 .. level_last(L) (stride T). A store grows by
// doubling when a node number passes its capacity, so memory follows the
// nodes that a run really numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/arrays.hpp"
#include "common/constants.hpp"
#include "common/table.hpp"
#include "enumeration/search_exact.hpp"
#include "relation/edge_tables.hpp"
#include "simplex/constraint_columns.hpp"
#include "simplex/products.hpp"
#include "simplex/vertex_state.hpp"

namespace brevanto {

// The saved nodes of one level.
struct NodeLevel {
  std::int64_t capacity = 0;  // slots
  Table<double> reals;        // (N + N*N) x capacity: x, then W column-major
  Table<std::int32_t> ints;   // (N + T) x capacity: basis list, then states
  // 2 x capacity: the residual bounds of W (search_exact.hpp), -1 = none.
  Table<double> residuals;
};

// Work arrays of one operation each, allocated once per search
// (create_search_data) and owned by the SearchData; no operation reads what
// another one left in them.

// select_next_support: ranking and pruning of the candidates of the
// supports not yet placed.
struct SelectWork {
  Table<std::int32_t> candidate_counts;  // n: candidates per level
  Table<std::int32_t> best_label;        // n
  Table<double> best_value;              // n
  Table<double> values;                  // T: lifted value per candidate place
  Table<double> directions;              // (N + 3) x (T + 1): entries per slot
  Table<std::int32_t> candidate_list;    // T: candidate labels by place
  Table<std::int32_t> candidate_slots;   // T: entry slot by place
  // n x (N + 3), row-major: W(1..n, row) per open row, then x, zero padded.
  Table<double> open_directions;
  Table<std::int32_t> open_columns;  // N: the column of W per open row
  Table<double> brackets;            // 2 N: the pruning tests' brackets
  Table<double> column_norms;        // N: ||W(:, col)||_1 per open row
};

// complete_basis and the pivots of the probe: the kernel's sign marks and
// slopes of a completion and the products v of a pivot.
struct PivotWork {
  Table<std::int32_t> sign_marks;  // T
  Table<double> slopes;            // T
  Table<double> product;           // N: v of a pivot
  // The per-basis cache of the completion's certified decisions.
  std::shared_ptr<BasisCertificate> certificate;
};

// The probe column that expand_level hands to probe_candidate, as reals
// (N; exact images of the integer column).
struct ExpandWork {
  Table<double> probe;
};

// probe_candidate: the gathered ratio test (simplex/ratio_test.hpp).
struct ProbeWork {
  Table<std::int32_t> available;  // T: available labels of one ratio test
  Table<double> deltas;           // T: their products with W(:, rho)
  Table<std::int32_t> blockers;   // T: places of the blocking points
  Table<double> slacks;           // T: their products c_t . x, then ratios
};

// enter_next_support: the points excluded on entering a level.
struct EntryWork {
  Table<std::int32_t> excluded;  // T: 1 = point excluded
};

// The stored start vertices of the first-level edges (relation/edge_tables.hpp)
// and the views of them.
struct EdgeStore {
  Table<std::int32_t> number;  // m1 x m1
  Table<std::int32_t> state;   // m1 x capacity
  Table<double> point;         // N x capacity
  Table<double> inverse;       // N x (capacity N)
  Table<std::int32_t> basis;   // N x capacity
  EdgeTables views;
};

struct SearchData {
  // The problem, as views of the caller's arrays (read only).
  int n = 0;
  int N = 0;                  // n + 1
  int T = 0;                  // point count
  int m1 = 0;                 // points of support 1
  CIMat points;               // n x T
  CDVec lifting;              // T
  CIVec first_labels;         // n: first point label of support k
  CIVec last_labels;          // n: last point label of support k
  Table<double> points_real;  // n x T: the point matrix as reals (exact)

  // From the relation table builder.
  Table<std::int32_t> relation;  // T x T, point labels
  EdgeStore edges;

  // Level bookkeeping, indexed by level 1..n.
  Table<std::int32_t> level_order;   // support placed at each level
  Table<std::int32_t> level_counts;  // points of that support
  Table<std::int32_t> level_first;   // first search label of the level
  Table<std::int32_t> level_last;    // last search label of the level
  Table<std::int32_t> level_filled;  // filled row count on entering the level

  // Candidates, indexed by point label.
  Table<std::int32_t> mask;         // T: 1 = may still join the cell
  Table<std::int32_t> level_masks;  // T x n: the mask in force per level

  // The linear program, indexed by search label / basis row.
  // N x T: c_t in 32 bits (wrapping when a difference of two coordinates
  // leaves that range; nothing computes with it).
  Table<std::int32_t> columns;
  // N x T: c_t as reals, written together with `columns` by the level
  // transitions from 64-bit differences, so exact for every 32-bit input
  // (|entry| < 2^32); the kernel and the probe columns read it.
  Table<double> columns_real;
  Table<double> rhs;           // T: r_t
  Table<std::int32_t> states;  // T: t = available, 0 = in basis, -1 = excluded
  Table<double> x;             // N: supporting vector
  Table<double> inverse;       // N x N: W
  Table<std::int32_t> basis;   // N: search label holding the row, 0 = empty
  std::int32_t filled_row_count = 0;
  std::int32_t base_row = 0;
  Table<std::int32_t> movable;  // N: rows a probe may free, base row first
  std::int32_t movable_count = 0;
  Table<std::int32_t> empty;  // N: rows holding no point
  std::int32_t empty_count = 0;

  // The path.
  Table<std::int32_t> chosen;  // n x 2: point labels of the edge of each level
  // T x T, search labels t < u: -1 = untested candidate pair, 0 = none,
  // k >= 1 = pending, explored from node k of its level. Reached through
  // pair_table (below), which keeps the partners u of one t side by side.
  Table<std::int32_t> pending;
  // n: search label of the second point of the pair chosen at each level of
  // the current path (j at level 1).
  Table<std::int32_t> second_labels;
  // T, by search label: the level whose second label it last became on an
  // accepted descent (or entry of a first-level edge), 0 = never.
  Table<std::int32_t> second_marks;
  // Pairs of each level whose entry is pending after its expansion, in scan
  // order: level L's list holds (t, u) at 2k, 2k + 1 (k = 0..count - 1)
  // from pair_lists.data() + (L - 1) * pair_list_stride.
  Table<std::int32_t> pair_lists;
  std::int64_t pair_list_stride = 0;  // 2 * max m (m - 1) / 2 over supports
  Table<std::int32_t> pair_counts;    // n: listed pairs per level
  Table<std::int32_t> pair_cursors;   // n: first pair not yet descended into
  std::int32_t node_counter = 0;

  // Node store: nodes[L] for L = 2..n.
  std::vector<NodeLevel> nodes;

  // Work arrays, one struct per operation.
  SelectWork select_work;
  PivotWork pivot_work;
  ExpandWork expand_work;
  ProbeWork probe_work;
  EntryWork entry_work;

  // Error bounds and exact basis of the current vertex (search_exact.hpp).
  SearchExact exact;
};

// View of the pending pair table: pair (t, u) lives at p[(u - 1) + (t - 1) T]
// (column t holds the partners of t), so scans with u innermost run along
// memory.
struct PairTable {
  std::int32_t* p = nullptr;
  int T = 0;
  std::int32_t& operator()(int t, int u) const {
    return p[(static_cast<std::ptrdiff_t>(u) - 1) +
             (static_cast<std::ptrdiff_t>(t) - 1) * T];
  }
};

inline PairTable pair_table(SearchData& s) {
  return PairTable{s.pending.data(), s.T};
}

inline std::int32_t* level_pair_list(SearchData& s, int L) {
  return s.pair_lists.data() + (L - 1) * s.pair_list_stride;
}

// create_search_data: sizes every table of `s` for dimension n and point
// count T (T >= 1) and binds the caller's arrays; support k owns point labels
// first_labels(k) .. last_labels(k). Allocates, in this order, the relation
// and pending tables, the five edge tables (m1 = vertex_counts(1),
// capacity max(m1 (m1 - 1) / 2, 1) entries, all zero) and the node store
// (kInitialNodeSlots per level); then the working tables. Sets the level
// order to 1..n with the supports' own counts and label ranges.
void create_search_data(SearchData& s, int n, int T, CIVec last_labels,
                        CIVec first_labels, CIVec vertex_counts, CIMat points,
                        CDVec lifting);

// Label offset of level L: point label = search label + offset.
inline int level_offset(const SearchData& s, int L) {
  const int support = s.level_order.vec()(L);
  return s.first_labels(support) - s.level_first.vec()(L);
}

// The search's program as the kernel reads it: the int32 columns with
// their exact real copies; the vertex (x, point states, W, basis list); the
// kernel scratch of a completion or a pivot (sign marks, slopes, products).
inline IntColumns search_columns(const SearchData& s) {
  return IntColumns{s.columns.mat(s.N), s.columns_real.mat(s.N)};
}
inline VertexState search_vertex(const SearchData& s) {
  return VertexState{s.x.vec(), s.states.vec(), s.inverse.mat(s.N),
                     s.basis.vec()};
}
inline WalkWork search_work(const SearchData& s) {
  WalkWork work;
  work.sign_marks = s.pivot_work.sign_marks.vec();
  work.slopes = s.pivot_work.slopes.vec();
  work.products = s.pivot_work.product.vec();
  work.certificate = s.pivot_work.certificate.get();
  return work;
}

// save_node(L, k): stores the current x, W, basis list and point states
// 1 .. level_last(L) as node k (k >= 1) of level L, growing that level's
// store when k passes its capacity. Writing a slot again with the same
// state is harmless.
void save_node(SearchData& s, int L, std::int32_t k);

// restore_node(L, k): makes node k of level L current again: point states
// 1 .. level_last(L), x, W and the basis list. Later point states and every
// other table are left alone; the caller restores the filled row count.
// A node number outside the level's store is an internal error.
void restore_node(SearchData& s, int L, std::int32_t k);

// complete_basis(L): runs when level L + 1 is entered, after its base point
// holds the base row. For each empty row rho = 1..N ascending, tries to fill
// it with an available point (state > 0) of level L + 1: d_t = c_t . W(:, rho)
// marks t +1 (d_t > kSignTolerance) or -1 (d_t < -kSignTolerance); with P
// plus and Q minus marks the move goes forward (along +W(:, rho)) when Q > 0
// and (P = 0 or Q <= P), backward otherwise; the smallest ratio enters, the
// lowest search label on ties. A filled row is appended to the movable rows.
// Nothing is done when all N rows are filled. Stores the filled row count
// as level_filled(L + 1) and returns the number of rows filled. A ratio test
// without an entering point (a NaN ratio) is a fatal internal error.
std::int32_t complete_basis(SearchData& s, int L);

// probe_candidate(L, probe): minimises probe . x from the current vertex
// (probe(1..N): the objective column as reals, exact images of an integer
// column; read only) over the available points (state > 0) of levels 1..L,
// freeing only movable rows. Pricing takes the first movable row (list order)
// with reduced cost probe . W(:, rho) < -kSignTolerance; the ratio test takes
// the smallest (r_t - c_t . x) / (c_t . W(:, rho)) over points with c_t . W(:,
// rho) < -kSignTolerance, the lowest label on ties. When a point e of level L
// enters, every untested pair (-1) that e forms with a point of another
// movable row becomes pending under one new node number and the vertex is
// saved as that node. A pricing step without an entering point ends the
// probe as at an optimal vertex. Passing the pivot cap (kProbePivotCapBase,
// kProbePivotCapFactor) is an internal error.
void probe_candidate(SearchData& s, int L, CDVec probe);

// select_next_support(L): for every level M = L + 1 .. n ranks the support's
// candidates by lifted value p . alpha + w (exchange selection sort, first
// of equal values kept), prunes every candidate that an earlier-ranked one
// dominates on the open directions (empty rows: equal within
// kSignTolerance; movable rows after the first: not larger by more than
// kSignTolerance), saves the mask as level_masks(:, L), places at level L + 1
// the support with the fewest candidates (the lower level on ties), sets
// x(N) to its best lifted value and returns its best point as a search label
// of level L + 1.
std::int32_t select_next_support(SearchData& s, int L);

// enter_first_level(i, j): loads the stored vertex of the first-level edge
// {i, j} (i < j, labels of support 1), rebases support 1 on i, excludes i and
// j, classifies the basis rows (base row = i's row; j's row is not movable)
// and folds the rows of support 1 into the base column. Returns false, and
// the pair must be skipped, when the pair has no edge entry or the entry's
// basis list does not hold both points.
bool enter_first_level(SearchData& s, int i, int j);

// descend_into_node(L, t, u, k): for the pending pair (t, u) of level L
// (search labels, t < u) with node number k. Narrows the candidate mask by
// the pair and rejects it (false) when a later level keeps fewer than two
// candidates, or when t holds no basis row of the restored node (degenerate
// input). Otherwise restores node k, rebases the level on t, excludes t and
// u, classifies the basis rows and folds the level's rows into the base
// column, and returns true.
bool descend_into_node(SearchData& s, int L, int t, int u, std::int32_t k);

// enter_next_support(L, b): after select_next_support(L) returned the base
// point b, writes the plain constraints and point states of level L + 1,
// hands the base row to b, completes the basis, sets the pending pairs of the
// new level and saves its node 1 when the completion filled a row. The node
// counter of the new level starts at 0, or 1 when node 1 was numbered.
void enter_next_support(SearchData& s, int L, std::int32_t b);

}  // namespace brevanto
