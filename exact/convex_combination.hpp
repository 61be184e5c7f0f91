// The exact check of a proposed convex combination: the cheap certificate
// that a point lies in the convex hull of a few given points.
#pragma once

#include <cstdint>

namespace brevanto {

// exact_convex_combination: whether the point p (n integers) is a convex
// combination of the s points chosen[0..s-1] (each points to n integers):
// the system sum_j lambda_j (q_j - p) = 0, sum_j lambda_j = 1 is solved in
// exact integer arithmetic (the checked tiers: 64 bits, 128 bits, GMP) by
// fraction-free elimination (first nonzero pivot in row order; a column without
// a pivot is a point affinely dependent on the earlier ones, and its lambda is
// 0), and the answer is true only when the system is consistent, every lambda
// is >= 0 and sum_j lambda_j q_j reproduces p exactly. False is no proof that p
// lies outside: only these s points were tried (and of affinely dependent
// points only the first independent ones), so the caller falls back to a
// complete test.
bool exact_convex_combination(int n, int s, const std::int32_t* const* chosen,
                              const std::int32_t* p);

// exact_separates: whether w . q < w . p for each of the m points q of
// `points` (n x m, column-major integers), in exact integer arithmetic
// (128-bit: |w_r| < 2^62 and n < 2^30 keep every sum in range). True
// proves that p lies outside the convex hull of the points.
bool exact_separates(int n, int m, const std::int32_t* points,
                     const std::int64_t* w, const std::int32_t* p);

}  // namespace brevanto
