// Lifting values as exact integers.
//
// Every finite double is a dyadic rational m 2^e (m an odd integer, or the
// value 0). Scaled by one common power of two, all the values of a lifting
// become integers with the same ratios, so they induce exactly the
// subdivision of the doubles themselves.
#pragma once

#include <gmpxx.h>

#include <vector>

#include "common/arrays.hpp"

namespace brevanto {

// A lifting in integers: value j of the doubles is exactly
// (weights[j - 1] + offset of its support) / 2^shift. The offsets (one
// constant per support, which changes no cell and no normal) make the least
// weight of every support 0.
struct ExactLifting {
  std::vector<mpz_class> weights;  // point_count, label order
  long shift = 0;                  // any sign
};

// exact_lifting: the integers of lifting(1..point_count) (finite values;
// support k owns labels first_labels(k)..last_labels(k), k = 1..n), with the
// least shift that makes every value an integer (0 when all are 0).
void exact_lifting(int n, CIVec first_labels, CIVec last_labels,
                   int point_count, CDVec lifting, ExactLifting& out);

}  // namespace brevanto
