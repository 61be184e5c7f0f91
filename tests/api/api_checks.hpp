// Checks of library results written from the definitions, not from the
// search: genuine mixed cells in the caller's indices, and equal results.
#pragma once

#include <string>

#include "brevanto/brevanto.hpp"

namespace brevanto_test {

// Checks every cell of `result` against `supports`:
// - one pair of distinct indices per support, the smaller first, within the
//   support, both hull vertices (a finite value in result.lifting);
// - its volume is |det| of its edges (Bareiss in 128 bits), nonzero;
// - its normal makes the lifted values <a, v> + w(a) of the pair of each
//   support equal and least over the support's hull vertices;
// - no cell twice; the volumes add up to result.mixed_volume.
// Returns "" when all holds, else the first fault.
std::string check_mixed_cells(const brevanto::Supports& supports,
                              const brevanto::MixedCells& result);

// "" when a and b hold the same cells (points, normals bit for bit,
// volumes) in the same order, the same mixed volume and the same lifting;
// else the first difference.
std::string compare_results(const brevanto::MixedCells& a,
                            const brevanto::MixedCells& b);

}  // namespace brevanto_test
