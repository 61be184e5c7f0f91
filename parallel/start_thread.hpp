// Starting a worker thread where the system may have no room for one.
#pragma once

#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "common/platform.hpp"

namespace brevanto {

// Starts std::thread(f, args...) at the back of `pool`. False, with `pool`
// unchanged, when the system cannot make another thread (no memory for its
// stack, the process limit reached): the caller goes on with the threads it
// has. `pool` must have room reserved for the new thread.
template <class F, class... Args>
bool start_thread(std::vector<std::thread>& pool, F&& f, Args&&... args) {
  if (pool.size() == pool.capacity() || platform_thread_start_refused()) {
    return false;
  }
  try {
    pool.emplace_back(std::forward<F>(f), std::forward<Args>(args)...);
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

}  // namespace brevanto
