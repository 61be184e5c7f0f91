#include "relation/build_relation_table.hpp"

namespace brevanto {

// Placeholder until the sweeps land: relates nothing.
void build_relation_table(int n, int m, CIVec, CIVec, CIMat, CDVec,
                          IMat relation, std::int32_t& filled_row_count,
                          const EdgeTables&) {
  for (int t = 1; t <= m; ++t) {
    for (int s = 1; s <= m; ++s) relation(s, t) = 0;
  }
  filled_row_count = n + 1;
}

}  // namespace brevanto
