// Exact cell volumes for any input coordinates.
//
// The volume of a cell is |det| of its edge matrix. It is taken by the
// unimodular column algorithm (unimodular_determinant.hpp) in 64-bit
// arithmetic with every operation checked, again in 128-bit arithmetic when
// 64 bits overflow, and by fraction-free elimination in GMP integers when
// the column algorithm's intermediates pass 128 bits. Volumes of more than
// 127 bits come out of the GMP elimination whole, as a MixedVolume.
#pragma once

#include <cstdint>

#include "common/arrays.hpp"
#include "common/mixed_volume.hpp"

namespace brevanto {

using Int128 = __int128;

// Work space of cell_volume: the edge matrix in 64 and in 128 bits.
struct CellVolumeWork {
  Mat<std::int64_t> wide;  // n x n, ld n
  Mat<Int128> wider;       // n x n, ld n
};

// cell_volume: |det| of the edge matrix of cell k of `cells` (n x 2K,
// column i = point cells(i, 2k-1) minus point cells(i, 2k) of `points`),
// exact. Returns false when the volume itself passes the signed 128-bit
// range (2^127 or more).
bool cell_volume(int n, CIMat points, CIMat cells, int k,
                 const CellVolumeWork& work, Int128& volume);

// The same volume of any size: the 64- and 128-bit tiers first, then the
// GMP elimination, whose result is taken whole.
void cell_volume(int n, CIMat points, CIMat cells, int k,
                 const CellVolumeWork& work, MixedVolume& volume);

// The same volume converted to the nearest double.
bool cell_volume(int n, CIMat points, CIMat cells, int k,
                 const CellVolumeWork& work, double& volume);

}  // namespace brevanto
