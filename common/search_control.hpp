// The caller's hold on a running search: a cancellation flag that every
// thread of the search reads at bounded intervals, and a report of the
// cells found so far that the calling thread makes at a fixed period.
//
// The searches take a SearchControl* (null: nothing is read, nothing is
// reported). Worker threads call stop_if_cancelled() every kControlNodes
// nodes; the thread that made the call calls poll() as often, and at
// least once a period while it waits for the workers, with the run's final
// cell store: cells 1..cell_count of it are final and in their order.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

#include "common/cell_store.hpp"

namespace brevanto {

class SearchControl {
 public:
  using Clock = std::chrono::steady_clock;
  // report(cells, cell_count): the calling thread's report, at most once a
  // period.
  using Report = std::function<void(const CellStore&, std::int32_t)>;

  SearchControl(const std::atomic<bool>* cancel, Report report,
                Clock::duration period);

  // Any thread: whether the caller asked the search to stop.
  bool cancelled() const noexcept {
    return cancel_ != nullptr && cancel_->load(std::memory_order_relaxed);
  }
  // Any thread: Error kErrorCancelled once the caller asked to stop.
  void stop_if_cancelled() const;
  // The calling thread only: stop_if_cancelled, then the report when a
  // period has passed since the last one (or since the control was made).
  void poll(const CellStore& cells, std::int32_t cell_count);
  // The calling thread, before the search (the vertex filter): poll with no
  // cell found yet.
  void poll_idle();
  // How long the calling thread may wait before its next poll.
  Clock::duration period() const noexcept { return period_; }

 private:
  const std::atomic<bool>* cancel_;
  Report report_;
  Clock::duration period_;
  Clock::time_point due_;
};

}  // namespace brevanto
