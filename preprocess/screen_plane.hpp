// Exact integer planes and ranks for the interior screen's hull: planes
// through n points from checked 128-bit cofactors, the side of a point,
// affine independence and the rank of a growing set of facet normals.
#pragma once

#include <cstdint>
#include <vector>

#include "common/arrays.hpp"

namespace brevanto {

using Int128 = __int128;

// Scratch of the exact eliminations, by tier.
struct RankWork {
  std::vector<std::int64_t> narrow;
  std::vector<Int128> wide;
};

// Scratch of the normal of plane_through in one tier.
template <class T>
struct NormalWork {
  std::vector<T> matrix, minor, normal;
  std::vector<int> pivots;
};

// Scratch of plane_through for dimension n.
struct PlaneWork {
  explicit PlaneWork(int n);
  std::vector<std::int64_t> differences;  // (n - 1) x n, column-major
  std::vector<std::int64_t> normal;       // n
  NormalWork<std::int64_t> narrow;
  NormalWork<Int128> wide;
};

// plane_through: the integer plane nu . x = b through the n points
// points(:, v[0..n-1]), nu the primitive integer vector orthogonal to the
// differences p_(v[i]) - p_(v[0]) (exact, in the narrowest integer tier that
// holds the elimination), oriented so that the reference point G / (n + 1)
// lies strictly below (nu . G < (n + 1) b). Returns false when nu does not
// fit in 64 bits or (n + 1) b not in 128; sets flat when the points are
// affinely dependent or G lies on the plane.
bool plane_through(int n, CIMat points, const int* v, const Int128* G,
                   PlaneWork& work, std::int64_t* nu, Int128& b, bool& flat);

// nu . p - b, exactly (|nu_c p_c| < 2^94).
inline Int128 plane_excess(int n, const std::int64_t* nu, Int128 b, CIVec p) {
  Int128 v = -b;
  for (int c = 0; c < n; ++c) v += static_cast<Int128>(nu[c]) * p(c + 1);
  return v;
}

// affinely_independent: whether the points points(:, v[0..s-1]) are
// affinely independent (their s - 1 differences, each divided by the gcd
// of its entries, have rank s - 1). False on overflow too.
bool affinely_independent(int n, CIMat points, const std::vector<int>& v);

// NormalRank: the rank of a set of 64-bit normals of dimension n that grows
// one normal at a time; a normal is kept only when it raises the rank.
// Exact, in the narrowest integer tier that holds the elimination.
class NormalRank {
 public:
  explicit NormalRank(int n);
  void clear() { rank_ = 0; }
  int rank() const { return rank_; }
  // Adds nu(0..n-1) when it is independent of the normals kept so far.
  void add(const std::int64_t* nu);

 private:
  int n_;
  int rank_ = 0;
  std::vector<std::int64_t> kept_;  // (n + 1) x n: the kept normals, rows
  RankWork work_;
};

}  // namespace brevanto
