// Exact volumes between the run's 128-bit cell volumes and the public Volume.
#pragma once

#include <cstdint>

#include "brevanto/brevanto.hpp"

namespace brevanto {

using UInt128 = unsigned __int128;

// The Volume of a 128-bit value.
Volume to_volume(UInt128 value);

// A sum of 128-bit values that cannot overflow: value = high * 2^128 + low,
// and high counts carries in 64 bits (a run adds fewer than 2^31 values).
struct VolumeSum {
  UInt128 low = 0;
  std::uint64_t high = 0;

  void add(UInt128 value) {
    low += value;
    if (low < value) ++high;
  }
  Volume value() const;
};

}  // namespace brevanto
