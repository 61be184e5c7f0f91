// Volumes of any size through the library: mixed_volume and the cells of
// several seeds on systems whose cells and sums pass 2^127 and 2^128, each
// against its closed form, every cell checked exactly.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "brevanto/brevanto.hpp"
#include "exact_cells.hpp"
#include "support/pipeline_systems.hpp"
#include "support/wide_systems.hpp"

namespace {

brevanto::Supports supports_of(const brevanto_test::System& system) {
  brevanto::Supports supports;
  for (const auto& support : system) {
    brevanto::Support s;
    for (const auto& p : support) s.emplace_back(p.begin(), p.end());
    supports.push_back(s);
  }
  return supports;
}

TEST(WideVolumes, LibraryVolumesAndCellsOfAnySize) {
  std::vector<brevanto_test::WideSystem> cases =
      brevanto_test::edge_of_32_bit_systems();
  // cyclic-8 times 2^17: 281 cells or so, each past 2^128.
  brevanto_test::System cyclic = brevanto_test::cyclic_system(8);
  for (auto& support : cyclic)
    for (auto& p : support)
      for (int& x : p) x *= 1 << 17;
  cases.push_back({"cyclic-8 times 2^17", cyclic,
                   "223007451985306231415357182726483615059804160"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const brevanto::Supports supports = supports_of(c.system);
    const brevanto::Volume volume = brevanto::mixed_volume(supports);
    EXPECT_EQ(volume.to_string(), c.volume);
    EXPECT_FALSE(volume.fits_int64());
    for (const std::uint32_t seed : {0u, 1u, 7u, 1262304000u}) {
      const brevanto::MixedCells cells = brevanto::mixed_cells(supports, seed);
      EXPECT_EQ(cells.mixed_volume, volume) << "seed " << seed;
      EXPECT_EQ(brevanto_test::check_cells_exactly(supports, cells), "")
          << "seed " << seed;
    }
  }
}

}  // namespace
