// The single path of every fatal error.
//
// A computation that cannot go on throws brevanto::Error (the error number
// and the message text); nothing inside the computation ends the process.
// The program's entry catches it and ends the run through report_fatal.
#pragma once

#include <initializer_list>
#include <string>

#include "brevanto/error.hpp"

namespace brevanto {

// Throws Error(number, message).
[[noreturn]] void fatal_stop(int number, const std::string& message);

// The program's out-of-memory end (kErrorNoMemory, kMessageNoMemory):
// report_fatal's line, built without allocating, then the process ends.
// Safe when the allocator has nothing left, from a new-handler included;
// for the program's entry only: inside a computation the out-of-memory
// stop is fatal_stop(kErrorNoMemory, ...), which throws.
[[noreturn]] void fatal_stop_no_memory();

// fatal_stop with a message template holding "%d" (unit) and "%s" (path).
[[noreturn]] void fatal_stop_unit(int number, const char* message_template,
                                  int unit, const std::string& path);

// The stop of a numerical safeguard (a pivot cap, say): error kErrorInternal
// with the message "internal error: " followed by `what`.
[[noreturn]] void fatal_internal(const std::string& what);

// The program's end of a fatal error: flushes standard output, closes every
// file the platform layer has open (removing uncommitted temporaries),
// writes "severe (number): message" and CR LF to standard error (without
// allocating), and returns the error number, the exit status.
int report_fatal(const Error& error);

// The template with its placeholders filled in.
std::string format_unit_message(const char* message_template, int unit,
                                const std::string& path);

// The template with every "%v" replaced by the next of `values` (a "%v"
// past the last value stays as it is).
std::string fill_values(const char* message_template,
                        std::initializer_list<std::string> values);

// A template without its trailing kLocationSuffix (", unit %d, file %s"),
// for the same fault where no file is involved; other templates unchanged.
std::string without_location(const char* message_template);

}  // namespace brevanto
