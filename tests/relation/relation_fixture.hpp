// Running the relation builder and the sweeps on small hand-made or random
// supports, and checking the stored first-level edges.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "common/table.hpp"
#include "lower_hull_oracle.hpp"
#include "relation/edge_tables.hpp"
#include "simplex/vertex_state.hpp"

namespace brevanto_test {

using brevanto::Table;

// The constraint columns (p_j, -1.0) and right-hand sides -w_j of one
// support, as the single-support program reads them (N = n + 1).
struct SupportProgram {
  int N = 0;
  int M = 0;
  Table<double> a;
  Table<double> c;
  brevanto::CDMat A() const { return brevanto::CDMat{a.data(), N}; }
  brevanto::CDVec C() const { return brevanto::CDVec{c.data()}; }
};
std::unique_ptr<SupportProgram> make_program(int n, const LiftedSupport& s);

// Everything build_relation_table reads and writes, for supports given in
// search order.
struct BuiltRelation {
  int n = 0;
  int m = 0;
  int m1 = 0;
  Table<std::int32_t> first_labels;
  Table<std::int32_t> vertex_counts;
  Table<std::int32_t> points;
  Table<double> lifting;
  Table<std::int32_t> relation;
  std::int32_t filled_row_count = 0;
  Table<std::int32_t> number, state, basis;
  Table<double> point, inverse;
  brevanto::EdgeTables edges;

  // Label of 0-based point idx of 0-based support k.
  int label(int k, int idx) const { return first_labels.data()[k] + idx; }
  int rel(int s, int t) const {
    return relation.data()[(s - 1) + static_cast<std::size_t>(t - 1) * m];
  }
  // The stored walk state of edge entry e.
  brevanto::VertexState entry(int e) const;
};
std::unique_ptr<BuiltRelation> build_supports(
    int n, const std::vector<LiftedSupport>& supports);

// Number of edge entries stored (the largest edge number).
int count_entries(const BuiltRelation& b);

// Checks of the first support's edge tables: every related pair with an edge
// number has both points in that entry's basis list; every stored entry is a
// vertex (inverse, tightness, feasibility, free flags). With `generic`, every
// related pair must also have an edge number. Reports through gtest.
void expect_edges_sound(const BuiltRelation& b, const LiftedSupport& first,
                        bool generic);

}  // namespace brevanto_test
