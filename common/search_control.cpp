/*
 * Paces a running search's reports and stops it on request: a poll checks the cancellation flag,
 * then the clock, then calls the report. poll_idle takes the same path with an empty store.
 */
#include "common/search_control.hpp"

#include <utility>

#include "common/errors.hpp"
#include "common/fatal.hpp"

namespace brevanto {

SearchControl::SearchControl(const std::atomic<bool>* cancel, Report report,
                             Clock::duration period)
    : cancel_(cancel),
      report_(std::move(report)),
      period_(period),
      due_(Clock::now() + period) {}

void SearchControl::stop_if_cancelled() const {
  if (cancelled()) fatal_stop(kErrorCancelled, kMessageCancelled);
}

void SearchControl::poll(const CellStore& cells, std::int32_t cell_count) {
  stop_if_cancelled();
  if (!report_) return;
  const Clock::time_point now = Clock::now();
  if (now < due_) return;
  // Counted from now, not from the old due time, so a late poll causes no burst of catch-up
  // reports.
  due_ = now + period_;
  report_(cells, cell_count);
  // The report may have asked to stop.
  stop_if_cancelled();
}

void SearchControl::poll_idle() {
  const CellStore none;
  poll(none, 0);
}

}  // namespace brevanto
