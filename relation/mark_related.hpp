// Marking of related pairs in the relation table.
#pragma once

#include "common/arrays.hpp"

namespace brevanto {

// Relation table values (m x m, 1-based point labels).
inline constexpr int kUndecided = -1;
inline constexpr int kUnrelated = 0;
inline constexpr int kRelated = 1;

// Sets relation(s, t) and relation(t, s) to value.
inline void set_relation(IMat relation, int s, int t, int value) {
  relation(s, t) = value;
  relation(t, s) = value;
}

// Marks labels s and t as related, both ways.
inline void mark_related(IMat relation, int s, int t) {
  set_relation(relation, s, t, kRelated);
}

}  // namespace brevanto
