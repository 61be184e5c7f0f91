/*
 * Reads a thread count from text digit by digit, with a count of usable processors standing in for
 * zero, and either stops the run on bad text or returns at least 1 and at most kMaxThreads.
 */
#include "parallel/thread_setting.hpp"

#include <sched.h>

#include <cstdlib>
#include <thread>

#include "common/errors.hpp"
#include "common/fatal.hpp"

namespace brevanto {

bool parse_thread_setting(const char* text, int processors, int& threads) {
  threads = 1;
  if (text == nullptr || *text == '\0') return true;
  long value = 0;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return false;
    value = value * 10 + (*c - '0');
    // Testing after each digit keeps value small enough that the next multiplication cannot
    // overflow, however long the text: "1025" is refused at its fourth digit, while "0008" passes
    // as 8.
    if (value > kMaxThreads) return false;
  }
  threads =
      value == 0 ? (processors < 1 ? 1 : processors) : static_cast<int>(value);
  return true;
}

std::string thread_setting_message(const char* text) {
  return std::string("BREVANTO_THREADS=") + (text != nullptr ? text : "") +
         " is not a thread count (0 for all processors, or 1 to " +
         std::to_string(kMaxThreads) + ")";
}

int available_processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count >= 1) return count;
  }
  const unsigned hardware = std::thread::hardware_concurrency();
  return hardware >= 1 ? static_cast<int>(hardware) : 1;
}

int read_thread_setting() {
  const char* text = std::getenv("BREVANTO_THREADS");
  int threads = 1;
  if (!parse_thread_setting(text, available_processors(), threads)) {
    fatal_stop(kErrorInputRejected, thread_setting_message(text));
  }
  // The parser limits typed numbers only; "0" yields the processor count, which may be larger.
  return threads > kMaxThreads ? kMaxThreads : threads;
}

}  // namespace brevanto
