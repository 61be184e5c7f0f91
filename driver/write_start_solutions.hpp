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

// write_affine_start_solutions: as write_start_solutions, the affine start
// system `system` (affine_start_system of `seed` for `supports`) and every
// stable cell's start solutions. Lines end in LF:
//   brevanto affine start solutions
//   n N
//   seed S
//   stable_mixed_volume V
//   cells C
//   support I K                  for I = 1..N: K points, then K lines
//   c RE IM lift W : E1 .. EN    W the lifting, - for a point not taking part
//   origin RE IM lift W          the added origin, where one was added
//   cell K volume V certified yes|no max_residual R
//   pairs A1 B1 .. AN BN         0-based, -1 for the added origin
//   normal G1 .. GN / D          the coarse normal g, over its denominator
//   vanishing Z1 .. ZN           1 where g_k > 0, else 0
//   lifted_normal V1 .. VN       the cell's inner normal for the lifting
//   x RE1 IM1 .. REN IMN         V lines: one solution of the binomial
//                                system each (affine point: vanishing
//                                coordinates set to 0)
//   end
void write_affine_start_solutions(const std::string& path,
                                  const Supports& supports,
                                  const AffineStartSystem& system,
                                  std::uint32_t seed);

}  // namespace brevanto
