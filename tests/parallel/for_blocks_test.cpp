/*
 * Checks for_blocks by what its callback sees: a worker number and an inclusive range of items
 * counted from 1. The callbacks may run on several threads at once, so they only write to atomics,
 * and the expectations read those after for_blocks has returned. The cases vary the thread count,
 * the item count, the number of threads that may be made and the block that throws.
 */
#include "parallel/for_blocks.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace brevanto {
namespace {

TEST(ForBlocks, EveryItemOnceInBlocksOfTheSize) {
  for (int threads : {1, 2, 7, 15}) {
    for (std::int64_t count : {0, 1, 511, 512, 513, 10000}) {
      // Items count from 1, so slot 0 stays unused and a count of 0 still gives a valid vector.
      std::vector<std::atomic<int>> seen(static_cast<std::size_t>(count) + 1);
      std::atomic<bool> bad_block{false};
      std::atomic<bool> bad_worker{false};
      for_blocks(threads, count, 512,
                 [&](int worker, std::int64_t first, std::int64_t last) {
                   // With count 513 the blocks are 1..512 and 513..513, the last one cut short by
                   // the min.
                   if ((first - 1) % 512 != 0 ||
                       last != std::min(first + 511, count)) {
                     bad_block = true;
                   }
                   if (worker < 0 || worker >= threads) bad_worker = true;
                   for (std::int64_t k = first; k <= last; ++k) ++seen[k];
                 });
      EXPECT_FALSE(bad_block.load()) << threads << " threads, " << count;
      EXPECT_FALSE(bad_worker.load()) << threads << " threads, " << count;
      for (std::int64_t k = 1; k <= count; ++k) {
        ASSERT_EQ(seen[k].load(), 1) << "item " << k << ", " << threads;
      }
    }
  }
}

// Threads the system cannot make: the blocks are shared by the threads made
// (the calling thread alone when none is), each item once.
TEST(ForBlocks, GoesOnWithTheThreadsItCanMake) {
  for (int allowed : {0, 1, 5}) {
    platform_refuse_threads_after(allowed);
    const std::int64_t count = 20000;
    std::vector<std::atomic<int>> seen(static_cast<std::size_t>(count) + 1);
    std::atomic<int> top_worker{0};
    for_blocks(15, count, 64,
               [&](int worker, std::int64_t first, std::int64_t last) {
                 int top = top_worker.load();
                 // Raises the maximum without a lock: a failed exchange reloads top, so the loop
                 // ends once another worker has stored a number at least as high.
                 while (worker > top &&
                        !top_worker.compare_exchange_weak(top, worker)) {
                 }
                 for (std::int64_t k = first; k <= last; ++k) ++seen[k];
               });
    // Reset before the checks, because a failing ASSERT_EQ leaves the test at once.
    platform_refuse_threads_after(-1);
    EXPECT_LE(top_worker.load(), allowed) << allowed << " threads made";
    for (std::int64_t k = 1; k <= count; ++k) {
      ASSERT_EQ(seen[k].load(), 1) << "item " << k << ", " << allowed;
    }
  }
}

// The exception of the lowest failing block, whichever thread meets it
// first.
TEST(ForBlocks, RethrowsTheLowestFailingBlock) {
  for (int threads : {1, 2, 7, 15}) {
    try {
      for_blocks(threads, 100000, 100,
                 [](int, std::int64_t first, std::int64_t) {
                   if (first == 90001) throw std::runtime_error("90001");
                   if (first == 4001) {
                     // The delay gives block 90001 a chance to throw first; volatile keeps the
                     // loop from being optimised away.
                     volatile std::uint64_t z = 1;
                     for (int r = 0; r < 200000; ++r) z = z * 3 + 1;
                     throw std::runtime_error("4001");
                   }
                 });
      ADD_FAILURE() << "no exception with " << threads << " threads";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "4001") << threads << " threads";
    }
  }
}

}  // namespace
}  // namespace brevanto
