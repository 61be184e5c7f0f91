// The start system of a run and every cell's start solutions, written to a
// text file (brevanto --start-solutions PATH).
#pragma once

#include <string>

#include "brevanto/brevanto.hpp"

namespace brevanto {

// write_start_solutions: into `path` (replaced whole, through a temporary
// file in the same directory renamed over it), the coefficients drawn from
// `seed` for `supports` and, cell by cell of `cells` (the cells of the
// lifting of `seed`), the start solutions. Lines end in LF:
//   brevanto start solutions
//   n N
//   seed S
//   mixed_volume V
//   cells C
//   support I K                  for I = 1..N: K points, then K lines
//   c RE IM : E1 .. EN           the coefficient of x^E (E: the point)
//   cell K volume V certified yes|no max_residual R
//   pairs A1 B1 .. AN BN         per equation its two points, 0-based
//   normal V1 .. VN
//   x RE1 IM1 .. REN IMN         V lines: one start solution each
//   end
// Reals are written with 17 significant digits. A failed write is Error 38
// "error during write, file PATH" and leaves an older file as it was.
void write_start_solutions(const std::string& path, const Supports& supports,
                           const MixedCells& cells, std::uint32_t seed);

}  // namespace brevanto
