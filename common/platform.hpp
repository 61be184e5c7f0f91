// The platform seam: clocks, the console and file operations, and nothing
// else.
//
// Every reading of a clock and every open, read, write and close of a file
// goes through these functions, so that tests can pin the clocks (which fixes
// the lifting and with it the cell file byte for byte) and make file
// operations fail on demand.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace brevanto {

// Wall clock: whole seconds since 1970-01-01 00:00 UTC, as 32 bits.
std::int32_t platform_wall_seconds();

// Elapsed-time clock: whole milliseconds since the process started.
std::int32_t platform_elapsed_ms();

// Process CPU time (user + system) in seconds: the 100 ns count times 1e-7;
// elapsed milliseconds times 0.001 where the system reports no process times.
double platform_cpu_seconds();

// Test seam. While a clock is pinned it returns the pinned value. A pinned
// CPU clock advances by `step` seconds after every reading (0: constant).
void platform_pin_wall_seconds(std::int32_t seconds);
void platform_pin_elapsed_ms(std::int32_t ms);
void platform_pin_cpu_seconds(double seconds, double step = 0.0);
void platform_unpin_clocks();

// ---------------------------------------------------------------------------
// Console.

// Writes `bytes` unchanged to standard output (buffered; the fatal stop and
// normal process exit flush it).
void platform_write_console(std::string_view bytes);

// Hands everything written to standard output so far to the system.
void platform_flush_console();

// ---------------------------------------------------------------------------
// Files.

// `relative` resolved against the working directory ("cwd/relative"); an
// absolute path is returned unchanged.
std::string platform_absolute_path(const std::string& relative);

// An open file: a slot of the platform layer's table of open files.
struct PlatformFile {
  int slot = -1;
};

// How open-or-create ended.
enum class OpenOutcome {
  kReadWrite,    // opened (or created empty) for reading and writing
  kReadOnly,     // exists, write access denied: opened for reading only
  kNoDirectory,  // the directory of the file does not exist
  kIsDirectory,  // the name is a directory, not a file
  kDenied,       // cannot be created or opened at all
};

// Open-if-present, else-create, for reading and writing; when write access
// to an existing file is denied, retried for reading only. `file` is set
// for kReadWrite and kReadOnly only.
OpenOutcome platform_open_or_create(const std::string& path,
                                    PlatformFile& file);

// Reads the whole remaining content of `file` into `bytes`; false when the
// operating system reports a read failure.
bool platform_read_all(PlatformFile file, std::string& bytes);

// How a write ended.
enum class WriteOutcome {
  kWritten,   // every byte written
  kReadOnly,  // the file was opened for reading only; nothing written
  kFailed,    // the operating system reported a failure
};

// Appends `bytes` to `file`. The first write to a file discards its old
// content first, so the file ends after the last byte written.
WriteOutcome platform_write(PlatformFile file, std::string_view bytes);

// Closes `file` and keeps it on disk; false when the close reports a
// failure (which for a written file means the data may be lost).
bool platform_close(PlatformFile& file);

// Closes every file the platform layer has open; used by the fatal stop.
void platform_close_all_files();

// Test seam: file faults. A fault applies to every open of a path that ends
// in `path_suffix` (matched against the absolute path) until cleared.
enum class FileFault {
  kOpenDenied,    // open-or-create fails as kDenied
  kOpenReadOnly,  // write access denied: the read-only retry is taken
  kWriteFails,    // every write fails
  kReadFails,     // every read fails
};
void platform_inject_fault(const std::string& path_suffix, FileFault fault);
void platform_clear_faults();

}  // namespace brevanto
