#include "volume/cell_volume.hpp"

#include <cstdint>
#include <vector>

#include "exact/integer_determinant.hpp"
#include "volume/unimodular_determinant.hpp"

namespace brevanto {
namespace {

// The checked 64- and 128-bit tiers of the column algorithm; false when
// both overflow (work.wide then holds the edge matrix).
bool fixed_width_volume(int n, CIMat points, CIMat cells, int k,
                        const CellVolumeWork& work, Int128& volume) {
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
  fill(work.wider);
  Int128 wider_result = 0;
  if (determinant_steps<CheckedArithmetic<Int128>>(n, work.wider,
                                                   wider_result)) {
    volume = wider_result;
    return true;
  }
  fill(work.wide);
  return false;
}

}  // namespace

bool cell_volume(int n, CIMat points, CIMat cells, int k,
                 const CellVolumeWork& work, Int128& volume) {
  if (fixed_width_volume(n, points, cells, k, work, volume)) return true;
  // The column algorithm's intermediate entries can pass 128 bits while the
  // determinant does not: fraction-free elimination in GMP integers, whose
  // intermediates are minors.
  return abs_determinant_gmp(n, work.wide.p, volume);
}

void cell_volume(int n, CIMat points, CIMat cells, int k,
                 const CellVolumeWork& work, MixedVolume& volume) {
  Int128 narrow = 0;
  if (fixed_width_volume(n, points, cells, k, work, narrow)) {
    volume = static_cast<unsigned __int128>(narrow < 0 ? -narrow : narrow);
    return;
  }
  std::vector<std::uint64_t> limbs;
  abs_determinant_gmp(n, work.wide.p, limbs);
  volume = MixedVolume::from_limbs(limbs);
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
