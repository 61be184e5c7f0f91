/*
 * Builds systems from a few simple shapes (segments, boxes, simplices, scaled copies) and pairs
 * each with its mixed volume. The volumes are decimal strings because most of them do not fit in
 * 128 bits. The coordinates themselves must stay within int, which limits the shapes and factors
 * that can be used.
 */
#include "wide_systems.hpp"

#include <cstdint>

#include "pipeline_systems.hpp"

namespace brevanto_test {
namespace {

constexpr int kEdge = 2147483647;  // 2^31 - 1

// {-c a, c a} for every row a of `directions`.
System segments(const std::vector<Point>& directions, int c) {
  System system;
  for (const Point& a : directions) {
    Point low, high;
    for (const int x : a) {
      // With c = kEdge the directions may hold only -1, 0 and 1, since a larger entry would
      // overflow int here.
      low.push_back(-c * x);
      high.push_back(c * x);
    }
    system.push_back({low, high});
  }
  return system;
}

// n copies of the box with corners lo and hi in every coordinate.
System box_copies(int n, int lo, int hi) {
  Support box;
  for (int mask = 0; mask < (1 << n); ++mask) {
    Point p;
    // Bit i of mask picks the corner in coordinate i: mask 5 with n = 4 gives (hi, lo, hi, lo).
    for (int i = 0; i < n; ++i) p.push_back((mask >> i) & 1 ? hi : lo);
    box.push_back(p);
  }
  return System(static_cast<std::size_t>(n), box);
}

// n copies of {-c 1, -c 1 + 2c e_i}.
System simplex_copies(int n, int c) {
  Support simplex = {Point(static_cast<std::size_t>(n), -c)};
  for (int i = 0; i < n; ++i) {
    Point p(static_cast<std::size_t>(n), -c);
    // This is -c + 2c, written as c because 2c would overflow int for c = kEdge.
    p[static_cast<std::size_t>(i)] = c;
    simplex.push_back(p);
  }
  return System(static_cast<std::size_t>(n), simplex);
}

System scaled(System system, int factor) {
  for (Support& s : system)
    for (Point& p : s)
      for (int& x : p) x *= factor;
  return system;
}

}  // namespace

std::vector<WideSystem> edge_of_32_bit_systems() {
  const int c = kEdge;
  const std::vector<Point> axes = {
      {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  const std::vector<Point> hadamard = {
      {1, 1, 1, 1}, {1, -1, 1, -1}, {1, 1, -1, -1}, {1, -1, -1, 1}};
  return {
      {"segments [-c, c] e_i", segments(axes, c),
       "340282366287113163791981764315006894096"},
      {"simplex copies", simplex_copies(4, c),
       "340282366287113163791981764315006894096"},
      {"Hadamard segments", segments(hadamard, c),
       "5444517860593810620671708229040110305536"},
      {"cube copies", box_copies(4, -c, c),
       "8166776790890715931007562343560165458304"},
      {"boxes [0, 2e9]^4", box_copies(4, 0, 2000000000),
       "384000000000000000000000000000000000000"},
  };
}

std::vector<WideSystem> scaled_cyclic_systems() {
  // Scaling every support by s multiplies the volume by s^n, here s^10, so the second volume is
  // 2^20 times the first.
  return {
      {"cyclic-10 times 2^12", scaled(cyclic_system(10), 1 << 12),
       "47772454168509876472162825746475584061440"},
      {"cyclic-10 times 2^14", scaled(cyclic_system(10), 1 << 14),
       "50093048902199412231674607169936382032808509440"},
  };
}

}  // namespace brevanto_test
