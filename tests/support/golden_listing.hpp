// The golden listing: pinned runs of the program on a fixed corpus and what
// each left behind, kept compact in tests/golden/listing.txt.
//
// One record per run, fields separated by blanks:
//   NAME WALL CELLS CONSOLE SET COUNT VOLUME : ARGS
// NAME names the run; WALL is the pinned wall clock (--wall=WALL, with
// --elapsed=0 --cpu=0), which fixes the lifting; ARGS are the arguments of
// bench/systems.py that write the run's bin/input.num. CELLS is short_sha256
// of MixedCell.dat ("missing" without one), CONSOLE that of the console
// (standard output with the running-time field masked, then standard error,
// then "status N"), SET the cell_set_digest of the normalized cells, COUNT
// the number of cells listed and VOLUME the mixed volume as printed. Lines
// starting with '#' are comments.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace brevanto_test {

// What one run left behind, in the listing's terms.
struct GoldenResult {
  std::string cells = "missing";
  std::string console;
  std::string set = "none";
  std::int32_t count = -1;
  std::string volume = "none";
  // Not in the listing; for failure messages.
  int status = -1;  // the program's exit status
  std::string err;  // its standard error
};

struct GoldenCase {
  std::string name;
  std::int32_t wall = 0;
  std::vector<std::string> args;  // bench/systems.py arguments
  GoldenResult expected;
};

// tests/golden/listing.txt of the source tree.
std::string golden_listing_path();

// Reads a listing; throws std::runtime_error naming a malformed line.
std::vector<GoldenCase> read_golden_listing(const std::string& path);

// The record of `c` with `result` as its expected values.
std::string golden_record(const GoldenCase& c, const GoldenResult& result);

// The program the corpus runs: $BREVANTO_GOLDEN_PROGRAM when set (another
// search engine built with the same pinned clocks), else brevanto_pinned of
// the build.
std::string golden_program();

// Extra arguments passed after the pins: $BREVANTO_GOLDEN_ARGS split at
// blanks (for example an option that picks another engine); none when unset.
std::vector<std::string> golden_program_args();

// Writes the run's input in a scratch directory, runs `program` there with
// the pins and `args`, and fills `out`. Returns "" on success, else why the
// run could not be judged (the input writer failed, the cell file did not
// parse).
std::string run_golden_case(const GoldenCase& c, const std::string& program,
                            const std::vector<std::string>& args,
                            GoldenResult& out);

// `console` with the digits of the running-time record replaced by '*'.
std::string mask_running_time(const std::string& console);

}  // namespace brevanto_test
