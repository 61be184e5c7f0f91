// The absolute determinant of an integer matrix in arbitrary precision.
#pragma once

#include <cstdint>
#include <vector>

namespace brevanto {

// abs_determinant_gmp: out = |det(m)| for the n x n matrix m (column-major,
// ld n, 64-bit entries), by fraction-free (Bareiss) elimination in GMP
// integers, whose intermediate values are minors of m. Returns false when
// |det| does not fit in a signed 128-bit integer.
bool abs_determinant_gmp(int n, const std::int64_t* m, __int128& out);

// The same |det(m)| of any size: its 64-bit limbs, least significant first,
// without leading zeros (empty for a singular matrix).
void abs_determinant_gmp(int n, const std::int64_t* m,
                         std::vector<std::uint64_t>& limbs);

}  // namespace brevanto
