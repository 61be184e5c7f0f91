#include "common/fatal.hpp"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "common/errors.hpp"
#include "common/platform.hpp"

namespace brevanto {

Error::Error(int number, const std::string& message)
    : std::runtime_error(message), number_(number) {}

std::string format_unit_message(const char* message_template, int unit,
                                const std::string& path) {
  // One pass from left to right: inserted text is not scanned again, so a path such as "a%d.txt"
  // comes out unchanged.
  std::string out;
  for (const char* c = message_template; *c != '\0'; ++c) {
    if (c[0] == '%' && c[1] == 'd') {
      out += std::to_string(unit);
      ++c;
    } else if (c[0] == '%' && c[1] == 's') {
      out += path;
      ++c;
    } else {
      out += *c;
    }
  }
  return out;
}

std::string fill_values(const char* message_template,
                        std::initializer_list<std::string> values) {
  std::string filled;
  auto next = values.begin();
  for (const char* c = message_template; *c != '\0'; ++c) {
    // "%d" and "%s" are copied through, so the result can still serve as a template for
    // format_unit_message.
    if (c[0] == '%' && c[1] == 'v' && next != values.end()) {
      filled += *next++;
      ++c;
    } else {
      filled += *c;
    }
  }
  return filled;
}

std::string without_location(const char* message_template) {
  const std::string text = message_template;
  const std::size_t tail = std::strlen(kLocationSuffix);
  // The size test comes first because the unsigned subtraction would wrap for a text shorter than
  // the suffix.
  if (text.size() >= tail &&
      text.compare(text.size() - tail, tail, kLocationSuffix) == 0) {
    return text.substr(0, text.size() - tail);
  }
  return text;
}

void fatal_stop(int number, const std::string& message) {
  throw Error(number, message);
}

void fatal_stop_no_memory() {
  // The first thread that ends the process reports; any other one (another
  // worker thread out of memory at the same time) waits here for the end.
  static std::atomic<bool> stopping{false};
  if (stopping.exchange(true)) {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
  }
  std::fflush(stdout);
  platform_close_all_files();
  // The line of report_fatal, formatted straight into the unbuffered stream.
  std::fprintf(stderr, "%s (%d): %s\r\n", kSeverityTag,
               static_cast<int>(kErrorNoMemory), kMessageNoMemory);
  std::fflush(stderr);
  std::exit(kErrorNoMemory);
}

void fatal_stop_unit(int number, const char* message_template, int unit,
                     const std::string& path) {
  fatal_stop(number, format_unit_message(message_template, unit, path));
}

void fatal_internal(const std::string& what) {
  fatal_stop(kErrorInternal, "internal error: " + what);
}

int report_fatal(const Error& error) {
  std::fflush(stdout);
  // The temporaries go first: on a full device that holds standard error
  // too, their room lets the line out.
  platform_close_all_files();
  // Formatted straight into the unbuffered stream: nothing to allocate.
  std::fprintf(stderr, "%s (%d): %s\r\n", kSeverityTag, error.number(),
               error.what());
  std::fflush(stderr);
  return error.number();
}

}  // namespace brevanto
