// An exact check of library cells of any size, in GMP rationals.
#pragma once

#include <string>

#include "brevanto/brevanto.hpp"

namespace brevanto_test {

// Checks every cell of `result` against `supports` and result.lifting,
// exactly:
// - one pair of distinct indices per support, the smaller first, both with
//   a finite lifting value;
// - its volume is |det| of its edges (Gaussian elimination in rationals, of
//   any size), nonzero;
// - the normal v solving <p_i - q_i, v> = w(q_i) - w(p_i) for every pair
//   (p_i, q_i) (the lifting values taken as the exact rationals they are)
//   makes the pair of every support the lowest of its support's points with
//   a finite value: <a, v> + w(a) >= <p_i, v> + w(p_i);
// - the volumes add up to result.mixed_volume.
// Returns "" when all holds, else the first fault.
std::string check_cells_exactly(const brevanto::Supports& supports,
                                const brevanto::MixedCells& result);

}  // namespace brevanto_test
