#include "common/fatal.hpp"

#include <cstdio>
#include <cstdlib>

#include "common/errors.hpp"
#include "common/platform.hpp"

namespace brevanto {

std::string format_unit_message(const char* message_template, int unit,
                                const std::string& path) {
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

void fatal_stop(int number, const std::string& message) {
  std::fflush(stdout);
  const std::string line = std::string(kSeverityTag) + " (" +
                           std::to_string(number) + "): " + message + "\r\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  platform_close_all_files();
  std::exit(number);
}

void fatal_stop_no_memory() {
  std::fflush(stdout);
  // The line of fatal_stop, formatted straight into the unbuffered stream.
  std::fprintf(stderr, "%s (%d): %s\r\n", kSeverityTag,
               static_cast<int>(kErrorNoMemory), kMessageNoMemory);
  std::fflush(stderr);
  platform_close_all_files();
  std::exit(kErrorNoMemory);
}

void fatal_stop_unit(int number, const char* message_template, int unit,
                     const std::string& path) {
  fatal_stop(number, format_unit_message(message_template, unit, path));
}

void fatal_internal(const std::string& what) {
  fatal_stop(kErrorInternal, "internal error: " + what);
}

}  // namespace brevanto
