// Independent work over the items 1 .. count, in blocks, on several threads.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "parallel/start_thread.hpp"

namespace brevanto {

// for_blocks(threads, count, block, work): calls work(worker, first, last)
// for consecutive blocks first .. last (1-based, inclusive, `block` items
// each but the last), every item once; worker is 0 .. threads - 1 and names
// the calling thread's own working data. Blocks are taken in ascending
// order by whichever thread is free; with one thread they run in order on
// the calling thread. A thread the system cannot make is done without: the
// threads made (the calling thread at least) take every block. An exception
// thrown by `work` stops the taking of
// blocks; once every thread has stopped, the exception of the lowest block
// that threw is rethrown on the calling thread.
template <class Work>
void for_blocks(int threads, std::int64_t count, std::int64_t block,
                Work work) {
  if (count <= 0) return;
  if (block < 1) block = 1;
  if (threads <= 1) {
    for (std::int64_t first = 1; first <= count; first += block) {
      work(0, first, first + block - 1 < count ? first + block - 1 : count);
    }
    return;
  }
  std::atomic<std::int64_t> next{1};
  std::mutex lock;
  std::int64_t failed_block = INT64_MAX;
  std::exception_ptr failure;
  auto loop = [&](int worker) {
    for (;;) {
      const std::int64_t first = next.fetch_add(block);
      if (first > count) return;
      try {
        work(worker, first,
             first + block - 1 < count ? first + block - 1 : count);
      } catch (...) {
        std::lock_guard<std::mutex> guard(lock);
        if (first < failed_block) {
          failed_block = first;
          failure = std::current_exception();
        }
        next.store(count + 1);
        return;
      }
    }
  };
  std::vector<std::thread> pool;
  pool.reserve(static_cast<std::size_t>(threads - 1));
  for (int w = 1; w < threads; ++w) {
    if (!start_thread(pool, loop, w)) break;
  }
  loop(0);
  for (std::thread& t : pool) t.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace brevanto
