/*
 * Sizes, allocates and resets the tables of one search before its first step. create_search_data
 * records the sizes first, because the helpers read n, N, T and m1 from the SearchData, and then
 * lets each helper allocate one group of tables. Taking the points as reals also yields the norms
 * for the error bounds. The reset comes last, as it writes into level tables that must already
 * exist.
 */
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "common/error_bounds.hpp"
#include "enumeration/search_data.hpp"

namespace brevanto {

namespace {

std::size_t sz(std::int64_t count) { return static_cast<std::size_t>(count); }

// The five edge tables of support 1's m1 points, room for max(P, 1) entries.
void allocate_edge_store(SearchData& s) {
  const int N = s.N;
  const std::int64_t m1 = s.m1;
  // P = m1 (m1 - 1) / 2 is the number of point pairs: 4 points give 6, so number has 16 entries
  // and state 24. With 0 or 1 points P is 0 and the minimum of 1 applies.
  std::int64_t capacity = m1 * (m1 - 1) / 2;
  if (capacity < 1) capacity = 1;
  EdgeStore& edges = s.edges;
  edges.number.allocate(sz(m1 * m1));
  edges.state.allocate(sz(m1 * capacity));
  edges.point.allocate(sz(N * capacity));
  edges.inverse.allocate(sz(static_cast<std::int64_t>(N) * N * capacity));
  edges.basis.allocate(sz(N * capacity));
  // Column-major views: an edge has one column in point and in basis, but N columns in inverse.
  edges.views =
      EdgeTables{edges.number.mat(s.m1), edges.state.mat(s.m1),
                 edges.point.mat(N), edges.inverse.mat(N), edges.basis.mat(N)};
}

// Node store: one growable store per level 2..n.
void allocate_node_store(SearchData& s) {
  const int n = s.n;
  const int N = s.N;
  s.nodes.clear();
  // One element more than n lets level L be its own index; elements 0 and 1 get no tables, and
  // with n = 1 no level does.
  s.nodes.resize(static_cast<std::size_t>(n) + 1);
  for (int L = 2; L <= n; ++L) {
    NodeLevel& level = s.nodes[static_cast<std::size_t>(L)];
    level.capacity = kInitialNodeSlots;
    level.reals.allocate(
        sz((N + static_cast<std::int64_t>(N) * N) * level.capacity));
    level.ints.allocate(
        sz((static_cast<std::int64_t>(N) + s.T) * level.capacity));
    level.residuals.allocate(sz(2 * level.capacity));
  }
}

// The level tables, the basis and the candidate masks.
void allocate_working_tables(SearchData& s) {
  const int n = s.n;
  const int N = s.N;
  const int T = s.T;
  s.level_order.allocate(sz(n));
  s.level_counts.allocate(sz(n));
  s.level_first.allocate(sz(n));
  s.level_last.allocate(sz(n));
  s.level_filled.allocate(sz(n));
  s.mask.allocate(sz(T));
  s.level_masks.allocate(sz(static_cast<std::int64_t>(T) * n));
  s.columns.allocate(sz(static_cast<std::int64_t>(N) * T));
  s.columns_real.allocate(sz(static_cast<std::int64_t>(N) * T));
  s.rhs.allocate(sz(T));
  s.states.allocate(sz(T));
  s.x.allocate(sz(N));
  s.inverse.allocate(sz(static_cast<std::int64_t>(N) * N));
  s.basis.allocate(sz(N));
  s.movable.allocate(sz(N));
  s.empty.allocate(sz(N));
  s.chosen.allocate(sz(static_cast<std::int64_t>(n) * 2));
  s.second_labels.allocate(sz(n));
  s.second_marks.allocate(sz(T));
}

// The pair lists: room for every pair of the widest support at each level.
void allocate_pair_lists(SearchData& s, CIVec vertex_counts) {
  const int n = s.n;
  std::int64_t widest = 0;
  for (int k = 1; k <= n; ++k) {
    // Widened to 64 bits because the product can pass 32: 70000 points give 70000 * 69999 =
    // 4899930000.
    const std::int64_t m = vertex_counts(k);
    if (m * (m - 1) / 2 > widest) widest = m * (m - 1) / 2;
  }
  // Two entries per pair, at the widest support's size for every level, so a support fits at
  // whichever level it is placed. Supports of 3, 5 and 4 points have 3, 10 and 6 pairs: the stride
  // is 20 and the table has 60 entries.
  s.pair_list_stride = 2 * widest;
  s.pair_lists.allocate(sz(s.pair_list_stride * n));
  s.pair_counts.allocate(sz(n));
  s.pair_cursors.allocate(sz(n));
}

// The points as reals, and the norms of the columns that the error bounds
// of the exact re-decisions take.
void take_real_points(SearchData& s, CIMat points) {
  const int n = s.n;
  const int N = s.N;
  s.points_real.allocate(sz(static_cast<std::int64_t>(n) * s.T));
  double* real = s.points_real.data();
  const std::int64_t count = static_cast<std::int64_t>(n) * s.T;
  double largest = 0.0;
  // Runs over the raw storage from index 0, unlike the 1-based views, so it relies on the n x T
  // points lying without gaps.
  for (std::int64_t a = 0; a < count; ++a) {
    real[a] = static_cast<double>(points.p[a]);
    largest = std::fabs(real[a]) > largest ? std::fabs(real[a]) : largest;
  }
  // Every column is (p, -1) or (p_t - p_b, 0); the bounds are exact
  // integers below 2^40.
  s.exact.point_inf = largest;
  s.exact.point_one = n * largest;
  // A difference of two points has entries up to 2 * largest, and the -1 of the other kind of
  // column sets the minimum of 1. The column sum covers both kinds: with n = 3 and largest = 4 the
  // bounds are 8 and 2 * 3 * 4 + 1 = 25.
  s.exact.column_inf = 2.0 * largest > 1.0 ? 2.0 * largest : 1.0;
  s.exact.column_one = 2.0 * n * largest + 1.0;
  s.exact.scratch.assign(2 * static_cast<std::size_t>(N), 0.0);
  s.exact.gamma = rounding_gamma(N);
  s.exact.formed = false;
  s.exact.solved = false;
}

// The scratch of select_next_support, of the pivots, the expansion, the
// entry and the probe.
void allocate_step_work(SearchData& s) {
  const int n = s.n;
  const int N = s.N;
  const int T = s.T;
  SelectWork& select = s.select_work;
  select.candidate_counts.allocate(sz(n));
  select.best_label.allocate(sz(n));
  select.best_value.allocate(sz(n));
  select.values.allocate(sz(T));
  select.directions.allocate(sz((static_cast<std::int64_t>(N) + 3) *
                                (static_cast<std::int64_t>(T) + 1)));
  select.candidate_list.allocate(sz(T));
  select.candidate_slots.allocate(sz(T));
  select.open_directions.allocate(sz(static_cast<std::int64_t>(n) * (N + 3)));
  select.open_columns.allocate(sz(N));
  select.brackets.allocate(sz(2 * static_cast<std::int64_t>(N)));
  select.column_norms.allocate(sz(N));
  s.pivot_work.sign_marks.allocate(sz(T));
  s.pivot_work.slopes.allocate(sz(T));
  s.pivot_work.product.allocate(sz(N));
  s.pivot_work.certificate = make_basis_certificate();
  s.expand_work.probe.allocate(sz(N));
  s.entry_work.excluded.allocate(sz(T));
  s.probe_work.available.allocate(sz(T));
  s.probe_work.deltas.allocate(sz(T));
  s.probe_work.blockers.allocate(sz(T));
  s.probe_work.slacks.allocate(sz(T));
}

// No row filled, no node counted; the levels in the supports' own order.
void reset_search_state(SearchData& s, CIVec last_labels, CIVec first_labels,
                        CIVec vertex_counts) {
  s.filled_row_count = 0;
  s.base_row = 0;
  s.movable_count = 0;
  s.empty_count = 0;
  s.node_counter = 0;

  const IVec order = s.level_order.vec();
  const IVec counts = s.level_counts.vec();
  const IVec first = s.level_first.vec();
  const IVec last = s.level_last.vec();
  // The four tables describe the same support at level L and have to be changed together;
  // complete_basis takes the label range of level L + 1 from first and last.
  for (int L = 1; L <= s.n; ++L) {
    order(L) = L;
    counts(L) = vertex_counts(L);
    first(L) = first_labels(L);
    last(L) = last_labels(L);
  }
}

}  // namespace

void create_search_data(SearchData& s, int n, int T, CIVec last_labels,
                        CIVec first_labels, CIVec vertex_counts, CIMat points,
                        CDVec lifting) {
  s.n = n;
  // The extra row holds the -1 of the columns (p, -1).
  s.N = n + 1;
  s.T = T;
  s.m1 = vertex_counts(1);
  s.points = points;
  s.lifting = lifting;
  s.first_labels = first_labels;
  s.last_labels = last_labels;

  // Relation and pending pair tables (T x T each).
  const std::int64_t TT = static_cast<std::int64_t>(T) * T;
  s.relation.allocate(sz(TT));
  s.pending.allocate(sz(TT));
  allocate_edge_store(s);
  allocate_node_store(s);
  allocate_working_tables(s);
  allocate_pair_lists(s, vertex_counts);
  take_real_points(s, points);
  allocate_step_work(s);
  reset_search_state(s, last_labels, first_labels, vertex_counts);
}

}  // namespace brevanto
