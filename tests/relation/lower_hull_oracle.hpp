// Brute-force lower hulls of small lifted point sets, independent of the
// vertex walks: every (n+1)-subset whose projection is affinely independent
// spans a non-vertical hyperplane; it is a lower facet when no lifted point
// lies below it.
#pragma once

#include <random>
#include <vector>

namespace brevanto_test {

using IntPoint = std::vector<int>;

struct LiftedSupport {
  std::vector<IntPoint> points;  // each of dimension n
  std::vector<double> lifting;   // one height per point
};

// related[i][j] for 0-based point indices.
using PairTable = std::vector<std::vector<int>>;

// Points of one support are related when some lower facet of the lifted
// support holds both. Returns false when some point lies so close to a
// candidate hyperplane (without being clearly on it) that the answer would
// hang on rounding; the caller then draws another instance.
bool oracle_within(int n, const LiftedSupport& s, PairTable& related);

// Point i of k and point j of l are related when (p_i + q_j, w_i + w_j) lies
// on a lower facet of the lifted Minkowski sum of k and l. related is
// |k| x |l|. Returns false on a near-degenerate instance, as above.
bool oracle_across(int n, const LiftedSupport& k, const LiftedSupport& l,
                   PairTable& related);

// A random support of `count` distinct points of {0..range}^n whose affine
// hull is R^n, with liftings uniform in (0, 1).
LiftedSupport random_support(int n, int count, int range, std::mt19937& rng);

}  // namespace brevanto_test
