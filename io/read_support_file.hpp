// The command line's reader of support files: strict, line by line, every
// error with its line and column.
//
// Grammar (lines end in LF or CR LF; '#' starts a comment that runs to the
// end of its line; blanks and tabs separate integers; lines that hold
// nothing but blanks and a comment are skipped):
//
//   n                  one integer on a line of its own, n >= 1
//   count_1 .. count_n one integer per line, each >= 1
//   the points         count_1 + .. + count_n lines of exactly n integers,
//                      support 1 first
//
// An integer is an optional sign followed by decimal digits, within the
// signed 32-bit range. Nothing but blank and comment lines may follow the
// last point.
#pragma once

#include <string>
#include <string_view>

#include "brevanto/brevanto.hpp"

namespace brevanto {

// An error of a text input at a place: `line` and `column` are 1-based (the
// column counts bytes). number() and what() are as for brevanto::Error:
// the program's error number and message text; detail() says what was
// found.
class LocatedError : public Error {
 public:
  LocatedError(int number, const std::string& message, int line, int column,
               std::string detail);
  int line() const noexcept { return line_; }
  int column() const noexcept { return column_; }
  const std::string& detail() const noexcept { return detail_; }

 private:
  int line_;
  int column_;
  std::string detail_;
};

// Whether `text` is a support file by its content: true when, outside
// comments, it holds no letter (a polynomial system always has one).
bool looks_like_support_file(std::string_view text);

// read_support_text: the supports of a support file's text. Errors are
// LocatedError with these numbers and texts:
//   24 "end-of-file during read"          the text ends before the last count
//                                         or point
//   59 "list-directed I/O syntax error"   a value that is not an integer, a
//                                         line with too few or too many
//                                         values, data after the last point
//   64 "input conversion error"           an integer outside 32 bits
//   95 (the rejection's own text)         n or a count not positive, counts
//                                         summing past 2^31 - 1
Supports read_support_text(std::string_view text);

}  // namespace brevanto
