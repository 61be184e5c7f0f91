// The relation table and the first-level edge tables.
#pragma once

#include <cstdint>

#include "common/arrays.hpp"
#include "relation/edge_tables.hpp"

namespace brevanto {

// build_relation_table: supports k = 1..n in search order own the labels
// first_labels(k) .. first_labels(k) + vertex_counts(k) - 1; points is
// n x m, lifting(1..m). Fills relation (m x m, ld m): for distinct labels
// s, t, relation(s, t) = relation(t, s) = 1 when they may lie together in
// the lower facets of a mixed cell, 0 when not. Fills the edge tables
// (sized for support 1, all zero on entry) and filled_row_count = the filled
// row count of support 1's start vertex (n + 1 when it spans R^n affinely).
void build_relation_table(int n, int m, CIVec first_labels, CIVec vertex_counts,
                          CIMat points, CDVec lifting, IMat relation,
                          std::int32_t& filled_row_count,
                          const EdgeTables& edges);

}  // namespace brevanto
