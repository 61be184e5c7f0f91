#include "common/platform.hpp"

#include <sys/resource.h>
#include <time.h>

#include <chrono>

namespace brevanto {
namespace {

struct PinnedClocks {
  bool wall = false;
  bool elapsed = false;
  bool cpu = false;
  std::int32_t wall_value = 0;
  std::int32_t elapsed_value = 0;
  double cpu_value = 0.0;
};

PinnedClocks& pinned() {
  static PinnedClocks clocks;
  return clocks;
}

// Process start, taken when the first static initialiser of this file runs.
const std::chrono::steady_clock::time_point g_process_start =
    std::chrono::steady_clock::now();

}  // namespace

std::int32_t platform_wall_seconds() {
  if (pinned().wall) return pinned().wall_value;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(
      static_cast<std::uint64_t>(::time(nullptr))));
}

std::int32_t platform_elapsed_ms() {
  if (pinned().elapsed) return pinned().elapsed_value;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - g_process_start)
                      .count();
  return static_cast<std::int32_t>(
      static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms)));
}

double platform_cpu_seconds() {
  if (pinned().cpu) return pinned().cpu_value;
  struct rusage usage {};
  if (::getrusage(RUSAGE_SELF, &usage) != 0) {
    return static_cast<double>(platform_elapsed_ms()) * 0.001;
  }
  // User plus system time in 100 ns units, as the report's clock counts.
  const auto ticks = [](const struct timeval& tv) {
    return static_cast<std::int64_t>(tv.tv_sec) * 10000000 +
           static_cast<std::int64_t>(tv.tv_usec) * 10;
  };
  const std::int64_t total = ticks(usage.ru_utime) + ticks(usage.ru_stime);
  return static_cast<double>(total) * 1e-7;
}

void platform_pin_wall_seconds(std::int32_t seconds) {
  pinned().wall = true;
  pinned().wall_value = seconds;
}

void platform_pin_elapsed_ms(std::int32_t ms) {
  pinned().elapsed = true;
  pinned().elapsed_value = ms;
}

void platform_pin_cpu_seconds(double seconds) {
  pinned().cpu = true;
  pinned().cpu_value = seconds;
}

void platform_unpin_clocks() { pinned() = PinnedClocks{}; }

void platform_close_all_files() {}

}  // namespace brevanto
