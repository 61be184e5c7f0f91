#include "enumeration/enumerate_mixed_cells.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

#include "common/constants.hpp"
#include "common/fatal.hpp"
#include "enumeration/decide_probe_tightness.hpp"
#include "enumeration/search_data.hpp"
#include "relation/build_relation_table.hpp"

namespace brevanto {

namespace {

// Appends one cell: rows 1..n-1 are the chosen pairs of the path, row n is
// (a, b). Grows the store before writing.
void record_cell(const SearchData& s, CellStore& cells,
                 std::int32_t& cell_count, int a, int b) {
  if (cell_count == std::numeric_limits<std::int32_t>::max()) {
    fatal_internal("cell count passes the 32-bit range");
  }
  const std::int32_t cell = ++cell_count;
  reserve_cell(cells, cell);
  const IMat store = cell_columns(cells, cell);
  const IMat chosen = s.chosen.mat(s.n);
  for (int L = 1; L < s.n; ++L) {
    store(L, 1) = chosen(L, 1);
    store(L, 2) = chosen(L, 2);
  }
  store(s.n, 1) = a;
  store(s.n, 2) = b;
}

// Expansion of level L (search labels first .. last): probes every
// available point, then every untested pair. A pair whose probe reaches
// c_t . x + c_u . x = r_t + r_u within kTightTolerance becomes pending; at
// level n every pending pair is a mixed cell. Returns whether the level has
// a pending pair.
//
// Once the pair scan has passed a pair, its entry is final: later probes
// only turn untested (-1) entries into node numbers, and every entry before
// the scan position is 0 or a node number. So the scan itself lists the
// pairs with a nonzero entry, in scan order: as cells at level n, else as
// the level's pair list that descend_level walks. The entries of a level
// stay as they are while deeper levels are searched (those only write
// pairs that involve a point of their own level).
bool expand_level(SearchData& s, int L, CellStore& cells,
                  std::int32_t& cell_count) {
  const int N = s.N;
  const int first = s.level_first.vec()(L);
  const int last = s.level_last.vec()(L);
  const IVec states = s.states.vec();
  const PairTable pending = pair_table(s);
  const DMat creal = s.columns_real.mat(N);
  const DVec probe = s.expand_work.probe.vec();

  // One-point probes: a point that cannot be made tight is excluded with
  // all its pairs.
  for (int t = first; t <= last; ++t) {
    if (states(t) <= 0) continue;
    for (int a = 1; a <= N; ++a) probe(a) = creal(a, t);
    probe_candidate(s, L, probe);
    if (states(t) > 0) {
      states(t) = -1;
      for (int u = t; u <= last; ++u) pending(t, u) = 0;
      for (int a = first; a <= t; ++a) pending(a, t) = 0;
    }
  }

  // Two-point probes, listing the pairs that end up pending.
  const int off = level_offset(s, L);
  const bool cells_here = L == s.n;
  std::int32_t* list = level_pair_list(s, L);
  std::int32_t listed = 0;
  for (int t = first; t < last; ++t) {
    for (int u = t + 1; u <= last; ++u) {
      if (pending(t, u) == -1) {
        for (int a = 1; a <= N; ++a)
          probe(a) = creal(a, t) + creal(a, u);  // exact: |sum| < 2^33
        probe_candidate(s, L, probe);
        if (probe_pair_is_tight(s, probe, t, u)) {
          if (pending(t, u) == -1) {
            pending(t, u) = ++s.node_counter;
            save_node(s, L, s.node_counter);
          }
        } else {
          pending(t, u) = 0;
        }
      }
      if (pending(t, u) == 0) continue;
      if (cells_here) {
        record_cell(s, cells, cell_count, t + off, u + off);
        ++listed;
      } else {
        list[2 * listed] = t;
        list[2 * listed + 1] = u;
        ++listed;
      }
    }
  }
  s.pair_counts.vec()(L) = cells_here ? 0 : listed;
  s.pair_cursors.vec()(L) = 0;
  return listed > 0;
}

// Descent at level L: the first listed pair (scan order) that
// descend_into_node accepts leads to level L + 1. Consumed entries are set
// to 0 and the level's cursor moves past them, so a later descent of the
// same level resumes where this one stopped.
bool descend_level(SearchData& s, int L) {
  const PairTable pending = pair_table(s);
  const std::int32_t* list = level_pair_list(s, L);
  const std::int32_t count = s.pair_counts.vec()(L);
  std::int32_t& cursor = s.pair_cursors.vec()(L);
  while (cursor < count) {
    const int t = list[2 * cursor];
    const int u = list[2 * cursor + 1];
    ++cursor;
    const std::int32_t k = pending(t, u);
    if (k == 0) continue;
    pending(t, u) = 0;
    if (k < 0) continue;
    if (!descend_into_node(s, L, t, u, k)) continue;
    const std::int32_t b = select_next_support(s, L);
    enter_next_support(s, L, b);
    return true;
  }
  return false;
}

// The depth-first search of one first-level edge, from level 2 on; polls
// `control` (may be null) every kControlSteps steps.
void search_edge(SearchData& s, CellStore& cells, std::int32_t& cell_count,
                 SearchControl* control) {
  const int n = s.n;
  int L = 2;
  bool forward = true;
  std::int64_t countdown = kControlSteps;
  for (;;) {
    if (L <= 1) return;
    if (control != nullptr && --countdown == 0) {
      countdown = kControlSteps;
      control->poll(cells, cell_count);
    }
    if (forward) {
      const bool any = expand_level(s, L, cells, cell_count);
      if (L == n) {
        L = n - 1;
      } else if (!any) {
        L = L - 1;
      }
      if (L <= 1) return;
    }
    if (descend_level(s, L)) {
      L = L + 1;
      forward = true;
    } else {
      L = L - 1;
      forward = false;
    }
  }
}

// n = 1: every related pair of the single support is a lower edge of the
// lifted segment, hence a mixed cell.
void enumerate_segments(SearchData& s, CellStore& cells,
                        std::int32_t& cell_count) {
  const IMat relation = s.relation.mat(s.T);
  for (int i = 1; i < s.m1; ++i) {
    for (int j = i + 1; j <= s.m1; ++j) {
      if (relation(i, j) == 1) record_cell(s, cells, cell_count, i, j);
    }
  }
}

}  // namespace

void enumerate_mixed_cells(int n, int point_count, CIVec last_labels,
                           CIVec first_labels, CIVec vertex_counts,
                           CIMat points, CDVec lifting, CellStore& cells,
                           std::int32_t& cell_count, SearchControl* control) {
  cell_count = 0;
  if (n < 1 || point_count < 1) return;
  // A support of fewer than two points has no edge: no mixed cell.
  for (int k = 1; k <= n; ++k) {
    if (vertex_counts(k) < 2) return;
  }

  SearchData s;
  create_search_data(s, n, point_count, last_labels, first_labels,
                     vertex_counts, points, lifting);
  const int T = point_count;
  build_relation_table(n, T, first_labels, vertex_counts, points, lifting,
                       s.relation.mat(T), s.level_filled.vec()(1),
                       s.edges.views);

  if (n == 1) {
    enumerate_segments(s, cells, cell_count);
    return;
  }

  const IMat relation = s.relation.mat(T);
  const IMat chosen = s.chosen.mat(n);
  const IMat level_masks = s.level_masks.mat(T);
  const IVec mask = s.mask.vec();
  for (int i = 1; i < s.m1; ++i) {
    for (int j = i + 1; j <= s.m1; ++j) {
      if (relation(i, j) != 1) continue;

      for (int L = 1; L <= n; ++L) {
        chosen(L, 1) = 0;
        chosen(L, 2) = 0;
      }
      chosen(1, 1) = i;
      chosen(1, 2) = j;
      for (int q = 1; q <= T; ++q) {
        mask(q) = relation(q, i) * relation(q, j);
        level_masks(q, 1) = mask(q);
      }

      // Every other support keeps at least two candidates.
      bool enough = true;
      for (int k = 2; k <= n && enough; ++k) {
        std::int32_t sum = 0;
        for (int q = first_labels(k); q <= last_labels(k); ++q) sum += mask(q);
        enough = sum >= 2;
      }
      if (!enough) continue;

      if (control != nullptr) control->poll(cells, cell_count);
      if (!enter_first_level(s, i, j)) continue;
      const std::int32_t b = select_next_support(s, 1);
      enter_next_support(s, 1, b);
      search_edge(s, cells, cell_count, control);
    }
  }
}

}  // namespace brevanto
