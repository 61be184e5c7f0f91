// Systems with known mixed volumes, random systems, and the shrinking of a
// system that shows a fault.
#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <string>

#include "pipeline_run.hpp"

namespace brevanto_test {

// Supports of the cyclic-n system: equation k = 1..n-1 is the sum over i of
// x_i x_{i+1} .. x_{i+k-1} (indices mod n), equation n is x_1 .. x_n - 1.
System cyclic_system(int n);

// n supports, support i = d_i times the unit simplex {0, e_1, .., e_n}:
// mixed volume d_1 .. d_n.
System scaled_simplex_system(const std::vector<int>& scales);

// n copies of the unit cube {0, 1}^n: mixed volume n!.
System cube_system(int n);

// A sheared image of a small four-dimensional system with a thin second
// support and a wide last one (so no lattice map shrinks it), coordinates
// up to 2.5e6: mixed volume 303493904911736 (polymake); the homotopy
// search's 128-bit arithmetic overflows on it.
System thin_sheared_system();

// How the supports of a random system relate.
enum class SystemKind { kUnmixed, kSemiMixed, kMixed };

// A random system of dimension n: every support 2 .. n + 3 points with
// coordinates in 0 .. 2 (one in four with one negative coordinate range),
// sometimes with a repeated point or a point inside the hull added.
System random_system(std::mt19937& rng, int n, SystemKind kind);

// The system as the program's input file (n, the counts, the points).
std::string input_file_text(const System& system);

// Greedy shrinking: removes single points (keeping one per support) while
// `still_fails` holds, until no removal keeps it failing.
System shrink_system(System system,
                     const std::function<bool(const System&)>& still_fails);

}  // namespace brevanto_test
