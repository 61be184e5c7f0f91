// The stored start vertices of the first-level edges.
#pragma once

#include <cstdint>

#include "common/arrays.hpp"
#include "relation/edge_tables.hpp"
#include "simplex/vertex_state.hpp"

namespace brevanto {

// Number of edge entries the tables of a first support of M points hold:
// max(M (M - 1) / 2, 1).
std::int32_t edge_entry_capacity(int M);

// record_first_level_edges: decides the relation block of the first support
// (labels 1..M) once more with the single-support walks, storing the walk
// state of every vertex that relates at least one new pair.
//   N = n + 1; A: N x M (ld N), column j = (p_j, -1.0); c(1..M) = -w_j.
//   state: the final vertex of the first support's single-support sweep
//     (changed; the caller discards it afterwards).
//   relation: m x m (ld m); entries (i, j), i, j in 1..M, are -1 on entry and
//     1 or 0 on return (the diagonal is left alone).
//   edges: number(i, j) = number(j, i) = e for a related pair first seen
//     together in the basis list of entry e; entry e holds free flags
//     (state(1..M, e)), y (point(:, e)), W (inverse columns (e-1)N+1..eN)
//     and the basis list (basis(:, e)). Unrelated pairs, and related pairs
//     that were never together in a basis list (a degenerate vertex with more
//     than N tight points), keep number 0. Entry columns past the last entry
//     are not written.
// Order: the received vertex is entry 1 and relates every pair of its basis;
// point walks j = 1..M for each free point (own point j, kWalkThreshold);
// pair walks (i < j, lexicographic) for each pair still undecided
// (kWalkThreshold) with the pair test of kTightTolerance, which writes no
// edge number. After every pivot, every still-undecided pair of the basis
// (rows q < q') is related with the number of the next entry; if there was
// one, the state after the pivot is stored as that entry.
// Returns the number of entries stored (at least 1, at most
// edge_entry_capacity(M); more is a fatal internal error).
std::int32_t record_first_level_edges(int N, int M, CDMat A, CDVec c,
                                      const VertexState& state, IMat relation,
                                      const EdgeTables& edges,
                                      const WalkWork& work);

}  // namespace brevanto
