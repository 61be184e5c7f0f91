// The command line: brevanto [OPTIONS] FILE (see command_line_options.hpp).
#pragma once

#include <string>
#include <vector>

namespace brevanto {

// Exit status of a command line that cannot be run as given (an unknown
// option, a bad value, no FILE): the convention of command-line tools.
inline constexpr int kUsageStatus = 2;

// run_command_line: reads the input (a file or standard input), computes the
// mixed volume and the cells in the user's terms, writes the report on
// standard output (plain or JSON) and the cell file when asked, and returns
// the exit status: 0, kUsageStatus after a usage line on standard error,
// or the error number of a failure after its one diagnostic line on
// standard error (nothing on standard output then). Every line ends in LF.
// Leaves the standard streams open (the Python module runs it in-process).
int run_command_line(const std::vector<std::string>& args);

}  // namespace brevanto
