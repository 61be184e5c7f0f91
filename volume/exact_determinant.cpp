/*
 * Runs the shared gcd and determinant templates in 32-bit wrap-around arithmetic, whose operations
 * never report overflow, so their returned flag is dropped.
 */
#include "volume/exact_determinant.hpp"

#include "volume/unimodular_determinant.hpp"

namespace brevanto {

void extended_gcd(std::int32_t a, std::int32_t b, std::int32_t& g,
                  std::int32_t& u, std::int32_t& v) {
  gcd_steps<WrapArithmetic>(a, b, g, u, v);
}

void exact_determinant(int n, IMat matrix, std::int32_t& result) {
  determinant_steps<WrapArithmetic>(n, matrix, result);
}

}  // namespace brevanto
