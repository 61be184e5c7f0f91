// The options of the command line (brevanto with arguments).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace brevanto {

// What the input text is.
enum class InputFormat {
  kByContent,    // a support file unless it holds a letter outside comments
  kPolynomials,  // --format=polynomials
  kSupports,     // --format=supports
};

struct CommandLineOptions {
  bool help = false;        // --help, -h
  bool version = false;     // --version
  bool json = false;        // --json
  bool with_cells = false;  // --with-cells
  bool quiet = false;       // --quiet, -q
  bool stable = false;      // --stable
  InputFormat format = InputFormat::kByContent;
  bool write_cells = false;  // --cells PATH
  std::string cells_path;
  bool write_start = false;  // --start-solutions PATH
  std::string start_path;
  bool seed_given = false;  // --seed N (0 .. 2^32 - 1)
  std::uint32_t seed = 0;
  bool threads_given = false;  // --threads N (0: one per processor)
  int threads = 1;
  std::string file;  // the input: a path, or "-" for standard input
};

// parse_command_line: the options and the one FILE of `args` (the
// arguments after the program's name). Options may come before or after
// FILE; "--" ends the options; a value follows its option as the next
// argument or after '=' (--seed=7). Returns "" on success, else the
// reason of the refusal ("unknown option '--x'", "--seed: '-1' is not ...").
// FILE is required unless --help or --version is given.
std::string parse_command_line(const std::vector<std::string>& args,
                               CommandLineOptions& options);

// The usage line (ends in LF), and the whole help text of --help.
extern const char* const kUsageLine;
extern const char* const kHelpText;

}  // namespace brevanto
