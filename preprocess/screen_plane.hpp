// Exact integer planes and ranks for the interior screen's hull: planes
// through n points from checked 128-bit cofactors, the side of a point,
// affine independence and the rank of a growing set of facet normals.
#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <vector>

#include "common/arrays.hpp"

namespace brevanto {

using Int128 = __int128;

// Scratch of plane_through for dimension n.
struct PlaneWork {
  explicit PlaneWork(int n);
  std::vector<Int128> differences;  // (n - 1) x n, column-major
  std::vector<Int128> minor;        // (n - 1) x (n - 1)
  std::vector<Int128> normal;       // n
};

// plane_through: the integer plane nu . x = b through the n points
// points(:, v[0..n-1]), nu = the cofactor vector of the differences
// p_(v[i]) - p_(v[0]) (each divided by the gcd of its entries) reduced by
// its gcd, oriented so that the reference point G / (n + 1) lies strictly
// below (nu . G < (n + 1) b). Returns false when an operation overflows or
// nu does not fit in 64 bits; sets flat when the points are affinely
// dependent or G lies on the plane.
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
// Exact: checked 128-bit steps, GMP integers where those overflow.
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
  std::vector<Int128> kept_;     // (n + 1) x n: the kept normals, rows
  std::vector<Int128> scratch_;  // (n + 1) x n
  std::vector<mpz_class> wide_;  // (n + 1) x n
};

}  // namespace brevanto
