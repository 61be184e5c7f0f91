// Systems whose mixed volumes pass 2^127 and 2^128, with their closed-form
// volumes: coordinates at the edges of 32 bits in n = 4 and scaled cyclic
// systems of many cells.
#pragma once

#include <string>
#include <vector>

#include "pipeline_run.hpp"

namespace brevanto_test {

struct WideSystem {
  std::string name;
  System system;
  std::string volume;  // decimal digits of the closed form
};

// With c = 2^31 - 1 in n = 4:
// - the segments [-c e_i, c e_i]: one cell, (2c)^4 in [2^127, 2^128);
// - four copies of 2c times the unit simplex, placed at -c 1: (2c)^4, one
//   cell under every lifting;
// - the segments [-c h_i, c h_i], h_i the rows of the 4 x 4 Hadamard matrix:
//   one cell of 16 (2c)^4, past 2^128;
// - four copies of the cube [-c, c]^4: 4! (2c)^4, past 2^128;
// - four copies of the box [0, 2 * 10^9]^4: 4! (2 * 10^9)^4 (39 digits).
std::vector<WideSystem> edge_of_32_bit_systems();

// cyclic-10 (35940) times 2^12 and 2^14: 2831 cells or so, all below 2^127
// and all past 2^128 (35940 * 2^120 and 35940 * 2^140).
std::vector<WideSystem> scaled_cyclic_systems();

}  // namespace brevanto_test
