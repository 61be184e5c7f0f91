// The input file: dimension, counts and points of the n supports.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "common/table.hpp"
#include "io/read_record.hpp"

namespace brevanto {

// The values of an input file, in the driver's shapes.
struct InputValues {
  std::int32_t n = 0;
  Table<std::int32_t>* counts = nullptr;  // n: points of support i, file order
  std::int32_t total = 0;                 // sum of the counts
  Table<std::int32_t>* points = nullptr;  // n x total: column j = j-th point
};

// parse_input: the whole read sequence over the bytes of an input file.
//
// One read of n; n reads of one count each into counts; the total, the
// counts' sum; one read of n values per point into column j of points.
// Both tables grow as their values arrive (by doubling, up to n and
// n x total elements), so memory follows what has been read and a file
// that ends before its claim is met stops with kErrorEndOfFile.
// Rejects what no later step handles: n <= 0, a negative count or a count of
// 0, a sum of counts above 2^31 - 1, and a value left unset by a null value
// or an early slash.
//
// Returns 0, or the error number with `message` set to the full diagnostic
// text naming unit `unit` and `path` (the file's absolute path): the
// reader's kErrorEndOfFile, kErrorSyntax, kErrorConversion, kErrorRead (a
// file source that cannot be read), or kErrorInputRejected.
int parse_input(InputCursor& cursor, int unit, const std::string& path,
                InputValues& input, std::string& message);

// parse_input over the bytes of a whole file held in memory.
int parse_input(std::string_view bytes, int unit, const std::string& path,
                InputValues& input, std::string& message);

// read_input_file: opens kInputPath by platform_open_input (open-or-create
// with the read-only retry for a regular file; a FIFO or device for reading
// only), parses it with parse_input as it reads it through a window of
// kInputWindowBytes, and closes it. Nothing after the last point is read.
// Every failure is a fatal stop naming kInputUnit and the absolute path:
// kErrorFileNotFound (no directory), kErrorAccessDenied (cannot be opened
// even for reading), kErrorRead (the system cannot read it, a directory
// included), and the errors of parse_input.
void read_input_file(InputValues& input);

// The message template with every "%v" replaced by the next of `values`
// and then "%d" by the unit and "%s" by the path.
std::string format_values_message(const char* message_template,
                                  std::initializer_list<std::string> values,
                                  int unit, const std::string& path);

}  // namespace brevanto
