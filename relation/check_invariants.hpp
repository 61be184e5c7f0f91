// Costly invariant checker of the relation table, for tests and debugging;
// the sweeps never call it. The vertex state checkers are in
// simplex/check_invariants.hpp.
#pragma once

#include "common/arrays.hpp"
#include "simplex/check_invariants.hpp"

namespace brevanto {

// Number of ordered pairs (s, t), s != t, of labels 1..m whose entry is not 0
// or 1 or differs from (t, s). relation: m x m (ld m).
int count_relation_faults(int m, CIMat relation);

}  // namespace brevanto
