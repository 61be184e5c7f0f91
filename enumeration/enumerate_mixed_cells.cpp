#include "enumeration/enumerate_mixed_cells.hpp"

namespace brevanto {

// Placeholder until the search lands: finds no cell.
void enumerate_mixed_cells(int, int, CIVec, CIVec, CIVec, CIMat, CDVec,
                           CellStore&, std::int32_t& cell_count) {
  cell_count = 0;
}

}  // namespace brevanto
