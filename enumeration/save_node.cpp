/*
 * Copies the current vertex of the search into a numbered slot of a level's store and back, so
 * that a descent can start from a vertex the probes have since left. The numbers come from
 * s.node_counter and are kept in the pending pair table until the pair is taken up. Entering a
 * level restarts that counter, so a new visit overwrites the slots of the previous one.
 */
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/fatal.hpp"
#include "enumeration/search_data.hpp"

namespace brevanto {

// Slot layout of a level's store (slot sigma, 1-based):
//   reals: (sigma - 1)(N + N^2) + [x(1..N), W(:, 1), .., W(:, N)]
//   ints:  (sigma - 1)(N + T)   + [basis(1..N), states(1..level_last(L))]
//   residuals: 2 (sigma - 1) + [f_inf, f_one] (search_exact.hpp)
// Copies are plain memcpy of the live prefix; point states past the level's
// last label are neither written nor read.

void save_node(SearchData& s, int L, std::int32_t k) {
  NodeLevel& level = s.nodes[static_cast<std::size_t>(L)];
  // 64-bit on purpose: the strides and slot offsets below are products that can pass the int
  // range.
  const std::int64_t N = s.N;
  const std::int64_t real_stride = N + N * N;
  const std::int64_t int_stride = N + s.T;
  if (k < 1) fatal_internal("node number below 1 in save_node");
  if (k > level.capacity) {
    // Doubling needs a start of at least 1, since 0 would never reach k. From capacity 4, k = 9
    // gives 8, then 16.
    std::int64_t capacity = level.capacity < 1 ? 1 : level.capacity;
    while (capacity < k) capacity *= 2;
    level.reals.grow(static_cast<std::size_t>(real_stride * capacity));
    level.ints.grow(static_cast<std::size_t>(int_stride * capacity));
    level.residuals.grow(static_cast<std::size_t>(2 * capacity));
    level.capacity = capacity;
  }
  const int last = s.level_last.vec()(L);
  // Taken only after growth, which may move the tables. With N = 3 and T = 10, node 3 starts at
  // real 24 and integer 26.
  double* reals = level.reals.data() + (k - 1) * real_stride;
  std::int32_t* ints = level.ints.data() + (k - 1) * int_stride;
  std::memcpy(reals, s.x.data(), sizeof(double) * static_cast<std::size_t>(N));
  std::memcpy(reals + N, s.inverse.data(),
              sizeof(double) * static_cast<std::size_t>(N * N));
  std::memcpy(ints, s.basis.data(),
              sizeof(std::int32_t) * static_cast<std::size_t>(N));
  std::memcpy(ints + N, s.states.data(),
              sizeof(std::int32_t) * static_cast<std::size_t>(last));
  save_search_residual(s, level.residuals.data() + 2 * (k - 1));
}

void restore_node(SearchData& s, int L, std::int32_t k) {
  NodeLevel& level = s.nodes[static_cast<std::size_t>(L)];
  // Checks the allocated range only; the caller must pass a number saved during the level's
  // present visit.
  if (k < 1 || k > level.capacity) {
    fatal_internal("node number outside the level's store in restore_node");
  }
  const std::int64_t N = s.N;
  const std::int64_t real_stride = N + N * N;
  const std::int64_t int_stride = N + s.T;
  const int last = s.level_last.vec()(L);
  const double* reals = level.reals.data() + (k - 1) * real_stride;
  const std::int32_t* ints = level.ints.data() + (k - 1) * int_stride;
  std::memcpy(s.x.data(), reals, sizeof(double) * static_cast<std::size_t>(N));
  std::memcpy(s.inverse.data(), reals + N,
              sizeof(double) * static_cast<std::size_t>(N * N));
  std::memcpy(s.basis.data(), ints,
              sizeof(std::int32_t) * static_cast<std::size_t>(N));
  std::memcpy(s.states.data(), ints + N,
              sizeof(std::int32_t) * static_cast<std::size_t>(last));
  // The residual bounds describe one particular W, so they must change together with it.
  restore_search_residual(s, level.residuals.data() + 2 * (k - 1));
}

}  // namespace brevanto
