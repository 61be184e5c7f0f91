/*
 * Fills the edge matrix of one cell from point differences and tries determinant_steps in 64 bits,
 * then in 128 bits, then elimination in GMP, stopping at the first that succeeds.
 */
#include "volume/cell_volume.hpp"

#include <cstdint>

#include "exact/integer_determinant.hpp"
#include "volume/unimodular_determinant.hpp"

namespace brevanto {

bool cell_volume(int n, CIMat points, CIMat cells, int k,
                 const CellVolumeWork& work, Int128& volume) {
  // Coordinates are widened before the subtraction: 2000000000 - (-2000000000) = 4000000000 does
  // not fit 32 bits.
  const auto fill = [&](auto matrix) {
    for (int i = 1; i <= n; ++i) {
      const std::int32_t a = cells(i, 2 * k - 1);
      const std::int32_t b = cells(i, 2 * k);
      for (int r = 1; r <= n; ++r) {
        matrix(r, i) = static_cast<std::int64_t>(points(r, a)) -
                       static_cast<std::int64_t>(points(r, b));
      }
    }
  };
  fill(work.wide);
  std::int64_t wide_result = 0;
  if (determinant_steps<CheckedArithmetic<std::int64_t>>(n, work.wide,
                                                         wide_result)) {
    volume = wide_result;
    return true;
  }
  // Starts again from the points, as the failed pass may have left work.wide partly transformed.
  fill(work.wider);
  Int128 wider_result = 0;
  if (determinant_steps<CheckedArithmetic<Int128>>(n, work.wider,
                                                   wider_result)) {
    volume = wider_result;
    return true;
  }
  // The column algorithm's intermediate entries can pass 128 bits while the
  // determinant does not: fraction-free elimination in GMP integers, whose
  // intermediates are minors.
  fill(work.wide);
  return abs_determinant_gmp(n, work.wide.p, volume);
}

bool cell_volume(int n, CIMat points, CIMat cells, int k,
                 const CellVolumeWork& work, double& volume) {
  Int128 exact = 0;
  // On failure the caller's volume keeps its old value.
  if (!cell_volume(n, points, cells, k, work, exact)) return false;
  volume = static_cast<double>(exact);
  return true;
}

}  // namespace brevanto
