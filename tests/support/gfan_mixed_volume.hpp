// The peer: mixed volumes computed by `gfan _mixedvolume --vectorinput`.
#pragma once

#include <string>
#include <vector>

#include "pipeline_run.hpp"

namespace brevanto_test {

// The system in gfan's vector input: {{(0,0),(1,0)},{(0,0),(0,1)}}.
std::string gfan_vector_input(const System& system);

// The mixed volume of every system, by one gfan process per system with up
// to `parallel` processes at a time. -1 for a system whose gfan run gives
// no number (gfan missing, or it fails).
std::vector<long long> gfan_mixed_volumes(const std::vector<System>& systems,
                                          int parallel = 8);

}  // namespace brevanto_test
