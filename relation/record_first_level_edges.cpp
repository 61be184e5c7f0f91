/*
 * Decides the first support's pairs by walking from vertex to vertex, saving the walk state
 * whenever a basis holds a pair not yet decided. The received vertex fills entry 1; the point
 * walks and then the pair walks continue from it through one shared callback. That callback reads
 * and updates the relation table, so a pair keeps the number of the entry that first showed it.
 */
#include "relation/record_first_level_edges.hpp"

#include <string>

#include "common/constants.hpp"
#include "common/fatal.hpp"
#include "relation/mark_related.hpp"
#include "relation/relate_within_support.hpp"
#include "simplex/walk_to_optimum.hpp"

namespace brevanto {

std::int32_t edge_entry_capacity(int M) {
  // Widened before multiplying: M = 50000 gives the product 2499950000, beyond 32 bits signed,
  // though its half fits.
  const std::int64_t pairs =
      static_cast<std::int64_t>(M) * (static_cast<std::int64_t>(M) - 1) / 2;
  // M = 1 has no pairs, but entry 1 is stored regardless and needs a column.
  return pairs < 1 ? 1 : static_cast<std::int32_t>(pairs);
}

namespace {

// Copies the walk state into edge entry e (1-based).
void store_edge_entry(int N, int M, const VertexState& state,
                      const EdgeTables& edges, int e) {
  for (int j = 1; j <= M; ++j) edges.state(j, e) = state.free_flags(j);
  for (int k = 1; k <= N; ++k) edges.point(k, e) = state.y(k);
  // With N = 3, entry 2 starts after column 3 and fills columns 4..6.
  const int first_col = (e - 1) * N;
  for (int l = 1; l <= N; ++l) {
    for (int k = 1; k <= N; ++k) {
      edges.inverse(k, first_col + l) = state.inverse(k, l);
    }
  }
  for (int k = 1; k <= N; ++k) edges.basis(k, e) = state.basis(k);
}

}  // namespace

std::int32_t record_first_level_edges(int N, int M, CDMat A, CDVec c,
                                      const VertexState& state, IMat relation,
                                      const EdgeTables& edges,
                                      const WalkWork& work) {
  const IVec basis = state.basis;
  const std::int32_t capacity = edge_entry_capacity(M);
  const std::int64_t cap = walk_pivot_cap(N, M);
  copy_point_rows(N, M, A, work);

  // Entry 1: the received vertex, every pair of its basis.
  for (int q = 1; q < N; ++q) {
    // 0 marks an empty row and is no valid 1-based table index.
    if (basis(q) == 0) continue;
    for (int q2 = q + 1; q2 <= N; ++q2) {
      if (basis(q2) == 0) continue;
      mark_related(relation, basis(q), basis(q2));
      edges.number(basis(q), basis(q2)) = 1;
      edges.number(basis(q2), basis(q)) = 1;
    }
  }
  store_edge_entry(N, M, state, edges, 1);
  std::int32_t entries = 1;

  // After a pivot: the undecided pairs of the basis get the next entry.
  const auto record = [&](int, int) {
    bool fresh = false;
    for (int q = 1; q < N; ++q) {
      const int b = basis(q);
      if (b == 0) continue;
      for (int q2 = q + 1; q2 <= N; ++q2) {
        const int b2 = basis(q2);
        if (b2 == 0 || relation(b, b2) != kUndecided) continue;
        mark_related(relation, b, b2);
        // The count rises only after the loops, so all new pairs of one pivot share a number.
        edges.number(b, b2) = entries + 1;
        edges.number(b2, b) = entries + 1;
        fresh = true;
      }
    }
    if (!fresh) return;
    // Checked before the store, so no column past the capacity is written.
    if (entries == capacity) {
      fatal_internal("first-level edge tables full at " +
                     std::to_string(capacity) + " entries");
    }
    ++entries;
    store_edge_entry(N, M, state, edges, entries);
  };

  walk_free_points(N, M, A, c, state, kWalkThreshold, record, cap, work);

  // Local points equal labels here, hence the identity mapping.
  walk_undecided_pairs(
      N, M, A, c, state, M - 1, 1, [](int b) { return b; }, relation, record,
      cap, work);
  return entries;
}

}  // namespace brevanto
