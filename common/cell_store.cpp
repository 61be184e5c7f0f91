/*
 * Keeps cells in one growing table or, with a sink, in a window that is emptied and refilled. Cell
 * numbers count through the whole run and handed is the offset that maps them to columns, so a
 * hand-over advances it and moves no data. reserve_cell must come before a cell is written, and
 * hand_on_cells passes on what the last window still holds.
 */
#include "common/cell_store.hpp"

#include <cstdint>

#include "common/constants.hpp"
#include "common/errors.hpp"
#include "common/fatal.hpp"

namespace brevanto {
namespace {

// Cells a store with a sink holds before it hands them on: about a
// megabyte of labels, at least a few cells.
std::int64_t window_cells(int n) {
  // A cell takes 8n bytes, two 4-byte labels per row: n = 10 gives 1048576 / 80 = 13107 cells.
  const std::int64_t cells =
      (std::int64_t{1} << 20) / (8 * static_cast<std::int64_t>(n < 1 ? 1 : n));
  return cells < 16 ? 16 : cells;
}

void grow_to(CellStore& store, std::int64_t cells) {
  if (cells <= store.capacity) return;
  std::int64_t capacity = store.capacity < 1 ? 1 : store.capacity;
  while (capacity < cells) capacity *= 2;
  store.data.grow(static_cast<std::size_t>(store.n) * 2u *
                  static_cast<std::size_t>(capacity));
  store.capacity = capacity;
}

// Cells handed + 1 .. last (all in the window) go to the sink.
void hand_to_sink(CellStore& store, std::int64_t last) {
  const std::int64_t count = last - store.handed;
  if (count <= 0) return;
  store.sink->take(CIMat{store.data.data(), store.n}, store.handed + 1,
                   static_cast<std::int32_t>(count), nullptr);
  store.handed = last;
}

}  // namespace

void create_cell_store(CellStore& store, int n) {
  const std::uint64_t bytes = static_cast<std::uint64_t>(n) * 2u *
                              static_cast<std::uint64_t>(kInitialCellCapacity) *
                              sizeof(std::int32_t);
  if (bytes > UINT32_MAX) fatal_stop(kErrorSizeOverflow, kMessageSizeOverflow);
  store.n = n;
  store.capacity = kInitialCellCapacity;
  store.data.allocate(static_cast<std::size_t>(n) * 2u *
                      static_cast<std::size_t>(kInitialCellCapacity));
  store.handed = 0;
}

void reserve_cell(CellStore& store, std::int64_t cell) {
  if (store.sink != nullptr) {
    if (cell <= store.handed) {
      store.handed = 0;
      store.sink->restart();
    }
    const std::int64_t window =
        store.window > 0 ? store.window : window_cells(store.n);
    // With window 4 and nothing handed on, cell 5 sends cells 1..4 and then reuses the first two
    // columns.
    if (cell - store.handed > window) {
      hand_to_sink(store, cell - 1);
    }
  }
  grow_to(store, cell - store.handed);
}

void hand_on_cells(CellStore& store, std::int32_t cell_count) {
  if (store.sink == nullptr) return;
  // Strictly below, unlike in reserve_cell: a count equal to handed only means that nothing is
  // left to pass on.
  if (cell_count < store.handed) {
    store.handed = 0;
    store.sink->restart();
  }
  hand_to_sink(store, cell_count);
}

}  // namespace brevanto
