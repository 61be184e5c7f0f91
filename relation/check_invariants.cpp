/*
 * Visits both orders of a pair, so a single disagreement such as (1, 2) = 1 against (2, 1) = 0
 * counts twice.
 */
#include "relation/check_invariants.hpp"

namespace brevanto {

int count_relation_faults(int m, CIMat relation) {
  int faults = 0;
  for (int t = 1; t <= m; ++t) {
    for (int s = 1; s <= m; ++s) {
      if (s == t) continue;
      const int v = relation(s, t);
      if ((v != 0 && v != 1) || v != relation(t, s)) ++faults;
    }
  }
  return faults;
}

}  // namespace brevanto
