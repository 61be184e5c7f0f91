/*
 * Turns lifted supports into the column-major tables that the relation builder reads, runs it, and
 * checks the first-level edges it stored. Points and supports come in 0-based, while labels, rows,
 * columns and edge entries are 1-based, so most index arithmetic here shifts by one. The result
 * owns its tables, and its edge views and the states handed out by entry point into them, so they
 * must not outlive it. The soundness check rebuilds the first support's program separately and
 * tests each stored vertex against it.
 */
#include "relation_fixture.hpp"

#include <gtest/gtest.h>

#include "relation/build_relation_table.hpp"
#include "relation/check_invariants.hpp"
#include "relation/record_first_level_edges.hpp"

namespace brevanto_test {

using namespace brevanto;

// A 2-dimensional point (1, 0) with height 0.1 becomes the column (1, 0, -1) with right-hand side
// -0.1.
std::unique_ptr<SupportProgram> make_program(int n, const LiftedSupport& s) {
  auto p = std::make_unique<SupportProgram>();
  p->N = n + 1;
  p->M = static_cast<int>(s.points.size());
  p->a.allocate(static_cast<std::size_t>(p->N) * p->M);
  p->c.allocate(p->M);
  const DMat a{p->a.data(), p->N};
  for (int j = 1; j <= p->M; ++j) {
    for (int r = 1; r <= n; ++r) a(r, j) = s.points[j - 1][r - 1];
    a(p->N, j) = -1.0;
    p->c.data()[j - 1] = -s.lifting[j - 1];
  }
  return p;
}

std::unique_ptr<BuiltRelation> build_supports(
    int n, const std::vector<LiftedSupport>& supports) {
  auto b = std::make_unique<BuiltRelation>();
  b->n = n;
  int m = 0;
  for (const LiftedSupport& s : supports)
    m += static_cast<int>(s.points.size());
  b->m = m;
  b->m1 = static_cast<int>(supports[0].points.size());
  const int N = n + 1;
  b->first_labels.allocate(n);
  b->vertex_counts.allocate(n);
  b->points.allocate(static_cast<std::size_t>(n) * m);
  b->lifting.allocate(m);
  b->relation.allocate(static_cast<std::size_t>(m) * m);
  // Labels run on across supports: sizes 3 and 4 give first labels 1 and 4. The first support
  // therefore has labels 1..m1, which also serve as its column numbers in its own program.
  int next = 1;
  for (int k = 0; k < n; ++k) {
    const LiftedSupport& s = supports[k];
    b->first_labels.data()[k] = next;
    b->vertex_counts.data()[k] = static_cast<int>(s.points.size());
    for (std::size_t t = 0; t < s.points.size(); ++t) {
      for (int r = 0; r < n; ++r) {
        b->points.data()[(next - 1) * n + r] = s.points[t][r];
      }
      b->lifting.data()[next - 1] = s.lifting[t];
      ++next;
    }
  }
  const int cap = edge_entry_capacity(b->m1);
  b->number.allocate(static_cast<std::size_t>(b->m1) * b->m1);
  b->state.allocate(static_cast<std::size_t>(b->m1) * cap);
  b->point.allocate(static_cast<std::size_t>(N) * cap);
  b->inverse.allocate(static_cast<std::size_t>(N) * N * cap);
  b->basis.allocate(static_cast<std::size_t>(N) * cap);
  // These views need the allocations above and must be in place before the build call, which fills
  // the tables through them.
  b->edges = EdgeTables{b->number.mat(b->m1), b->state.mat(b->m1),
                        b->point.mat(N), b->inverse.mat(N), b->basis.mat(N)};
  build_relation_table(n, m, b->first_labels.vec(), b->vertex_counts.vec(),
                       b->points.mat(n), b->lifting.vec(), b->relation.mat(m),
                       b->filled_row_count, b->edges);
  return b;
}

VertexState BuiltRelation::entry(int e) const {
  const int N = n + 1;
  return VertexState{
      edges.point.col(e), edges.state.col(e),
      DMat{inverse.data() + static_cast<std::size_t>(e - 1) * N * N, N},
      edges.basis.col(e)};
}

int count_entries(const BuiltRelation& b) {
  int most = 0;
  for (int t = 0; t < b.m1 * b.m1; ++t) {
    if (b.number.data()[t] > most) most = b.number.data()[t];
  }
  return most;
}

void expect_edges_sound(const BuiltRelation& b, const LiftedSupport& first,
                        bool generic) {
  const int N = b.n + 1;
  const int entries = count_entries(b);
  EXPECT_GE(entries, 1);
  EXPECT_LE(entries, edge_entry_capacity(b.m1));
  for (int i = 1; i <= b.m1; ++i) {
    for (int j = 1; j <= b.m1; ++j) {
      if (i == j) continue;
      const int e = b.edges.number(i, j);
      EXPECT_EQ(e, b.edges.number(j, i));
      if (b.rel(i, j) == 0) {
        EXPECT_EQ(e, 0) << "unrelated pair " << i << "," << j;
        continue;
      }
      if (generic) {
        EXPECT_NE(e, 0) << "related pair without entry " << i << "," << j;
      }
      if (e == 0) continue;
      bool has_i = false, has_j = false;
      // The row holding a point is not fixed, so the whole basis list is searched for both.
      for (int q = 1; q <= N; ++q) {
        has_i = has_i || b.edges.basis(q, e) == i;
        has_j = has_j || b.edges.basis(q, e) == j;
      }
      EXPECT_TRUE(has_i && has_j) << "pair " << i << "," << j << " entry " << e;
    }
  }
  // Basis labels index this program's columns directly because the first support's labels start at
  // 1.
  const auto prog = make_program(b.n, first);
  for (int e = 1; e <= entries; ++e) {
    const VertexState s = b.entry(e);
    EXPECT_LE(inverse_residual(N, prog->A(), s), kWalkStateResidual) << e;
    EXPECT_LE(tightness_residual(N, prog->A(), prog->C(), s),
              kWalkStateResidual)
        << e;
    EXPECT_LE(feasibility_violation(N, b.m1, prog->A(), prog->C(), s.y),
              kWalkStateResidual)
        << e;
    EXPECT_TRUE(free_flags_match_basis(N, b.m1, s)) << e;
  }
}

}  // namespace brevanto_test
