// Two doubles side by side, for kernels whose lanes are independent sums.
//
// Every operation on a RealPair acts on each lane as the scalar operation
// would (IEEE multiply, add, subtract, no contraction under
// -ffp-contract=off), so a sum kept in one lane is the same sum, term by
// term and in the same order, as its scalar form; two such sums merely run
// side by side.
#pragma once

#include <cstring>

namespace brevanto {

typedef double RealPair __attribute__((vector_size(16)));

inline RealPair load_pair(const double* p) {
  RealPair v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline void store_pair(double* p, RealPair v) { std::memcpy(p, &v, sizeof v); }

inline RealPair splat_pair(double a) { return RealPair{a, a}; }

}  // namespace brevanto
