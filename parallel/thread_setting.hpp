// The number of worker threads of a run: the environment variable
// BREVANTO_THREADS, the only setting the program reads.
//
//   unset, empty or "1"   one thread (the program as it always ran)
//   "0"                   one thread per processor the process may run on
//   "2" .. "1024"         that many threads
//
// Anything else (a sign, blanks, letters, a larger number) is refused with
// the fatal stop kErrorInputRejected and the message
//   BREVANTO_THREADS=<value> is not a thread count (0 for all processors,
//   or 1 to 1024)
#pragma once

#include <string>

namespace brevanto {

inline constexpr int kMaxThreads = 1024;

// parse_thread_setting(text, processors, threads): text is the variable's
// value (null when unset); processors the count that "0" stands for.
// Returns false when the text is not one of the accepted forms.
bool parse_thread_setting(const char* text, int processors, int& threads);

// The message of a refused value.
std::string thread_setting_message(const char* text);

// Reads BREVANTO_THREADS once per call; a refused value is the fatal stop.
int read_thread_setting();

// Processors the process may run on (its affinity mask), at least 1.
int available_processors();

}  // namespace brevanto
