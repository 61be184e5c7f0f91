/*
 * Allocates the cell table up front and doubles it on demand, so views taken before a growth must
 * be fetched again.
 */
#include "common/cell_store.hpp"

#include <cstdint>

#include "common/constants.hpp"
#include "common/errors.hpp"
#include "common/fatal.hpp"

namespace brevanto {

void create_cell_store(CellStore& store, int n) {
  // Computed in 64 bits so that the limit test sees the true size.
  const std::uint64_t bytes = static_cast<std::uint64_t>(n) * 2u *
                              static_cast<std::uint64_t>(kInitialCellCapacity) *
                              sizeof(std::int32_t);
  if (bytes > UINT32_MAX) fatal_stop(kErrorSizeOverflow, kMessageSizeOverflow);
  store.n = n;
  store.capacity = kInitialCellCapacity;
  store.data.allocate(static_cast<std::size_t>(n) * 2u *
                      static_cast<std::size_t>(kInitialCellCapacity));
}

void reserve_cell(CellStore& store, std::int64_t cell) {
  if (cell <= store.capacity) return;
  // Starts from at least 1, since doubling zero would loop forever. From 2000000, cell 5000000
  // gives 8000000.
  std::int64_t capacity = store.capacity < 1 ? 1 : store.capacity;
  while (capacity < cell) capacity *= 2;
  store.data.grow(static_cast<std::size_t>(store.n) * 2u *
                  static_cast<std::size_t>(capacity));
  store.capacity = capacity;
}

}  // namespace brevanto
