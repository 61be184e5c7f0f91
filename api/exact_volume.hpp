// Exact volumes between the run's cell volumes and sums (MixedVolume) and
// the public Volume.
#pragma once

#include "brevanto/brevanto.hpp"
#include "common/mixed_volume.hpp"

namespace brevanto {

using UInt128 = unsigned __int128;

// The Volume of a run's exact value, of any size.
Volume to_volume(const MixedVolume& value);

}  // namespace brevanto
