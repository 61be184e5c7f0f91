// The command line (brevanto with arguments) as a subprocess: exact
// standard output, standard error and exit status of every case, the time
// masked; the cell file of --cells against the program's own.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "driver/command_line_options.hpp"
#include "io/read_support_file.hpp"
#include "support/run_binary.hpp"

namespace {

using brevanto_test::binary_path;
using brevanto_test::make_scratch_dir;
using brevanto_test::read_file;
using brevanto_test::remove_tree;
using brevanto_test::run_binary;
using brevanto_test::RunOutput;
using brevanto_test::write_file;

// A triangle and a triangle twice its size: mixed volume 2, one cell.
const std::string kTriangles = "2\n3\n3\n0 0\n1 0\n0 1\n0 0\n2 0\n0 2\n";

// The digits after "seconds: " (plain) or "\"seconds\": " (JSON) as '*'.
std::string mask_seconds(std::string text) {
  // The quote inside the JSON key keeps the two searches apart: "seconds: " is not found in
  // "\"seconds\": ", so a time is masked by one of the keys only. Each character becomes one star,
  // so "0.012" turns into "*****" and the length survives. The five stars expected in the table
  // therefore also fix the printed width of the time.
  for (const std::string key : {"seconds: ", "\"seconds\": "}) {
    for (std::size_t at = text.find(key); at != std::string::npos;
         at = text.find(key, at + 1)) {
      // The run ends at the first character that is neither a digit nor a point, so the line end
      // or the brace after the time stays in the comparison.
      for (std::size_t i = at + key.size();
           i < text.size() &&
           (text[i] == '.' || (text[i] >= '0' && text[i] <= '9'));
           ++i) {
        text[i] = '*';
      }
    }
  }
  return text;
}

// Each test gets a fresh scratch directory, which is handed to every run, so relative names such
// as in.txt and stdin.txt reach the files written through at(). Files stay between the runs of one
// test, which several tests rely on, and go with the directory at the end.
class CommandLine : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = make_scratch_dir(); }
  void TearDown() override { remove_tree(dir_); }

  std::string at(const std::string& name) const { return dir_ + "/" + name; }

  RunOutput run(const std::vector<std::string>& args) const {
    return run_binary(binary_path("brevanto"), args, dir_);
  }
  // `args` with standard input read from the file `input`.
  RunOutput run_with_stdin(const std::string& args,
                           const std::string& input) const {
    write_file(at("stdin.txt"), input);
    // The shell is there for the redirection. `exec` replaces it with the program, so the status
    // seen is the program's own. `args` is pasted in unquoted and split by the shell: "-q --seed 5
    // -" arrives as four arguments. Anything special to the shell would have to be quoted by the
    // caller.
    return run_binary("/bin/sh",
                      {"-c", "exec '" + binary_path("brevanto") + "' " + args +
                                 " < stdin.txt"},
                      dir_);
  }

  std::string dir_;
};

struct Case {
  const char* name;
  std::vector<std::string> args;  // "IN" stands for the input file's path
  std::string input;              // written to in.txt
  std::string out;                // standard output, time masked
  // Compared without masking. "DIR/" in it stands for the scratch directory's resolved path, which
  // is known only at run time.
  std::string err;
  int status;
};

// Follows the specific message of every refusal with status 2 in the table; failures of the input
// itself do not print it.
const std::string kUsage =
    "usage: brevanto [OPTIONS] FILE   (FILE '-' reads standard input; "
    "brevanto --help lists the options)\n";

// In the failing cases standard output is empty, and the exit status is either 2 or the number in
// "severe (N)". Columns count from 1: "1 0 5" is refused at column 5, where the extra value
// starts, and "2\n3" ends at 2:2, one past its last character. In the case with signs the second
// triangle is turned round as well as doubled, which raises the mixed volume from 2 to 4.
const std::vector<Case>& cases() {
  // Built on the first call, when kTriangles and kUsage, which the entries copy, have already been
  // initialized.
  static const std::vector<Case> table = {
      {"plain report",
       {"--seed", "42", "IN"},
       kTriangles,
       "n: 2\nmixed volume: 2\nmixed cells: 1\nseed: 42\nseconds: *****\n",
       "",
       0},
      {"quiet", {"-q", "--seed=7", "IN"}, kTriangles, "2\n", "", 0},
      {"cells listed",
       {"--with-cells", "--seed", "42", "IN"},
       kTriangles,
       "n: 2\nmixed volume: 2\nmixed cells: 1\nseed: 42\nseconds: *****\n"
       "cell 1: volume 2; pairs 1 2, 0 2; normal 0.22791191673488911 "
       "-0.055553027764897386\n",
       "",
       0},
      {"json",
       {"--json", "--seed", "42", "IN"},
       kTriangles,
       "{\n  \"n\": 2,\n  \"supports\": [\n    [[0, 0], [1, 0], [0, 1]],\n"
       "    [[0, 0], [2, 0], [0, 2]]\n  ],\n  \"mixed_volume\": 2,\n"
       "  \"cells\": 1,\n  \"seed\": 42,\n  \"seconds\": *****\n}\n",
       "",
       0},
      {"version", {"--version"}, "", "brevanto 2.0.18\n", "", 0},
      {"comments, tabs, CR LF, blank lines and signs",
       {"-q", "--seed", "3", "IN"},
       "# two supports\r\n2 # n\r\n\r\n3\r\n 3\t\r\n+0\t-0\r\n1 0\r\n"
       "0 1 # last of 1\r\n\r\n0 0\r\n-2 0\r\n0 -2\r\n   # end\r\n",
       "4\n",
       "",
       0},
      // Polynomial systems: told apart by their letters.
      {"polynomial system",
       {"--seed", "1", "IN"},
       "x^2 + y^2 - 1; x - y\n",
       "n: 2\nvariables: x y\nmixed volume: 2\nmixed cells: 1\nseed: 1\n"
       "seconds: *****\n",
       "",
       0},
      {"polynomial json",
       {"--json", "--seed", "3", "IN"},
       "variables y, x;\nx*y - 1; x - 2*y  # last\n",
       "{\n  \"n\": 2,\n  \"variables\": [\"y\", \"x\"],\n"
       "  \"supports\": [\n    [[1, 1], [0, 0]],\n    [[0, 1], [1, 0]]\n  ],\n"
       "  \"mixed_volume\": 2,\n  \"cells\": 1,\n  \"seed\": 3,\n"
       "  \"seconds\": *****\n}\n",
       "",
       0},
      {"polynomial syntax",
       {"IN"},
       "x + y;\n2x - 1;\n",
       "",
       "brevanto: in.txt:2:2: severe (59): missing operator before 'x' (a "
       "product needs '*')\n",
       59},
      {"not square",
       {"IN"},
       "x + y; x - y; x*y\n",
       "",
       "brevanto: in.txt:1:15: severe (95): 3 equations in 2 variables (x, "
       "y): a system needs as many equations as variables\n",
       95},
      {"numbers read as polynomials",
       {"--format=polynomials", "IN"},
       kTriangles,
       "",
       "brevanto: in.txt:2:1: severe (59): missing operator before number "
       "'3' (a product needs '*')\n",
       59},
      // Refusals of the command line: a usage line, status 2.
      {"unknown option",
       {"--bogus", "IN"},
       kTriangles,
       "",
       "brevanto: unknown option '--bogus'\n" + kUsage,
       2},
      {"no file", {"--json"}, "", "", "brevanto: no FILE given\n" + kUsage, 2},
      {"two files",
       {"IN", "IN"},
       kTriangles,
       "",
       "brevanto: more than one FILE ('in.txt')\n" + kUsage,
       2},
      {"seed past 32 bits",
       {"--seed", "4294967296", "IN"},
       kTriangles,
       "",
       "brevanto: --seed: '4294967296' is not a seed (0 to 4294967295)\n" +
           kUsage,
       2},
      {"negative seed",
       {"--seed=-1", "IN"},
       kTriangles,
       "",
       "brevanto: --seed: '-1' is not a seed (0 to 4294967295)\n" + kUsage,
       2},
      {"bad thread count",
       {"--threads", "2x", "IN"},
       kTriangles,
       "",
       "brevanto: --threads: '2x' is not a thread count (0 for all "
       "processors, or 1 to 1024)\n" +
           kUsage,
       2},
      {"bad format",
       {"--format=matrix", "IN"},
       kTriangles,
       "",
       "brevanto: --format: 'matrix' is not polynomials or supports\n" + kUsage,
       2},
      {"missing value",
       {"IN", "--cells"},
       kTriangles,
       "",
       "brevanto: --cells needs a value\n" + kUsage,
       2},
      // Roots in C^n: 6 in the torus, 8 in C^2 (the two with y = 0 are
      // x^2 = -1), and 9 once the origin is added to the second support.
      {"stable counts",
       {"--stable", "--seed", "5", "IN"},
       "1 + x^2 + x^2*y^3 + x^3*y^2; y + y^3\n",
       "n: 2\nvariables: x y\nmixed volume: 6\nstable mixed volume: 8\n"
       "shifted mixed volume: 9\nmixed cells: 1\nseed: 5\nseconds: *****\n",
       "",
       0},
      {"stable json",
       {"--json", "--stable", "--seed", "5", "IN"},
       "1 + x^2 + x^2*y^3 + x^3*y^2; y + y^3\n",
       "{\n  \"n\": 2,\n  \"variables\": [\"x\", \"y\"],\n"
       "  \"supports\": [\n    [[0, 0], [2, 0], [2, 3], [3, 2]],\n"
       "    [[0, 1], [0, 3]]\n  ],\n  \"mixed_volume\": 6,\n"
       "  \"stable_mixed_volume\": 8,\n  \"shifted_mixed_volume\": 9,\n"
       "  \"cells\": 1,\n  \"seed\": 5,\n  \"seconds\": *****\n}\n",
       "",
       0},
      {"stable quiet",
       {"-q", "--stable", "IN"},
       "1 + x^2 + x^2*y^3 + x^3*y^2; y + y^3\n",
       "8\n",
       "",
       0},
      {"stable of a Laurent system",
       {"--stable", "IN"},
       "x*y^-1 + 1; x + y\n",
       "",
       "brevanto: severe (95): point 1 of support 1 has the negative exponent "
       "-1: roots in C^n have no count\n",
       95},
      {"value on --stable",
       {"--stable=yes", "IN"},
       kTriangles,
       "",
       "brevanto: --stable takes no value\n" + kUsage,
       2},
      {"value on a flag",
       {"--json=yes", "IN"},
       kTriangles,
       "",
       "brevanto: --json takes no value\n" + kUsage,
       2},
      // The input: the program's numbers and texts, with line and column.
      {"missing file",
       {"nothere.txt"},
       "",
       "",
       "brevanto: nothere.txt: severe (29): file not found\n",
       29},
      {"directory",
       {"."},
       "",
       "",
       "brevanto: .: severe (39): error during read\n",
       39},
      {"empty file",
       {"IN"},
       "  # nothing\n",
       "",
       "brevanto: in.txt:2:1: severe (24): end-of-file during read: no "
       "dimension n: the text is empty\n",
       24},
      {"short of counts",
       {"IN"},
       "2\n3",
       "",
       "brevanto: in.txt:2:2: severe (24): end-of-file during read: n = 2 "
       "needs 2 counts, the text ends after 1\n",
       24},
      {"short of points",
       {"IN"},
       "2\n3\n3\n0 0\n1 0\n",
       "",
       "brevanto: in.txt:6:1: severe (24): end-of-file during read: support "
       "1 needs 3 points, the text ends after 2\n",
       24},
      {"third coordinate",
       {"IN"},
       "2\n3\n3\n0 0\n1 0 5\n0 1\n",
       "",
       "brevanto: in.txt:5:5: severe (59): list-directed I/O syntax error: "
       "point 2 of support 1: 2 integers on its line, found 3\n",
       59},
      {"missing coordinate",
       {"IN"},
       "2\n3\n3\n0 0\n1 # 0\n0 1\n",
       "",
       "brevanto: in.txt:5:3: severe (59): list-directed I/O syntax error: "
       "point 2 of support 1: 2 integers on its line, found 1\n",
       59},
      {"counts on one line",
       {"IN"},
       "2\n3 3\n",
       "",
       "brevanto: in.txt:2:3: severe (59): list-directed I/O syntax error: "
       "the count of support 1: 1 integer on its line, found 2\n",
       59},
      {"a real",
       {"IN"},
       "2\n3\n3\n0 0\n1.5 0\n",
       "",
       "brevanto: in.txt:5:1: severe (59): list-directed I/O syntax error: "
       "\"1.5\" is not an integer\n",
       59},
      {"a lone sign",
       {"IN"},
       "2\n3\n3\n0 -\n",
       "",
       "brevanto: in.txt:4:3: severe (59): list-directed I/O syntax error: "
       "\"-\" is not an integer\n",
       59},
      {"a letter, read as supports",
       {"--format=supports", "IN"},
       "2\n3\nx\n",
       "",
       "brevanto: in.txt:3:1: severe (59): list-directed I/O syntax error: "
       "\"x\" is not an integer\n",
       59},
      {"past 32 bits",
       {"IN"},
       "2\n3\n3\n0 2147483648\n",
       "",
       "brevanto: in.txt:4:3: severe (64): input conversion error: "
       "\"2147483648\" does not fit in 32 bits\n",
       64},
      {"below 32 bits",
       {"IN"},
       "1\n1\n-2147483649\n",
       "",
       "brevanto: in.txt:3:1: severe (64): input conversion error: "
       "\"-2147483649\" does not fit in 32 bits\n",
       64},
      {"twenty digits",
       {"IN"},
       "1\n1\n+00099999999999999999999\n",
       "",
       "brevanto: in.txt:3:1: severe (64): input conversion error: "
       "\"+00099999999999999999999\" does not fit in 32 bits\n",
       64},
      {"data after the last point",
       {"IN"},
       "1\n2\n0\n3\n4\n",
       "",
       "brevanto: in.txt:5:1: severe (59): list-directed I/O syntax error: "
       "data after the last point\n",
       59},
      {"dimension 0",
       {"IN"},
       "0\n",
       "",
       "brevanto: in.txt:1:1: severe (95): dimension 0 is not positive: n "
       "must be at least 1\n",
       95},
      {"empty support",
       {"IN"},
       "2\n3\n0\n",
       "",
       "brevanto: in.txt:3:1: severe (95): count 0 of support 2 leaves the "
       "support empty: every support needs at least one point\n",
       95},
      {"negative count",
       {"IN"},
       "2\n  -4\n",
       "",
       "brevanto: in.txt:2:3: severe (95): count -4 of support 1 is "
       "negative: every support needs at least one point\n",
       95},
      {"counts past 32 bits",
       {"IN"},
       "2\n2147483647\n1\n",
       "",
       "brevanto: in.txt:3:1: severe (95): sum of the counts 2147483648 "
       "does not fit in 32 bits: more than 2^31 - 1 points\n",
       95},
      {"cell file in a missing directory",
       {"--cells", "no/such/dir/c.dat", "--seed", "1", "IN"},
       kTriangles,
       "",
       "brevanto: severe (9): permission to access file denied, unit 13, "
       "file DIR/no/such/dir/c.dat\n",
       9},
  };
  return table;
}

TEST_F(CommandLine, ExactOutputsAndStatuses) {
  // The message about the cell file is expected to hold a path free of links, so the scratch
  // directory is resolved the same way before it is compared. With a null second argument realpath
  // allocates its result, which is copied into a string and then released with free.
  char* resolved = ::realpath(dir_.c_str(), nullptr);
  const std::string abs = resolved;
  std::free(resolved);
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    // Written for every case, even one that names no input file, so that no case sees the text of
    // the one before it.
    write_file(at("in.txt"), c.input);
    std::vector<std::string> args = c.args;
    // Only an argument that is exactly "IN" is replaced, and by the relative name, which is why
    // the expected messages begin with "in.txt:" and not with a full path. The work is done on a
    // copy because the table is const and shared.
    for (std::string& a : args)
      if (a == "IN") a = "in.txt";
    const RunOutput r = run(args);
    std::string err = c.err;
    const std::size_t dir = err.find("DIR/");
    // Three characters are replaced, not four, so the slash after DIR stays: with the scratch
    // directory /scratch, "DIR/no/such" becomes "/scratch/no/such".
    if (dir != std::string::npos) err.replace(dir, 3, abs);
    // EXPECT and not ASSERT, so a case that differs does not hide the results of those after it.
    // The trace set above names the case.
    EXPECT_EQ(mask_seconds(r.out), c.out);
    EXPECT_EQ(r.err, err);
    EXPECT_EQ(r.status, c.status);
  }
}

TEST_F(CommandLine, HelpOnStandardOutput) {
  const RunOutput r = run({"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, brevanto::kHelpText);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. It
  // pins the first line literally, whereas the comparison above would follow any change made to
  // kHelpText.
  EXPECT_EQ(r.out.rfind("usage: brevanto [OPTIONS] FILE\n", 0), 0u);
  EXPECT_EQ(r.err, "");
}

// The quiet report on a large support (11,000 random points in a 6-d box
// plus five unit simplices, whose vertex set it does not need) is the
// volume of the full report, which counts the cells of the vertices.
TEST_F(CommandLine, QuietVolumeOfALargeSupportIsTheFullReportsVolume) {
  // The generator's sequence is fixed by the C++ standard, but the mapping done by
  // uniform_int_distribution is not, so another standard library may give other points. The test
  // therefore compares two runs with each other and expects no literal volume.
  std::mt19937 rng(606);
  std::uniform_int_distribution<int> u(0, 400);
  // The dimension 6, then six counts: 11000 random points and five supports of 7, each the origin
  // and the six unit vectors. The loops below must write exactly 11000 + 5 * 7 = 11035 point lines
  // to agree with it.
  std::string text = "6\n11000\n7\n7\n7\n7\n7\n";
  for (int j = 0; j < 11000; ++j) {
    for (int i = 0; i < 6; ++i) text += (i ? " " : "") + std::to_string(u(rng));
    text += "\n";
  }
  // Starts at 1 because support 0 is the random one.
  for (int k = 1; k < 6; ++k) {
    text += "0 0 0 0 0 0\n";
    for (int i = 0; i < 6; ++i) {
      for (int c = 0; c < 6; ++c) text += c == i ? "1 " : "0 ";
      // Every value was written with a blank after it, so the last blank of the row is turned into
      // the line end: "1 0 0 0 0 0 " becomes "1 0 0 0 0 0\n".
      text.back() = '\n';
    }
  }
  write_file(at("in.txt"), text);
  const RunOutput full = run({"--seed", "9", "in.txt"});
  const RunOutput quiet = run({"-q", "--seed", "9", "in.txt"});
  ASSERT_EQ(full.status, 0) << full.err;
  ASSERT_EQ(quiet.status, 0) << quiet.err;
  const std::string key = "mixed volume: ";
  const std::size_t at_key = full.out.find(key);
  ASSERT_NE(at_key, std::string::npos) << full.out;
  // The volume is cut out as text, from behind the key to the end of its line, and compared as
  // text. The quiet run must thus print the same digits in the same form, not merely an equal
  // number.
  const std::size_t from = at_key + key.size();
  const std::string volume =
      full.out.substr(from, full.out.find('\n', from) - from);
  EXPECT_EQ(quiet.out, volume + "\n");
  EXPECT_EQ(quiet.err, "");
}

// Standard input ("-") reads as a file does; its errors name <stdin>.
TEST_F(CommandLine, StandardInput) {
  RunOutput r = run_with_stdin("-q --seed 5 -", kTriangles);
  EXPECT_EQ(r.out, "2\n");
  EXPECT_EQ(r.status, 0);
  // The text ends with a line end, so the end of file is met at 3:1, at the start of a third line.
  // The similar case in the table, without that line end, reports 2:2.
  r = run_with_stdin("-", "2\n3\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "brevanto: <stdin>:3:1: severe (24): end-of-file during read: n = "
            "2 needs 2 counts, the text ends after 1\n");
  EXPECT_EQ(r.status, 24);
}

// The seed of a run without --seed is printed, and --seed with it repeats
// the run: the same cells, normals and lifting.
TEST_F(CommandLine, PrintedSeedRepeatsTheRun) {
  const std::string input =
      read_file(std::string(BREVANTO_SOURCE_DIR) + "/examples/bin/input.num");
  write_file(at("in.txt"), input);
  const RunOutput first = run({"--json", "--with-cells", "in.txt"});
  ASSERT_EQ(first.status, 0) << first.err;
  const std::size_t at_seed = first.out.find("\"seed\": ");
  ASSERT_NE(at_seed, std::string::npos);
  // The key with its blank is 8 characters long, and the value runs to the next comma. With the
  // key at 100 and the comma at 110, the seed is the 2 characters from 108. It is passed on as
  // text, with no conversion in between.
  const std::string seed =
      first.out.substr(at_seed + 8, first.out.find(',', at_seed) - at_seed - 8);
  const RunOutput again =
      run({"--json", "--with-cells", "--seed", seed, "in.txt"});
  EXPECT_EQ(mask_seconds(again.out), mask_seconds(first.out));
  // The mixed volume does not depend on the lifting, so it can be given literally although the
  // first run chose its own seed. The comma is part of the search so that 700 would not pass for
  // 70.
  EXPECT_NE(first.out.find("\"mixed_volume\": 70,"), std::string::npos);
}

// The cell file of --cells is the program's MixedCell.dat for the same
// lifting (the program's clocks adding up to the seed), byte for byte,
// whatever the thread count; the JSON does not change with the threads.
TEST_F(CommandLine, CellFileIsTheProgramsForTheSeed) {
  const std::string input =
      read_file(std::string(BREVANTO_SOURCE_DIR) + "/examples/bin/input.num");
  // brevanto_pinned is given no input path; it takes bin/input.num below its working directory and
  // leaves MixedCell.dat there.
  ASSERT_EQ(::system(("mkdir -p '" + at("bin") + "'").c_str()), 0);
  write_file(at("bin/input.num"), input);
  // The clocks add up to 1700000000 + 250 + 0 = 1700000250, the value given to --seed below. A
  // change to one of them must be carried over to the other.
  const RunOutput program =
      run_binary(binary_path("brevanto_pinned"),
                 {"--wall=1700000000", "--elapsed=250", "--cpu=0"}, dir_);
  ASSERT_EQ(program.status, 0) << program.err;
  const std::string want = read_file(at("MixedCell.dat"));
  // Without this, an empty reference would equal an empty cells.dat and the comparison below would
  // prove nothing.
  ASSERT_FALSE(want.empty());
  std::string json;
  for (const char* threads : {"1", "3"}) {
    SCOPED_TRACE(threads);
    const RunOutput r =
        run({"--cells", "cells.dat", "--seed", "1700000250", "--threads",
             threads, "--json", "--with-cells", "bin/input.num"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(at("cells.dat")), want);
    // The first thread count supplies the reference, so the comparison after it has force only
    // from the second one on.
    if (json.empty()) json = mask_seconds(r.out);
    EXPECT_EQ(mask_seconds(r.out), json);
  }
}

// The cells of a run that lists none of them are not kept: the cell file
// and the report are those of the run that keeps them (--with-cells), byte
// for byte, on any thread count: a lattice that the search reduces (the
// volumes taken on the user's points while the search runs on the images),
// a volume past the report's field (the cell file's head outgrows its
// room), the program's example.
TEST_F(CommandLine, CellsThatAreNotKeptGiveTheKeptRunsFiles) {
  struct Input {
    const char* name;
    std::string text;
  };
  // In the reduced lattice every coordinate is 5000 plus 0, 600 or 1200, so after the shift all
  // points lie on a lattice of index 600^3 = 216000000. In the wide volume the triangles are
  // 2000000 and 3000000 times the unit triangle, giving a mixed volume of 6000000000000; the point
  // (1, 1) lies inside the larger one and does not change it.
  const std::vector<Input> cases = {
      {"example",
       read_file(std::string(BREVANTO_SOURCE_DIR) + "/examples/bin/input.num")},
      {"reduced lattice",
       "3\n4\n4\n4\n"
       "5000 5000 5000\n5600 5000 5000\n5000 5600 5000\n5000 5000 5600\n"
       "5000 5000 5000\n5600 5600 5000\n5000 5600 5600\n5600 5000 5600\n"
       "5000 5000 5000\n6200 5000 5000\n5000 5600 5000\n5600 5600 5600\n"},
      {"wide volume",
       "2\n3\n4\n0 0\n2000000 0\n0 2000000\n0 0\n3000000 0\n0 3000000\n"
       "1 1\n"},
  };
  // The report without the lines that list the cells or name the file.
  const auto summary = [](const std::string& report) {
    // A line goes only if "cell " is followed by a digit or if it starts with "seconds: "; other
    // lines that begin with "cell " stay. The line naming the cell file stays too, and the
    // comparison below allows for the name.
    std::string out;
    std::size_t at = 0;
    while (at < report.size()) {
      std::size_t end = report.find('\n', at);
      // A last line without a line end is still taken, and it gains one in the result. Setting
      // `at` past the end then stops the loop.
      if (end == std::string::npos) end = report.size();
      const std::string line = report.substr(at, end - at);
      const bool cell_line = line.compare(0, 5, "cell ") == 0 &&
                             line.size() > 5 && line[5] >= '0' &&
                             line[5] <= '9';
      if (!cell_line && line.compare(0, 9, "seconds: ") != 0)
        out += line + "\n";
      at = end + 1;
    }
    return out;
  };
  for (const Input& c : cases) {
    write_file(at("in.txt"), c.text);
    for (const char* threads : {"1", "3"}) {
      SCOPED_TRACE(std::string(c.name) + ", threads " + threads);
      const RunOutput kept =
          run({"--cells", "kept.dat", "--with-cells", "--seed", "77",
               "--threads", threads, "in.txt"});
      ASSERT_EQ(kept.status, 0) << kept.err;
      // The second run needs a file name of its own, or it would overwrite kept.dat and the file
      // would be compared with itself.
      const RunOutput streamed = run({"--cells", "kept.dat.streamed", "--seed",
                                      "77", "--threads", threads, "in.txt"});
      ASSERT_EQ(streamed.status, 0) << streamed.err;
      ASSERT_FALSE(read_file(at("kept.dat")).empty());
      EXPECT_EQ(read_file(at("kept.dat.streamed")), read_file(at("kept.dat")));
      // The two reports may differ in the name of the file alone, so the 8 characters of
      // "kept.dat" are exchanged for the other name before comparing.
      EXPECT_EQ(summary(streamed.out),
                summary(kept.out).replace(summary(kept.out).find("kept.dat"), 8,
                                          "kept.dat.streamed"));
      // The JSON is the kept run's without its list of cells.
      const std::string json = mask_seconds(
          run({"--json", "--seed", "77", "--threads", threads, "in.txt"}).out);
      const std::string listed =
          mask_seconds(run({"--json", "--with-cells", "--seed", "77",
                            "--threads", threads, "in.txt"})
                           .out);
      // This relies on "mixed_cells" being the last member of the object: the listed JSON is cut
      // at the comma before it and closed again with a line end and a brace.
      EXPECT_EQ(json, listed.substr(0, listed.find(",\n  \"mixed_cells\"")) +
                          "\n}\n");
    }
  }
}

// The report's list of cells (--with-cells, plain and JSON) is formed as
// the cells come and follows the report's head: the bytes of the run that
// keeps its cells for the start solutions, on any thread count.
TEST_F(CommandLine, ListedCellsThatAreNotKeptGiveTheKeptRunsReport) {
  write_file(at("in.txt"), read_file(std::string(BREVANTO_SOURCE_DIR) +
                                     "/examples/bin/input.num"));
  for (const char* threads : {"1", "3"}) {
    // For the plain report `format` repeats --with-cells, so the flag is given twice; with --json
    // the same list is asked for in the JSON.
    for (const char* format : {"--with-cells", "--json"}) {
      SCOPED_TRACE(std::string(format) + ", threads " + threads);
      const RunOutput listed = run({"--with-cells", format, "--seed", "5",
                                    "--threads", threads, "in.txt"});
      ASSERT_EQ(listed.status, 0) << listed.err;
      const RunOutput kept =
          run({"--with-cells", format, "--start-solutions", "start.txt",
               "--seed", "5", "--threads", threads, "in.txt"});
      ASSERT_EQ(kept.status, 0) << kept.err;
      EXPECT_NE(listed.out.find("volume"), std::string::npos);
      EXPECT_EQ(mask_seconds(listed.out), mask_seconds(kept.out));
    }
  }
}

// Without --cells no cell file is written.
TEST_F(CommandLine, NoCellFileUnlessAsked) {
  write_file(at("in.txt"), kTriangles);
  const RunOutput r = run({"in.txt"});
  EXPECT_EQ(r.status, 0);
  // A file that does not exist is expected to read as an empty string, so an empty MixedCell.dat
  // would pass here as well.
  EXPECT_EQ(read_file(at("MixedCell.dat")), "");
}

// The reader keeps the user's order of supports and points, and the 32-bit
// extremes.
TEST(ReadSupportText, PointsAsWritten) {
  // Dimension 2 with counts 1 and 2, so the first pair is all of support 1 and the next two are
  // support 2. Leading zeros must not count towards the 32-bit limit, and the last value ends with
  // the text, with no line end after it.
  const brevanto::Supports s = brevanto::read_support_text(
      "2\n1\n2\n2147483647 -2147483648\n\t-7   +8 # x y\n"
      "-000000000000002147483648 000000000000000000000");
  // The lowest value is written as a difference because 2147483648 does not fit an int: its
  // negation would have a wider type, which the braces refuse to narrow.
  const brevanto::Supports want = {{{2147483647, -2147483647 - 1}},
                                   {{-7, 8}, {-2147483647 - 1, 0}}};
  EXPECT_EQ(s, want);
}

// The same random points written plainly (read in one pass) and with every
// value padded to 12 digits (read by the general path): the same supports.
// Blanks, tabs, comments, empty lines and CR LF ends on both.
TEST(ReadSupportText, PlainAndPaddedValuesReadAlike) {
  std::mt19937 rng(2027);
  for (int trial = 0; trial < 50; ++trial) {
    // Dimensions 1 to 4 and, below, counts 1 to 5. Neither may be 0, since the reader refuses an
    // empty support. Values are taken from the generator with % alone, so the same texts arise
    // with every standard library.
    const int n = 1 + static_cast<int>(rng() % 4);
    std::string plain = std::to_string(n) + "\n";
    std::string padded = plain;
    std::vector<int> counts(n);
    for (int& c : counts) {
      c = 1 + static_cast<int>(rng() % 5);
      plain += std::to_string(c) + "\n";
      padded += std::to_string(c) + "\n";
    }
    // The comment holds two numbers on purpose: a reader that did not skip it would find too many
    // integers on the line.
    const char* const ends[] = {"\n", "\r\n", " # a comment 1 2\n", "\t\n"};
    brevanto::Supports want(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
      for (int j = 0; j < counts[k]; ++j) {
        brevanto::Point p;
        std::string a = (rng() % 2) ? "\t" : "";
        std::string b = a;
        for (int c = 0; c < n; ++c) {
          // About one value in three covers the whole 32-bit range, extremes included; the others
          // lie between -20 and 20, as 0 to 40 less 20.
          const std::int32_t v =
              rng() % 3 == 0 ? static_cast<std::int32_t>(rng())
                             : static_cast<std::int32_t>(rng() % 41) - 20;
          p.push_back(v);
          const char* sep = (rng() % 2) ? " " : " \t ";
          char digits[16];
          // The magnitude is padded and the sign put in front afterwards: -7 becomes
          // "-000000000007" and 5 becomes "+000000000005". Negation is done in 64 bits because
          // -2147483648 has no 32-bit counterpart. A magnitude has at most 10 digits, so at least
          // two zeros are added and 12 digits with the final NUL fit the buffer.
          std::snprintf(digits, sizeof digits, "%012lld",
                        static_cast<long long>(v < 0 ? -std::int64_t{v} : v));
          a += std::to_string(v) + sep;
          b += std::string(v < 0 ? "-" : "+") + digits + sep;
        }
        const char* end = ends[rng() % 4];
        plain += a + end;
        padded += b + end;
        // The two texts get different filler here, so their line counts drift apart while the
        // supports must stay equal.
        if (rng() % 5 == 0) {
          plain += "  # nothing\n\n";
          padded += "\t\n";
        }
        want[static_cast<std::size_t>(k)].push_back(p);
      }
    }
    SCOPED_TRACE(plain);
    EXPECT_EQ(brevanto::read_support_text(plain), want);
    EXPECT_EQ(brevanto::read_support_text(padded), want);
  }
}

// Supports and polynomials told apart: letters outside comments.
TEST(ReadSupportText, ToldApartByContent) {
  EXPECT_TRUE(brevanto::looks_like_support_file("1\n1\n0 # only x here\n"));
  EXPECT_FALSE(brevanto::looks_like_support_file("x^2 - 1;"));
  // The exponent letter decides, so a number such as 1e3 sends the text to the polynomials.
  EXPECT_FALSE(brevanto::looks_like_support_file("1\n1\n1e3\n"));
  EXPECT_FALSE(brevanto::looks_like_support_file("1\n1\n3 # a\nZ\n"));
  // The characters @ [ ` { stand directly before or after the ranges A to Z and a to z, so a range
  // that is one too wide fails here. The two bytes above 127 must not be taken for letters either.
  EXPECT_TRUE(brevanto::looks_like_support_file("1\n1\n\x80\xfe[]{}@`\n"));
}

}  // namespace

namespace {

// Random edits of a valid support file: a result or a LocatedError whose
// place lies in the text, never another exception.
TEST(ReadSupportText, EditedTextsReadOrFailAtAPlace) {
  const std::string valid = "# t\n2\n3\n3\n0 0\n1 0\n0 -1\n0 0\n2 0\n0 2\n";
  const std::string alphabet = " \t0123456789+-#\r\n.x";
  std::uint32_t state = 777;
  auto next = [&state](std::uint32_t bound) {
    // Unsigned arithmetic wraps at 2^32, which is the modulus of this generator, so every run
    // makes the same edits. The lowest 8 bits are dropped because in such a generator they repeat
    // after short periods.
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % bound;
  };
  for (int trial = 0; trial < 5000; ++trial) {
    std::string text = valid;
    // The bound is drawn anew before each edit, which gives one to three edits: the first always
    // happens, a second follows in about two cases of three, and a third in about one of three
    // after that.
    for (int edit = 0; edit < 1 + static_cast<int>(next(3)); ++edit) {
      // Edits replace or insert but do not delete, so the text is never empty and the position is
      // always valid. An insertion goes before an existing character, so nothing is added after
      // the last one.
      const std::size_t at = next(static_cast<std::uint32_t>(text.size()));
      const char c =
          alphabet[next(static_cast<std::uint32_t>(alphabet.size()))];
      if (next(2) == 0) {
        text[at] = c;
      } else {
        text.insert(at, 1, c);
      }
    }
    // One more than the number of line ends, because the end of the text after a final line end
    // counts as a line of its own. The unedited text has 10 line ends, so the largest line allowed
    // is 11.
    int lines = 1;
    for (const char c : text) lines += c == '\n';
    try {
      // A text that still reads must give a consistent result: no support empty and every point
      // with as many coordinates as there are supports. Only LocatedError is caught below, so
      // another exception leaves the body and fails the test.
      const brevanto::Supports s = brevanto::read_support_text(text);
      for (const brevanto::Support& support : s) {
        ASSERT_FALSE(support.empty());
        for (const brevanto::Point& p : support) ASSERT_EQ(p.size(), s.size());
      }
    } catch (const brevanto::LocatedError& e) {
      EXPECT_GE(e.line(), 1);
      EXPECT_LE(e.line(), lines);
      EXPECT_GE(e.column(), 1);
    }
  }
}

}  // namespace
