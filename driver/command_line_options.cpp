/*
 * Turns the arguments into a CommandLineOptions in one pass from left to right, and holds the
 * usage and help texts. Each argument is tried as the FILE, as the end of options, as an option
 * with a value and as a plain flag, in that order. An option with a value is first classified,
 * then its value is found and handed to a helper that checks and stores it. Failure travels as
 * text: an empty string means success, and the first non-empty one ends the pass.
 */
#include "driver/command_line_options.hpp"

#include <cstddef>

#include "parallel/thread_setting.hpp"

namespace brevanto {

const char* const kUsageLine =
    "usage: brevanto [OPTIONS] FILE   (FILE '-' reads standard input; "
    "brevanto --help lists the options)\n";

// Ranges and defaults are written out by hand here, so a new option or a change to the checks in
// take_value needs a matching change in this text.
const char* const kHelpText =
    "usage: brevanto [OPTIONS] FILE\n"
    "       brevanto                  (no arguments: reads bin/input.num, "
    "writes MixedCell.dat)\n"
    "\n"
    "The mixed volume (BKK root count in the torus) of a square system and "
    "its mixed cells.\n"
    "FILE is a polynomial system or a support file ('-': standard input), "
    "told apart by\n"
    "content: a support file holds only integers and '#' comments.\n"
    "\n"
    "Options:\n"
    "  --format=polynomials|supports  read FILE as that, whatever it holds\n"
    "  --json             one JSON object on standard output\n"
    "  --with-cells       list every mixed cell (volume, normal, the two "
    "points of each\n"
    "                     equation) and, with --json, the lifting\n"
    "  --cells PATH       write the cells to PATH in the format of "
    "MixedCell.dat\n"
    "  --start-solutions PATH  write the start system (coefficients from "
    "the seed) and\n"
    "                     every cell's start solutions to PATH (with "
    "--stable: the\n"
    "                     stable cells' start points in C^n)\n"
    "  --seed N           draw the lifting from seed N (0 to 4294967295); "
    "default: from the\n"
    "                     clock; the report gives the seed, so any run can "
    "be repeated\n"
    "  --threads N        search on N threads (0: one per processor; "
    "default: BREVANTO_THREADS,\n"
    "                     else 1)\n"
    "  --stable           also the roots in C^n: the stable mixed volume, and "
    "the mixed\n"
    "                     volume with the origin added to every support "
    "(a bound)\n"
    "  --quiet, -q        no progress; the plain report is the mixed volume "
    "alone (with\n"
    "                     --stable the stable mixed volume alone); alone, it "
    "spares\n"
    "                     large supports the search for their vertices\n"
    "  --version          the program's name and version\n"
    "  --help, -h         this text\n"
    "\n"
    "The plain report is one 'key: value' line each: n, variables "
    "(polynomial input),\n"
    "mixed volume, stable and shifted mixed volume (--stable), mixed cells, "
    "seed,\n"
    "seconds (and cell file). Errors: one line on standard error, the exit "
    "status is\n"
    "the error number (2 for a bad command line).\n";

namespace {

// Options that take a value.
enum class Valued { kNone, kCells, kStart, kSeed, kThreads, kFormat };

// Knows only the names that need a value. Flags and unknown names both give kNone, and
// parse_command_line tells them apart afterwards.
Valued valued_option(const std::string& name) {
  if (name == "--cells") return Valued::kCells;
  if (name == "--start-solutions") return Valued::kStart;
  if (name == "--seed") return Valued::kSeed;
  if (name == "--threads") return Valued::kThreads;
  if (name == "--format") return Valued::kFormat;
  return Valued::kNone;
}

// An unsigned decimal integer up to `limit`.
bool parse_unsigned(const std::string& text, unsigned long long limit,
                    unsigned long long& value) {
  // An empty text is refused rather than read as 0. Leading zeros count towards the 20 characters.
  if (text.empty() || text.size() > 20) return false;
  value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned long long>(c - '0');
    // Checked after every digit, so value is within limit whenever the next digit is added. For
    // 4294967296 against the seed limit, nine digits give 429496729 and the tenth makes
    // 4294967296, one too many.
    if (value > limit) return false;
  }
  return true;
}

std::string bad_value(const std::string& name, const std::string& value,
                      const char* expected) {
  return name + ": '" + value + "' is not " + expected;
}

// Checks one value and stores it. Each case writes to options only after its check has passed, so
// a refused value leaves them as they were.
std::string take_value(Valued kind, const std::string& name,
                       const std::string& value, CommandLineOptions& options) {
  switch (kind) {
    case Valued::kCells:
      if (value.empty()) return name + ": the path is empty";
      options.write_cells = true;
      options.cells_path = value;
      return "";
    case Valued::kStart:
      if (value.empty()) return name + ": the path is empty";
      options.write_start = true;
      options.start_path = value;
      return "";
    case Valued::kSeed: {
      unsigned long long v = 0;
      if (!parse_unsigned(value, 0xFFFFFFFFull, v)) {
        return bad_value(name, value, "a seed (0 to 4294967295)");
      }
      options.seed_given = true;
      options.seed = static_cast<std::uint32_t>(v);
      return "";
    }
    case Valued::kThreads: {
      int threads = 1;
      if (value.empty() ||
          !parse_thread_setting(value.c_str(), available_processors(),
                                threads)) {
        return bad_value(name, value,
                         "a thread count (0 for all processors, or 1 to "
                         "1024)");
      }
      options.threads_given = true;
      options.threads = threads;
      return "";
    }
    case Valued::kFormat:
      if (value == "polynomials") {
        options.format = InputFormat::kPolynomials;
      } else if (value == "supports") {
        options.format = InputFormat::kSupports;
      } else {
        return bad_value(name, value, "polynomials or supports");
      }
      return "";
    case Valued::kNone:
      break;
  }
  return "";
}

}  // namespace

std::string parse_command_line(const std::vector<std::string>& args,
                               CommandLineOptions& options) {
  // Starts from the defaults, so nothing from an earlier call remains. After a refusal the options
  // hold whatever was parsed before it.
  options = CommandLineOptions{};
  bool have_file = false;
  bool options_ended = false;
  for (std::size_t a = 0; a < args.size(); ++a) {
    const std::string& arg = args[a];
    // A lone '-' is too short to count as an option, so it becomes FILE. After '--' even an
    // argument such as '-x' is taken as FILE.
    const bool is_option = !options_ended && arg.size() > 1 && arg[0] == '-';
    if (!is_option) {
      if (have_file) return "more than one FILE ('" + arg + "')";
      options.file = arg;
      have_file = true;
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    // Only the first '=' splits, so --cells=a=b gives the path a=b.
    const std::size_t equals = arg.find('=');
    const std::string name =
        equals == std::string::npos ? arg : arg.substr(0, equals);
    const Valued kind = valued_option(name);
    if (kind != Valued::kNone) {
      std::string value;
      if (equals != std::string::npos) {
        value = arg.substr(equals + 1);
      } else if (a + 1 < args.size()) {
        // Advancing a here keeps the loop from reading the value as an argument of its own. The
        // value may begin with '-': in '--seed -1' the -1 reaches take_value and is refused there.
        value = args[++a];
      } else {
        return name + " needs a value";
      }
      const std::string refusal = take_value(kind, name, value, options);
      if (!refusal.empty()) return refusal;
      continue;
    }
    // Options with a value have been dealt with above, so an '=' here is an error in every case;
    // --json=1 yields '--json takes no value'.
    if (equals != std::string::npos) {
      return name == "--json" || name == "--with-cells" || name == "--quiet" ||
                     name == "--help" || name == "--version" ||
                     name == "--stable"
                 ? name + " takes no value"
                 : "unknown option '" + name + "'";
    }
    if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--version") {
      options.version = true;
    } else if (arg == "--json") {
      options.json = true;
    } else if (arg == "--with-cells") {
      options.with_cells = true;
    } else if (arg == "--quiet" || arg == "-q") {
      options.quiet = true;
    } else if (arg == "--stable") {
      options.stable = true;
    } else {
      return "unknown option '" + arg + "'";
    }
  }
  // Tested after the loop because FILE may come last. --help does not end the pass, so a bad
  // option after it is still refused.
  if (!have_file && !options.help && !options.version) return "no FILE given";
  return "";
}

}  // namespace brevanto
