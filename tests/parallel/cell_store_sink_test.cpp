// A cell store with a sink: a window of cells, every cell handed on once,
// in order and under its number, and a search that starts over.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/cell_store.hpp"
#include "common/mixed_volume.hpp"
#include "parallel/cell_spill.hpp"
#include "parallel/piece_cells.hpp"

namespace brevanto {
namespace {

// Records what it is handed: the cells by number, and the restarts.
class RecordingSink : public CellSink {
 public:
  explicit RecordingSink(int n) : n_(n) {}
  void take(CIMat cells, std::int64_t first, std::int32_t count,
            const PreparedCells* prepared) override {
    EXPECT_EQ(first, static_cast<std::int64_t>(got.size()) + 1)
        << "a block out of order";
    for (int c = 1; c <= count; ++c) {
      std::vector<std::int32_t> cell;
      for (int e = 0; e < 2; ++e)
        for (int i = 1; i <= n_; ++i) cell.push_back(cells(i, 2 * c - 1 + e));
      got.push_back(cell);
    }
    if (prepared != nullptr && prepared->ready)
      prepared_blocks.push_back(count);
    ++blocks;
  }
  void restart() override {
    got.clear();
    ++restarts;
  }
  std::vector<std::vector<std::int32_t>> got;
  std::vector<std::int32_t> prepared_blocks;
  int blocks = 0;
  int restarts = 0;

 private:
  int n_;
};

// A sink whose pieces spill: each block prepared as one unit of volume per
// cell, the preparations it is handed summed.
class SpillingSink : public RecordingSink {
 public:
  explicit SpillingSink(int n) : RecordingSink(n) { spilling = file.open(); }
  void prepare(CIMat, std::int32_t count, PreparedCells& out) const override {
    out.ready = true;
    out.volume = MixedVolume(static_cast<unsigned __int128>(count));
  }
  void take(CIMat cells, std::int64_t first, std::int32_t count,
            const PreparedCells* prepared) override {
    if (prepared != nullptr && prepared->ready) handed.add(prepared->volume);
    RecordingSink::take(cells, first, count, prepared);
  }
  CellSpill* spill() override { return spilling ? &file : nullptr; }
  CellSpill file;
  bool spilling = false;
  MixedVolume handed;  // the sum of the preparations handed with the cells
};

// Cell k of a listing tagged `tag`.
std::vector<std::int32_t> cell_of(int n, std::int64_t k, int tag) {
  std::vector<std::int32_t> cell;
  for (int e = 0; e < 2; ++e)
    for (int i = 1; i <= n; ++i)
      cell.push_back(
          static_cast<std::int32_t>(tag * 1000000 + k * 100 + i * 2 + e));
  return cell;
}

// Records cells 1..count of listing `tag` as a search does.
void record(CellStore& store, std::int32_t& cell_count, int count, int tag) {
  cell_count = 0;
  for (int k = 1; k <= count; ++k) {
    const std::int32_t cell = ++cell_count;
    reserve_cell(store, cell);
    const IMat columns = cell_columns(store, cell);
    const std::vector<std::int32_t> want = cell_of(store.n, cell, tag);
    for (int e = 0; e < 2; ++e)
      for (int i = 1; i <= store.n; ++i)
        columns(i, 1 + e) = want[static_cast<std::size_t>(e * store.n + i - 1)];
  }
}

void expect_listing(const RecordingSink& sink, int n, int count, int tag) {
  ASSERT_EQ(sink.got.size(), static_cast<std::size_t>(count));
  for (int k = 1; k <= count; ++k) {
    EXPECT_EQ(sink.got[static_cast<std::size_t>(k - 1)], cell_of(n, k, tag))
        << "cell " << k;
  }
}

TEST(CellStoreSink, HandsEveryCellOnOnceInOrder) {
  struct Case {
    int n;
    int count;
  };
  // n = 200: a window of a few hundred cells; n = 2: of tens of thousands.
  for (const Case c : {Case{2, 3}, Case{2, 200000}, Case{200, 5000}}) {
    SCOPED_TRACE(std::to_string(c.n) + " x " + std::to_string(c.count));
    RecordingSink sink(c.n);
    CellStore store;
    store.n = c.n;
    store.sink = &sink;
    std::int32_t cell_count = 0;
    record(store, cell_count, c.count, 1);
    hand_on_cells(store, cell_count);
    expect_listing(sink, c.n, c.count, 1);
    EXPECT_EQ(sink.restarts, 0);
    // The window, not the listing, is what the store holds.
    EXPECT_LE(store.capacity * 8 * c.n, (std::int64_t{1} << 21) + 8 * c.n * 16);
    if (c.count > 100000) {
      EXPECT_GT(sink.blocks, 1);
    }
  }
}

TEST(CellStoreSink, ASearchThatStartsOverVoidsWhatWasHanded) {
  const int n = 4;
  // The window holds 2^20 / 32 = 32768 cells of n = 4.
  struct Case {
    const char* name;
    int first;   // cells of the first listing
    int second;  // of the one that replaces it
    int restarts;
  };
  const std::vector<Case> cases = {
      {"more than a window, then a few", 70000, 5, 1},
      {"more than a window, then none", 70000, 0, 1},
      {"within the window, then more", 10, 40000, 0},
      {"within the window, then none", 10, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingSink sink(n);
    CellStore store;
    store.n = n;
    store.sink = &sink;
    std::int32_t cell_count = 0;
    record(store, cell_count, c.first, 1);
    record(store, cell_count, c.second, 2);
    hand_on_cells(store, cell_count);
    expect_listing(sink, n, c.second, 2);
    EXPECT_EQ(sink.restarts, c.restarts);
  }
}

TEST(CellStoreSink, PiecesGoOnStraightAfterTheCellsHeld) {
  const int n = 3;
  RecordingSink sink(n);
  CellStore store;
  store.n = n;
  store.sink = &sink;
  std::int32_t cell_count = 0;
  record(store, cell_count, 4, 1);  // cells 1..4 held by the store
  // A piece of cells 5..9, prepared on its worker.
  PieceCells piece;
  start_piece_cells(piece, n);
  for (std::int32_t c = 1; c <= 5; ++c) {
    reserve_cell(piece.store, c);
    const IMat columns = cell_columns(piece.store, c);
    const std::vector<std::int32_t> want = cell_of(n, 4 + c, 1);
    for (int e = 0; e < 2; ++e)
      for (int i = 1; i <= n; ++i)
        columns(i, 1 + e) = want[static_cast<std::size_t>(e * n + i - 1)];
  }
  piece.count = 5;
  piece.prepared.ready = true;
  append_piece_cells(piece, store, cell_count);
  EXPECT_EQ(cell_count, 9);
  EXPECT_EQ(piece.count, 0);
  hand_on_cells(store, cell_count);
  expect_listing(sink, n, 9, 1);
  EXPECT_EQ(sink.prepared_blocks, std::vector<std::int32_t>{5});

  // The search starts over (cell_count back to 0): the next piece voids the
  // listing.
  cell_count = 0;
  start_piece_cells(piece, n);
  reserve_cell(piece.store, 1);
  const std::vector<std::int32_t> want = cell_of(n, 1, 2);
  const IMat columns = cell_columns(piece.store, 1);
  for (int e = 0; e < 2; ++e)
    for (int i = 1; i <= n; ++i)
      columns(i, 1 + e) = want[static_cast<std::size_t>(e * n + i - 1)];
  piece.count = 1;
  append_piece_cells(piece, store, cell_count);
  hand_on_cells(store, cell_count);
  EXPECT_EQ(sink.restarts, 1);
  expect_listing(sink, n, 1, 2);
}

// A piece of a run whose sink spills keeps a window of its cells in memory
// and the rest in the spill; its turn hands every cell on in order, each
// piece's preparation counted once.
TEST(CellStoreSink, PiecesSpillAllButAWindow) {
  const int n = 3;
  SpillingSink sink(n);
  ASSERT_TRUE(sink.spilling);
  CellStore store;
  store.n = n;
  store.sink = &sink;
  std::int32_t cell_count = 0;
  record(store, cell_count, 7, 1);  // cells 1..7 held by the run's store
  for (const int size : {20000, 3, 0, 9000}) {
    SCOPED_TRACE(size);
    PieceCells piece;
    start_piece_cells(piece, n);
    spill_piece_cells(store, piece);
    for (std::int32_t c = 1; c <= size; ++c) {
      const std::int32_t cell = ++piece.count;
      reserve_cell(piece.store, cell);
      const IMat columns = cell_columns(piece.store, cell);
      const std::vector<std::int32_t> want = cell_of(n, cell_count + c, 1);
      for (int e = 0; e < 2; ++e)
        for (int i = 1; i <= n; ++i)
          columns(i, 1 + e) = want[static_cast<std::size_t>(e * n + i - 1)];
    }
    EXPECT_LE(piece.store.capacity, 2 * piece_window_cells(n));
    EXPECT_EQ(piece.spill->blocks.size(),
              static_cast<std::size_t>(
                  size > 0 ? (size - 1) / piece_window_cells(n) : 0));
    prepare_piece_cells(store, piece);
    append_piece_cells(piece, store, cell_count);
  }
  hand_on_cells(store, cell_count);
  ASSERT_EQ(cell_count, 7 + 20000 + 3 + 9000);
  ASSERT_EQ(sink.got.size(), static_cast<std::size_t>(cell_count));
  for (int k = 1; k <= cell_count; ++k) {
    ASSERT_EQ(sink.got[static_cast<std::size_t>(k - 1)], cell_of(n, k, 1))
        << "cell " << k;
  }
  EXPECT_EQ(sink.handed, MixedVolume(20000 + 3 + 9000));
}

}  // namespace
}  // namespace brevanto
