#include "relation/build_relation_table.hpp"

#include <cstddef>

#include "common/table.hpp"
#include "relation/mark_related.hpp"
#include "relation/record_first_level_edges.hpp"
#include "relation/relate_across_supports.hpp"
#include "relation/relate_within_support.hpp"
#include "simplex/vertex_state.hpp"

namespace brevanto {

// Sweep order: supports k = n down to 1, each sweep of k followed by the
// two-support sweeps (k, l) for l = k+1..n from a fresh copy of k's final
// vertex; then support 1's block is reset to undecided and decided again by
// the recording of the first-level edges, which starts from support 1's final
// vertex (the last one left in the single walk state). All work arrays are
// sized by n and m once.
void build_relation_table(int n, int m, CIVec first_labels, CIVec vertex_counts,
                          CIMat points, CDVec lifting, IMat relation,
                          std::int32_t& filled_row_count,
                          const EdgeTables& edges) {
  const int N1 = n + 1;
  const int N2 = n + 2;
  const std::size_t sm = static_cast<std::size_t>(m);

  Table<double> single_a_store(static_cast<std::size_t>(N1) * sm);
  Table<double> pair_a_store(static_cast<std::size_t>(N2) * sm);
  Table<double> rhs_store(sm);
  const VertexStateStorage single_store(N1, m);
  const VertexStateStorage pair_store(N2, m);
  const WalkWorkStorage work_store(N2, m);

  const DMat single_a = single_a_store.mat(N1);
  const DMat pair_a = pair_a_store.mat(N2);
  const DVec c = rhs_store.vec();
  const VertexState single = single_store.view();
  const VertexState pair = pair_store.view();
  const WalkWork work = work_store.view();

  for (int t = 1; t <= m; ++t) {
    for (int s = 1; s <= m; ++s) relation(s, t) = kUndecided;
  }

  for (int k = n; k >= 1; --k) {
    const int Mk = vertex_counts(k);
    const int sk = first_labels(k);
    for (int j = 1; j <= Mk; ++j) {
      for (int r = 1; r <= n; ++r) {
        single_a(r, j) = static_cast<double>(points(r, sk + j - 1));
      }
      single_a(N1, j) = -1.0;
      c(j) = -lifting(sk + j - 1);
    }
    for (int j = 1; j <= m; ++j) single.free_flags(j) = 1;
    for (int r = 1; r <= N1; ++r) single.basis(r) = 0;

    std::int32_t filled = 0;
    relate_within_support(N1, Mk, sk - 1, single_a, c, single, relation, filled,
                          work);
    if (k == 1) filled_row_count = filled;

    for (int l = k + 1; l <= n; ++l) {
      const int Ml = vertex_counts(l);
      const int sl = first_labels(l);
      const int M = Mk + Ml;
      for (int j = 1; j <= Mk; ++j) {
        for (int r = 1; r <= N1; ++r) pair_a(r, j) = single_a(r, j);
        pair_a(N2, j) = 0.0;
      }
      for (int j = Mk + 1; j <= M; ++j) {
        const int label = sl + j - Mk - 1;
        for (int r = 1; r <= n; ++r) {
          pair_a(r, j) = static_cast<double>(points(r, label));
        }
        pair_a(N1, j) = 0.0;
        pair_a(N2, j) = -1.0;
        c(j) = -lifting(label);
      }

      // Warm start copy of support k's final vertex into rows 1..n+1.
      for (int r = 1; r <= N1; ++r) pair.y(r) = single.y(r);
      for (int j = 1; j <= m; ++j) pair.free_flags(j) = 1;
      for (int j = 1; j <= Mk; ++j) pair.free_flags(j) = single.free_flags(j);
      for (int col = 1; col <= N1; ++col) {
        for (int r = 1; r <= N1; ++r) {
          pair.inverse(r, col) = single.inverse(r, col);
        }
      }
      for (int r = 1; r <= N1; ++r) pair.basis(r) = single.basis(r);

      std::int32_t scratch_filled = filled;
      relate_across_supports(N2, Mk, M, sk - 1, sl - Mk - 1, pair_a, c, pair,
                             relation, scratch_filled, work);
    }
  }

  // Support 1's final vertex is still in the single walk state, and its
  // right-hand sides are in c(1..m1).
  const int m1 = vertex_counts(1);
  for (int t = 1; t <= m1; ++t) {
    for (int s = 1; s <= m1; ++s) relation(s, t) = kUndecided;
  }
  record_first_level_edges(N1, m1, single_a, c, single, relation, edges, work);
}

}  // namespace brevanto
