// Conversions between Python values and the library's types, shared by the
// files of the Python module (defined in brevanto_python.cpp).
#pragma once

#include <pybind11/pybind11.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "brevanto/brevanto.hpp"

namespace brevanto_python {

// The value of anything with __index__ (int, bool, numpy integers) as a
// long long; overflow is set when it does not fit. Anything else raises
// TypeError naming `what`.
long long integer_value(pybind11::handle value, const char* what,
                        bool& overflow);

// Supports: a sequence of supports, each a sequence of points, each a
// sequence of integer coordinates (lists, tuples, numpy arrays).
brevanto::Supports to_supports(pybind11::handle supports);

// A lifting shaped like the supports (reals).
brevanto::Lifting to_lifting(pybind11::handle lifting);

// A seed: an integer from 0 to 2^32 - 1.
std::uint32_t to_seed(pybind11::handle value);

// An exact volume as a Python int.
pybind11::int_ to_int(const brevanto::Volume& v);

// Index pairs (a cell's points per support, a label's support and index) as
// a list of 2-tuples.
pybind11::list pairs_of(const std::vector<std::array<std::size_t, 2>>& pairs);

}  // namespace brevanto_python
