// The solutions of a homogeneous binomial system, as a finite group.
//
// For a nonsingular integer n x n matrix E, the angles theta in R^n / Z^n
// (in turns) with E theta = 0 in R^n / Z^n form the group E^-1 Z^n / Z^n of
// order D = |det E|. Every element is G / D for an integer vector G with
// entries in [0, D). The group is listed through the lower Hermite form
// E V = H (V unimodular, H lower triangular with positive diagonal
// h_11..h_nn, whose product is D): with theta = V omega the condition reads
// H omega = 0 (mod 1), solved row by row, h_kk choices in row k.
#pragma once

#include <cstdint>
#include <vector>

namespace brevanto {

// What lists the group; filled by solution_group.
struct SolutionGroup {
  int n = 0;
  std::uint64_t order = 0;  // D = |det E| = h_11 ... h_nn
  // n x n, row-major, 0-based: lower(k * n + j) = H(k, j) for j <= k, with
  // 0 <= H(k, j) < H(k, k) for j < k.
  std::vector<std::uint64_t> lower;
  // n x n, row-major, 0-based: V(k, j) mod D.
  std::vector<std::uint64_t> transform;
};

// The largest order that solution_group lists: element numerators, their
// products with H and V and the sums of n such products stay exact in
// unsigned 128-bit arithmetic (n < 2^16).
constexpr std::uint64_t kMaxGroupOrder = std::uint64_t{1} << 50;

// solution_group: the group of the n x n integer matrix `e` (row-major,
// 0-based: e[i * n + j] = E(i, j)), by a lower Hermite form in the
// narrowest checked integer tier that holds it (64-bit, 128-bit, GMP; the
// form is the same in each). Returns false when
// E is singular or D > kMaxGroupOrder (nothing is listed).
bool solution_group(int n, const std::int64_t* e, SolutionGroup& group);

// group_element: the numerators G (n values in [0, D), 0-based) of element
// number s (0 <= s < D) of the group: theta = G / D. Distinct s give
// distinct elements; element 0 is 0. `work` holds n values.
void group_element(const SolutionGroup& group, std::uint64_t s,
                   std::uint64_t* numerators, std::uint64_t* work);

}  // namespace brevanto
