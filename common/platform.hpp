// The platform seam: clocks, the console and file operations, and nothing
// else.
//
// Every reading of a clock and every open, read, write and close of a file
// goes through these functions, so that tests can pin the clocks (which fixes
// the lifting and with it the cell file byte for byte) and make file
// operations fail on demand.
#pragma once

#include <cstddef>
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

// Makes the standard streams safe to write before anything else is opened:
// a closed descriptor 0, 1 or 2 is taken by /dev/null opened for reading
// only (so a later file cannot land on it, and a write to a closed
// standard output fails instead of succeeding), and SIGPIPE is ignored (a
// write to a broken pipe fails with EPIPE instead of killing the process).
void platform_prepare_console();

// Writes `bytes` unchanged to standard output (buffered); false when the
// stream reports a failure.
bool platform_write_console(std::string_view bytes);

// Hands everything written to standard output so far to the system; false
// when that or any earlier write failed.
bool platform_flush_console();

// The last act on standard output: flushes it and closes its descriptor;
// false when a write, the flush or the close failed. Nothing may be written
// to standard output afterwards.
bool platform_close_console();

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
  kNoDirectory,  // not found: the directory of the file does not exist,
                 // or the name is a symbolic link to nothing
  kIsDirectory,  // the name is a directory, not a file
  kDenied,       // cannot be created or opened at all
};

// Open-if-present, else-create, for reading and writing; when write access
// to an existing file is denied, retried for reading only. A symbolic link
// whose target does not exist gives kNoDirectory: nothing is created
// through it. `file` is set for kReadWrite and kReadOnly only.
OpenOutcome platform_open_or_create(const std::string& path,
                                    PlatformFile& file);

// platform_open_input: the open of an input file. A path that names an
// existing FIFO, character device or socket (after symbolic links) is opened
// for reading only, waiting for a writer as a FIFO does, and is never
// created or truncated; any other path goes through platform_open_or_create.
OpenOutcome platform_open_input(const std::string& path, PlatformFile& file);

// Reads up to `size` bytes of `file` into `buffer`, retrying interrupted
// reads; `got` is the number read, 0 at the end of the file. False when the
// operating system reports a read failure.
bool platform_read(PlatformFile file, char* buffer, std::size_t size,
                   std::size_t& got);

// How a write ended.
enum class WriteOutcome {
  kWritten,   // every byte written
  kReadOnly,  // the file was opened for reading only; nothing written
  kFailed,    // the operating system reported a failure
};

// Appends `bytes` to `file`. The first write to a file discards its old
// content first, so the file ends after the last byte written.
WriteOutcome platform_write(PlatformFile file, std::string_view bytes);

// How the open of a replacement ended.
enum class ReplaceOutcome {
  kOpened,       // `file` is open for writing (see platform_open_replacement)
  kReadOnly,     // the file exists and write access to it is denied
  kDenied,       // neither the file nor a temporary beside it can be made
  kIsDirectory,  // the name is a directory
  kNoSpace,      // the device or the quota has no room for a new file
  kNoReader,     // the file is a FIFO that no process has open for reading
};

// platform_open_replacement: opens the way to replace the file `path`
// whole. When `path` (or the file a symbolic link of that name leads to) is
// a regular file or does not exist, a new temporary file "<name>.XXXXXX"
// with a unique suffix is created in the same directory, with the
// permission bits of the file it replaces (of a plain create, 0666 less the
// umask, when there is none); platform_commit later renames it over the
// file, so the file is at every moment either the old one or the complete
// new one. Until then SIGINT, SIGTERM and SIGHUP remove the temporary
// before they end the process. An existing FIFO or device is opened for
// writing in place instead (it cannot be replaced), without waiting: a FIFO
// that no process reads gives kNoReader. An existing file whose write
// access is denied gives kReadOnly when it can be read and kDenied
// otherwise, and nothing is created. A symbolic link in a sticky,
// world-writable directory that is owned neither by the running user nor
// by the directory's owner is not followed: kDenied.
ReplaceOutcome platform_open_replacement(const std::string& path,
                                         PlatformFile& file);

// How a commit ended.
enum class CommitOutcome {
  kCommitted,    // the new content is in place
  kWriteFailed,  // the data did not reach the device (fsync or close failed)
  kDenied,       // the rename over the old file was refused
};

// platform_commit: for a file from platform_open_replacement, flushes the
// data to the device (fsync), closes it and renames the temporary over the
// file. On any failure the temporary is removed and the old file is left
// as it was. `file` is closed afterwards in every case.
CommitOutcome platform_commit(PlatformFile& file);

// For a replacement written through a temporary (not a FIFO or device
// written in place): the positioned writes and reads of a file that is
// filled out of order. Each honours the file's faults as platform_write
// and platform_read do. platform_write_at writes `bytes` at byte `offset`;
// platform_read_at reads up to `size` bytes from `offset` (`got` 0 at the
// end); platform_truncate ends the file at `size` bytes.
WriteOutcome platform_write_at(PlatformFile file, std::uint64_t offset,
                               std::string_view bytes);
bool platform_read_at(PlatformFile file, std::uint64_t offset, char* buffer,
                      std::size_t size, std::size_t& got);
bool platform_truncate(PlatformFile file, std::uint64_t size);

// Asks the system to start putting bytes offset .. offset + size - 1 of
// `file` on the device now, without waiting, so that the sync of the
// commit finds little left to do. A hint: nothing happens where the system
// has no such request.
void platform_start_writeback(PlatformFile file, std::uint64_t offset,
                              std::uint64_t size);

// Whether `path` names an existing FIFO, device or socket (after symbolic
// links): a file that platform_open_replacement writes in place, as a
// stream.
bool platform_is_stream(const std::string& path);

// platform_open_scratch: a new file without a name in `directory`, for
// reading and writing at offsets (platform_write_at, platform_read_at) from
// any thread; the system removes it when it is closed or the process ends,
// however it ends. False when none can be made there.
bool platform_open_scratch(const std::string& directory, PlatformFile& file);

// Gives the room of bytes offset .. offset + size - 1 of a scratch file back
// to the device (they read as zeros afterwards). A hint: nothing happens
// where the system cannot.
void platform_release_range(PlatformFile file, std::uint64_t offset,
                            std::uint64_t size);

// Closes `file`; false when the close reports a failure (which for a
// written file means the data may be lost). A replacement that was not
// committed is abandoned: its temporary file is removed.
bool platform_close(PlatformFile& file);

// Closes every file the platform layer has open, removing the temporaries
// of uncommitted replacements; used by the fatal stop. Allocates nothing.
void platform_close_all_files();

// Test seam: file faults. A fault applies to every open of a path that ends
// in `path_suffix` (matched against the absolute path) until cleared.
enum class FileFault {
  kOpenDenied,    // open-or-create fails as kDenied
  kOpenReadOnly,  // write access denied: the read-only retry is taken
  kWriteFails,    // every write fails
  kReadFails,     // every read fails
  kWriteStalls,   // a write never ends (until a signal ends the process)
  kSyncFails,     // the sync of a replacement before its rename fails
};
void platform_inject_fault(const std::string& path_suffix, FileFault fault);
void platform_clear_faults();

// ---------------------------------------------------------------------------
// Threads.

// Whether the test seam refuses the next start of a thread (as a system
// without room for another thread would); a start it lets through is
// counted. Called by start_thread (parallel/start_thread.hpp) only.
bool platform_thread_start_refused();

// Test seam: `allowed` more thread starts go through, every later one is
// refused (-1: none is refused).
void platform_refuse_threads_after(int allowed);

// ---------------------------------------------------------------------------
// Memory for the program's tables.

// calloc and realloc for Table; null when the allocation is refused.
void* platform_allocate_zeroed(std::size_t count, std::size_t size);
void* platform_reallocate(void* p, std::size_t bytes);

// Test seam: every table allocation of `bytes` bytes or more is refused
// (0: none is).
void platform_refuse_allocations_from(std::size_t bytes);

}  // namespace brevanto
