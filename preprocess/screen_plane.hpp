// Exact integer planes and ranks for the interior screen's hull: primitive
// plane normals through n points from the fraction-free elimination, the
// side of a point in 128 or 192 bits, affine independence and the rank of
// a growing set of facet normals.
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
  std::vector<std::int64_t> differences;   // (n - 1) x n, column-major
  std::vector<Int128> normal;              // n
  std::vector<std::int64_t> to_reference;  // n
  NormalWork<std::int64_t> narrow;
  NormalWork<Int128> wide;
};

// Int192: the integer high 2^64 + low (0 <= low < 2^64), wide enough for
// nu . x with 127-bit normals and 32-bit coordinates; ordered as numbers.
struct Int192 {
  Int128 high;
  std::uint64_t low;
  bool operator==(const Int192& o) const {
    return high == o.high && low == o.low;
  }
  bool operator<(const Int192& o) const {
    return high < o.high || (high == o.high && low < o.low);
  }
  int sign() const { return high < 0 ? -1 : (high > 0 || low > 0 ? 1 : 0); }
};

// sum over c of nu[c] x[c] exactly, for |nu[c]| < 2^127 and |x[c]| < 2^40
// (n < 2^20).
inline Int192 wide_dot(int n, const Int128* nu, const std::int64_t* x) {
  Int128 high = 0, low = 0;
  for (int c = 0; c < n; ++c) {
    const std::int64_t h = static_cast<std::int64_t>(nu[c] >> 64);
    const std::uint64_t l = static_cast<std::uint64_t>(nu[c]);
    high += static_cast<Int128>(h) * x[c];
    low += static_cast<Int128>(l) * x[c];
  }
  return Int192{high + (low >> 64), static_cast<std::uint64_t>(low)};
}

// plane_through: the integer plane nu . x = b through the n points
// points(:, v[0..n-1]), nu (n entries) the primitive integer vector
// orthogonal to the differences p_(v[i]) - p_(v[0]) (exact, in the
// narrowest integer tier that holds the elimination), oriented so that the
// reference point G / (n + 1) lies strictly below (nu . G < (n + 1) b).
// Returns false when an entry of nu passes 2^127; sets flat when the points
// are affinely dependent or G lies on the plane.
bool plane_through(int n, CIMat points, const int* v, const std::int64_t* G,
                   PlaneWork& work, Int128* nu, Int192& b, bool& flat);

// nu . p - b, exactly, for a normal of 64-bit entries (|nu_c p_c| < 2^94).
inline Int128 plane_excess(int n, const std::int64_t* nu, Int128 b, CIVec p) {
  Int128 v = -b;
  for (int c = 0; c < n; ++c) v += static_cast<Int128>(nu[c]) * p(c + 1);
  return v;
}

// nu . p - b, exactly, for nu = high 2^64 + low entrywise (high signed,
// low the unsigned bits) and b = b_high 2^64 + b_low.
inline Int192 wide_plane_excess(int n, const std::int64_t* high,
                                const std::int64_t* low, Int128 b_high,
                                std::uint64_t b_low, CIVec p) {
  Int128 h = -b_high, l = -static_cast<Int128>(b_low);
  for (int c = 0; c < n; ++c) {
    h += static_cast<Int128>(high[c]) * p(c + 1);
    l += static_cast<Int128>(static_cast<std::uint64_t>(low[c])) * p(c + 1);
  }
  return Int192{h + (l >> 64), static_cast<std::uint64_t>(l)};
}

// affinely_independent: whether the points points(:, v[0..s-1]) are
// affinely independent (their s - 1 differences, each divided by the gcd
// of its entries, have rank s - 1). False on overflow too.
bool affinely_independent(int n, CIMat points, const std::vector<int>& v);

// NormalRank: the rank of a set of normals of dimension n that grows
// one normal at a time; a normal is kept only when it raises the rank.
// Exact, in the narrowest integer tier that holds the elimination.
class NormalRank {
 public:
  explicit NormalRank(int n);
  void clear() { rank_ = 0; }
  int rank() const { return rank_; }
  // Adds nu(0..n-1) when it is independent of the normals kept so far.
  void add(const Int128* nu);

 private:
  int n_;
  int rank_ = 0;
  std::vector<Int128> kept_;  // (n + 1) x n: the kept normals, rows
  RankWork work_;
};

}  // namespace brevanto
