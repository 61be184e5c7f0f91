// The platform seam: clocks and file operations, and nothing else.
//
// Every reading of a clock and every open, read, write and close of a file
// goes through these functions, so that tests can pin the clocks (which fixes
// the lifting and with it the cell file byte for byte) and make file
// operations fail on demand.
#pragma once

#include <cstdint>

namespace brevanto {

// Wall clock: whole seconds since 1970-01-01 00:00 UTC, as 32 bits.
std::int32_t platform_wall_seconds();

// Elapsed-time clock: whole milliseconds since the process started.
std::int32_t platform_elapsed_ms();

// Process CPU time (user + system) in seconds: the 100 ns count times 1e-7;
// elapsed milliseconds times 0.001 where the system reports no process times.
double platform_cpu_seconds();

// Test seam. While a clock is pinned it returns the pinned value.
void platform_pin_wall_seconds(std::int32_t seconds);
void platform_pin_elapsed_ms(std::int32_t ms);
void platform_pin_cpu_seconds(double seconds);
void platform_unpin_clocks();

// Closes every file the platform layer has open; used by the fatal stop.
void platform_close_all_files();

}  // namespace brevanto
