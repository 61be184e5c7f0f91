// The record-oriented free-format integer reader of the input file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/arrays.hpp"
#include "common/platform.hpp"

namespace brevanto {

// Bytes of the window an input file is read through.
inline constexpr std::size_t kInputWindowBytes = std::size_t{1} << 16;

// The longest value token the reader keeps. A 32-bit value needs at most
// 11 characters; this leaves room for any run of leading zeros or digits of
// a real that a writer may put out, and a longer token is a malformed
// value (kErrorSyntax) as soon as it passes this length.
inline constexpr std::size_t kLongestValueBytes = std::size_t{1} << 20;

// An open input file read through a window of kInputWindowBytes: the
// reader holds no more of the file than that, whatever its size.
struct InputSource {
  PlatformFile file;
  std::string window;   // kInputWindowBytes, allocated by the first refill
  bool failed = false;  // the operating system reported a read failure
};

// Position in the bytes of an input. `bytes` is the whole input when
// `source` is null, else the part of the source's window not yet passed
// over; `line` is the offset in `bytes` of the first byte of the next
// unread line (bytes.size() with nothing left: the end of the input).
struct InputCursor {
  std::string_view bytes;
  std::size_t line = 0;
  InputSource* source = nullptr;
};

// The first value a read left unset, if any.
struct ReadGap {
  int position = 0;    // 1-based position of the first unset value; 0: none
  bool slash = false;  // true: left by a slash; false: by a null value
};

// read_record: one read operation of k values into values(1..k).
//
// Starts at cursor.line and takes values left to right; separators are runs
// of blanks or tabs, a comma with optional blanks or tabs around it, and line
// ends (LF, or CR LF). A read continues over as many lines as it needs
// (empty and blank lines included) and ends as soon as it has k values; the
// rest of that line is discarded and cursor.line moves to the next line.
//
// Values: an integer ([+-]digits, signed 32-bit), a real (with a decimal
// point and/or an exponent letter E, D or Q of either case with an
// optionally signed exponent) truncated toward zero, r*v (r copies of v, r
// an unsigned nonzero integer; surplus copies are dropped), r* (r null
// values). A null value (two commas with only blanks, tabs or line ends
// between; or a comma that opens the read) and a slash (ends the read) leave
// values unwritten; `gap` names the first such position.
//
// Bytes come from cursor.bytes and, as they run out, from cursor.source:
// the unread rest of the window moves to its front and the window is
// refilled, so only the value being read is kept beyond the window and the
// discarded rest of a line is passed over without being stored.
//
// Returns 0, kErrorEndOfFile (the bytes end before k values), kErrorRead
// (the source's file cannot be read), kErrorSyntax
// (a value is not a well-formed number; r of 0; a token longer than
// kLongestValueBytes, returned once it passes that length; a token with a
// byte no number holds, returned at that byte) or kErrorConversion (an
// integer, a truncated real or r outside the signed 32-bit range). On an
// error the values written so far are unspecified.
int read_record(InputCursor& cursor, IVec values, int k, ReadGap& gap);

// One value token (no separators inside) as a 32-bit integer: 0,
// kErrorSyntax or kErrorConversion.
int parse_value(std::string_view token, std::int32_t& value);

}  // namespace brevanto
