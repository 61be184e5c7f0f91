// The stored start vertices of the first-level edges (the related pairs of
// support 1), filled by the relation table builder and read by the search.
#pragma once

#include <cstdint>

#include "common/arrays.hpp"

namespace brevanto {

// With N = n + 1, m1 = vertex count of support 1, P = m1 (m1 - 1) / 2 and
// capacity = max(P, 1) entries:
struct EdgeTables {
  // m1 x m1: number(i, j) = number(j, i) = the entry that holds the related
  // pair {i, j}; 0 = the pair has no entry (unrelated, or related without
  // ever standing in a basis list together).
  IMat number;
  IMat state;    // m1 x capacity: column e = free flags of entry e
  DMat point;    // N x capacity: column e = supporting vector of entry e
  DMat inverse;  // N x (capacity N): columns (e-1)N+1 .. eN = W of entry e
  IMat basis;    // N x capacity: column e = basis list of entry e (0 = empty)
};

}  // namespace brevanto
