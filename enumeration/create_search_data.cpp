#include <cstddef>
#include <cstdint>

#include "enumeration/search_data.hpp"

namespace brevanto {

namespace {

std::size_t sz(std::int64_t count) { return static_cast<std::size_t>(count); }

}  // namespace

void create_search_data(SearchData& s, int n, int T, CIVec last_labels,
                        CIVec first_labels, CIVec vertex_counts, CIMat points,
                        CDVec lifting) {
  const int N = n + 1;
  s.n = n;
  s.N = N;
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

  // The five edge tables, room for max(P, 1) entries.
  const std::int64_t m1 = s.m1;
  std::int64_t capacity = m1 * (m1 - 1) / 2;
  if (capacity < 1) capacity = 1;
  s.edge_number.allocate(sz(m1 * m1));
  s.edge_state.allocate(sz(m1 * capacity));
  s.edge_point.allocate(sz(N * capacity));
  s.edge_inverse.allocate(sz(static_cast<std::int64_t>(N) * N * capacity));
  s.edge_basis.allocate(sz(N * capacity));
  s.edges.number = s.edge_number.mat(s.m1);
  s.edges.state = s.edge_state.mat(s.m1);
  s.edges.point = s.edge_point.mat(N);
  s.edges.inverse = s.edge_inverse.mat(N);
  s.edges.basis = s.edge_basis.mat(N);

  // Node store: one growable store per level 2..n.
  s.nodes.clear();
  s.nodes.resize(static_cast<std::size_t>(n) + 1);
  for (int L = 2; L <= n; ++L) {
    NodeLevel& level = s.nodes[static_cast<std::size_t>(L)];
    level.capacity = kInitialNodeSlots;
    level.reals.allocate(
        sz((N + static_cast<std::int64_t>(N) * N) * level.capacity));
    level.ints.allocate(
        sz((static_cast<std::int64_t>(N) + T) * level.capacity));
  }

  // Working tables.
  s.level_order.allocate(sz(n));
  s.level_counts.allocate(sz(n));
  s.level_first.allocate(sz(n));
  s.level_last.allocate(sz(n));
  s.level_filled.allocate(sz(n));
  s.mask.allocate(sz(T));
  s.level_masks.allocate(sz(static_cast<std::int64_t>(T) * n));
  s.candidate_counts.allocate(sz(n));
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
  {
    std::int64_t widest = 0;
    for (int k = 1; k <= n; ++k) {
      const std::int64_t m = vertex_counts(k);
      if (m * (m - 1) / 2 > widest) widest = m * (m - 1) / 2;
    }
    s.pair_list_stride = 2 * widest;
    s.pair_lists.allocate(sz(s.pair_list_stride * n));
  }
  s.pair_counts.allocate(sz(n));
  s.pair_cursors.allocate(sz(n));
  s.probe.allocate(sz(N));
  s.probe_real.allocate(sz(N));
  s.points_real.allocate(sz(static_cast<std::int64_t>(n) * T));
  {
    double* real = s.points_real.data();
    const std::int64_t count = static_cast<std::int64_t>(n) * T;
    for (std::int64_t a = 0; a < count; ++a)
      real[a] = static_cast<double>(points.p[a]);
  }
  s.best_label.allocate(sz(n));
  s.best_value.allocate(sz(n));
  s.values.allocate(sz(T));
  s.directions.allocate(sz((static_cast<std::int64_t>(N) + 3) *
                           (static_cast<std::int64_t>(T) + 1)));
  s.candidate_list.allocate(sz(T));
  s.candidate_slots.allocate(sz(T));
  s.open_directions.allocate(sz(static_cast<std::int64_t>(n) * (N + 3)));
  s.sign_marks.allocate(sz(T));
  s.slopes.allocate(sz(T));
  s.product.allocate(sz(N));
  s.excluded.allocate(sz(T));
  s.available.allocate(sz(T));
  s.deltas.allocate(sz(T));
  s.blockers.allocate(sz(T));
  s.slacks.allocate(sz(T));

  s.filled_row_count = 0;
  s.base_row = 0;
  s.movable_count = 0;
  s.empty_count = 0;
  s.node_counter = 0;

  const IVec order = s.level_order.vec();
  const IVec counts = s.level_counts.vec();
  const IVec first = s.level_first.vec();
  const IVec last = s.level_last.vec();
  for (int L = 1; L <= n; ++L) {
    order(L) = L;
    counts(L) = vertex_counts(L);
    first(L) = first_labels(L);
    last(L) = last_labels(L);
  }
}

}  // namespace brevanto
