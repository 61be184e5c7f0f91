// Exact integer determinant by unimodular column operations.
#pragma once

#include <cstdint>

#include "common/arrays.hpp"

namespace brevanto {

// extended_gcd: u a + v b = g, g a greatest common divisor of a and b up to
// sign (g may be negative). All arithmetic 32-bit with wrap-around.
// Cases in order: (0,0) -> (0,0,0); a = 0 -> (b,0,1); b = 0 -> (a,1,0);
// b divides a -> (b,0,1); a divides b -> (a,1,0); otherwise the Euclidean
// sequence started from the larger of |a|, |b|.
void extended_gcd(std::int32_t a, std::int32_t b, std::int32_t& g,
                  std::int32_t& u, std::int32_t& v);

// exact_determinant: result = |det(matrix)|, matrix n x n, column-major,
// 1-based, ld = n; transformed in place to lower-triangular form (its final
// content is of no use). Per pivot row k: the nonzero entry of row k of least
// absolute value in columns k..n (leftmost on ties) is swapped into column k,
// the other entries of row k are reduced to at most half of it, then zeroed
// by 2 x 2 transformations of determinant 1 from extended_gcd. The result is
// the product of the absolute diagonal entries (32-bit wrap-around); 0 for a
// singular matrix.
void exact_determinant(int n, IMat matrix, std::int32_t& result);

}  // namespace brevanto
