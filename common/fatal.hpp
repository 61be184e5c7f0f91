// The single path of every fatal stop.
#pragma once

#include <string>

namespace brevanto {

// Writes "severe (number): message" and CR LF to standard error, flushes
// standard output, closes every file the platform layer has open and ends
// the process with exit status `number`.
[[noreturn]] void fatal_stop(int number, const std::string& message);

// The out-of-memory stop (kErrorNoMemory, kMessageNoMemory), built without
// allocating: safe to call when the allocator has nothing left, from a
// new-handler included.
[[noreturn]] void fatal_stop_no_memory();

// fatal_stop with a message template holding "%d" (unit) and "%s" (path).
[[noreturn]] void fatal_stop_unit(int number, const char* message_template,
                                  int unit, const std::string& path);

// The stop of a numerical safeguard (a pivot cap, say): error kErrorInternal
// with the message "internal error: " followed by `what`.
[[noreturn]] void fatal_internal(const std::string& what);

// The template with its placeholders filled in.
std::string format_unit_message(const char* message_template, int unit,
                                const std::string& path);

}  // namespace brevanto
