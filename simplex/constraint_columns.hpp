// The constraint sources the kernel reads.
//
// A program of the kernel has constraints a_j . y >= c_j, j = 1..M, over
// y in R^N. The kernel reads the column a_j as N contiguous doubles through
// `column(j)` and asks the source which state a point that leaves the basis
// takes (`free_state(j)`, always > 0: free). Every product the kernel forms
// is a sum over rows 1..N in row order from 0.0 of IEEE products, so a
// source with exact real copies of integer columns gives the same bits as
// the integer columns converted one entry at a time.
#pragma once

#include <cstdint>

#include "common/arrays.hpp"

namespace brevanto {

// Real columns: A, N x M, ld N, 1-based; a free point has state 1.
struct RealColumns {
  CDMat A;
  const double* column(int j) const { return &A(1, j); }
  std::int32_t free_state(int) const { return 1; }
};

// int32 columns with their exact real copies (both N x M, ld N, 1-based);
// the kernel reads the copies. A free point j has state j, its own label.
struct IntColumns {
  CIMat ints;
  CDMat reals;
  const double* column(int j) const { return &reals(1, j); }
  std::int32_t free_state(int j) const { return j; }
};

}  // namespace brevanto
