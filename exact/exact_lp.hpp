// The exact optimum of a small linear program of the relation table, for
// the decisions whose floating vertex cannot be certified.
#pragma once

#include <cstdint>

namespace brevanto {

// exact_pair_slack_within: for the program min g . y over F = { y :
// a_l . y >= c_l, l = 1..M } (A: N x M column-major doubles holding
// integers, c: M doubles, g = a_i + a_j), whether its optimum minus
// (c_i + c_j) is at most `threshold` (the optimum is never below c_i + c_j,
// since g . y = a_i . y + a_j . y on F). Solved in rational arithmetic (GMP)
// as the dual program max c . lambda, A lambda = g, lambda >= 0, by the
// two-phase simplex method with Bland's rule (no cycling). Returns false
// when the dual program has no feasible point (F empty, which the walks
// never leave); `within` is then unset.
bool exact_pair_slack_within(int N, int M, const double* A, const double* c,
                             int i, int j, double threshold, bool& within);

// exact_in_convex_hull: whether the point p (n integers) is a convex
// combination of the m points of `points` (n x m, column-major integers):
// the feasibility of lambda >= 0, sum lambda = 1, points lambda = p, by the
// first phase of the same simplex method in rational arithmetic.
bool exact_in_convex_hull(int n, int m, const std::int32_t* points,
                          const std::int32_t* p);

}  // namespace brevanto
