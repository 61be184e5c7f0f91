// The whole program as a subprocess: exact console report, cell file,
// diagnostics and exit statuses.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/pipeline_systems.hpp"
#include "support/run_binary.hpp"

namespace {

using brevanto_test::binary_path;
using brevanto_test::make_scratch_dir;
using brevanto_test::path_exists;
using brevanto_test::read_file;
using brevanto_test::remove_tree;
using brevanto_test::run_binary;
using brevanto_test::RunOutput;
using brevanto_test::write_file;

// Clocks pinned: fixed seed, CPU readings 2.0 and 2.125 around the search.
const std::vector<std::string> kPins = {"--wall=1700000000", "--elapsed=250",
                                        "--cpu=2", "--cpu-step=0.125"};

const std::string kContactBlock =
    " Brevanto Project, Department of Polyhedral Computing\r\n"
    " Contact Info: \r\n"
    "               Maintainers   : team@example.org\r\n"
    "               Issue triage  : bug@example.org\r\n";

const std::string kConsoleTail =
    " mixed cells are listed in file \"MixedCell.dat\"\r\n \r\n \r\n" +
    kContactBlock + " \r\n";

const std::string kCellFileTrailer =
    " \r\n ==========>   Brevanto-2.0.18   <==========\r\n \r\n" +
    kContactBlock + " \r\n";

const std::string kOldCellFile = "an older cell file\r\n";

// The n-dimensional unit simplex {0, e_1, .., e_n} as every support.
std::string unit_simplex_input(int n) {
  std::string s = std::to_string(n) + "\n";
  for (int i = 0; i < n; ++i) s += std::to_string(n + 1) + "\n";
  for (int k = 0; k < n; ++k) {
    for (int p = 0; p <= n; ++p) {
      for (int r = 1; r <= n; ++r)
        s += (r == p ? "1" : "0") + std::string(r < n ? " " : "\n");
    }
  }
  return s;
}

class RunProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = make_scratch_dir();
    char* resolved = ::realpath(dir_.c_str(), nullptr);
    abs_ = resolved;
    std::free(resolved);
  }
  void TearDown() override { remove_tree(dir_); }

  std::string at(const std::string& name) const { return dir_ + "/" + name; }
  void make_bin() const {
    ASSERT_EQ(::system(("mkdir -p " + at("bin")).c_str()), 0);
  }
  void write_input(const std::string& bytes) const {
    make_bin();
    write_file(at("bin/input.num"), bytes);
  }
  RunOutput run(std::vector<std::string> extra = {}) const {
    std::vector<std::string> args = kPins;
    args.insert(args.end(), extra.begin(), extra.end());
    return run_binary(binary_path("brevanto_pinned"), args, dir_);
  }
  std::string input_path() const { return abs_ + "/bin/input.num"; }
  std::string cell_path() const { return abs_ + "/MixedCell.dat"; }

  std::string dir_;
  std::string abs_;
};

struct BadInput {
  const char* name;
  std::string bytes;
  int status;
  std::string message;  // text before ", unit 12, file <path>"
};

TEST_F(RunProgram, BadInputStopsBeforeAnyOutput) {
  const std::vector<BadInput> cases = {
      {"empty file", "", 24, "end-of-file during read"},
      {"one value short", "2\n1\n1\n0 0\n1\n", 24, "end-of-file during read"},
      {"letters", "2\n1\nthree\n", 59, "list-directed I/O syntax error"},
      {"out of range", "1\n1\n4294967296\n", 64, "input conversion error"},
      {"dimension 0", "0\n", 95, "dimension 0 is not positive"},
      {"negative count", "2\n-2\n3\n", 95, "count -2 of support 1 is negative"},
      {"count 0", "1\n0\n", 95,
       "count 0 of support 1 leaves the support empty"},
      {"counts overflow", "3\n2147483000\n600\n48\n", 95,
       "sum of the counts 2147483648 does not fit in 32 bits"},
      {"null coordinate", "2\n1\n1\n1,,\n2 2\n", 95,
       "coordinate 2 of point 1 left unset by a null value"},
      {"early slash", "2\n1\n1\n1 1\n2 /\n", 95,
       "coordinate 2 of point 2 left unset by a slash"},
  };
  for (const BadInput& c : cases) {
    SCOPED_TRACE(c.name);
    write_input(c.bytes);
    const RunOutput r = run();
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, "severe (" + std::to_string(c.status) + "): " + c.message +
                         ", unit 12, file " + input_path() + "\r\n");
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(path_exists(at("MixedCell.dat")));
  }
}

TEST_F(RunProgram, AnOldCellFileSurvivesAStoppedRun) {
  write_input("2\n1\n1\n0 0\n");
  write_file(at("MixedCell.dat"), kOldCellFile);
  EXPECT_EQ(run().status, 24);
  EXPECT_EQ(read_file(at("MixedCell.dat")), kOldCellFile);
}

TEST_F(RunProgram, InputFileSystemFailures) {
  struct Case {
    const char* name;
    const char* setup;  // shell command run in the scratch directory
    std::vector<std::string> faults;
    int status;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"no bin directory", "true", {}, 29, "file not found"},
      {"bin is a file", "touch bin", {}, 29, "file not found"},
      {"missing file is created empty",
       "mkdir bin",
       {},
       24,
       "end-of-file during read"},
      {"input is a directory",
       "mkdir -p bin/input.num",
       {},
       39,
       "error during read"},
      {"open denied",
       "mkdir bin && echo 1 > bin/input.num",
       {"--fault=open-denied:bin/input.num"},
       9,
       "permission to access file denied"},
      {"read fails",
       "mkdir bin && echo 1 > bin/input.num",
       {"--fault=read-fails:input.num"},
       39,
       "error during read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    remove_tree(at("bin"));
    ASSERT_EQ(::system(("cd " + dir_ + " && " + c.setup).c_str()), 0);
    const RunOutput r = run(c.faults);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, "severe (" + std::to_string(c.status) + "): " + c.message +
                         ", unit 12, file " + input_path() + "\r\n");
    EXPECT_EQ(r.out, "");
  }
  // The created input file stays, empty.
  remove_tree(at("bin"));
  make_bin();
  EXPECT_EQ(run().status, 24);
  EXPECT_TRUE(path_exists(at("bin/input.num")));
  EXPECT_EQ(read_file(at("bin/input.num")), "");
}

TEST_F(RunProgram, ReadOnlyInputIsReadAndLeftAlone) {
  const std::string input = unit_simplex_input(2);
  write_input(input);
  const RunOutput r = run({"--fault=read-only:bin/input.num"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(at("bin/input.num")), input);
}

TEST_F(RunProgram, AllocationFailures) {
  // A claim of 100000 x 2147400000 integers in a file that holds none of
  // them: the reader's tables grow with the values read, so the file's end
  // comes first.
  std::string huge = "100000\n";
  for (int i = 0; i < 100000; ++i) huge += "21474\n";
  write_input(huge);
  RunOutput r = run();
  EXPECT_EQ(r.status, 24);
  EXPECT_EQ(r.err, "severe (24): end-of-file during read, unit 12, file " +
                       input_path() + "\r\n");

  // The cell store (2 x 4000000 integers) refused by the allocator.
  write_input(unit_simplex_input(2));
  r = run({"--fault=alloc:1000000"});
  EXPECT_EQ(r.status, 41);
  // A sanitizer build reports the refused allocation on a line of its own.
  const std::string line = "severe (41): insufficient virtual memory\r\n";
  ASSERT_GE(r.err.size(), line.size());
  EXPECT_EQ(r.err.substr(r.err.size() - line.size()), line);
  const std::string before = r.err.substr(0, r.err.size() - line.size());
  EXPECT_TRUE(before.empty() || before.compare(0, 2, "==") == 0) << before;

  // The cell store of n = 269 has a byte size beyond 32 bits.
  const int n = 269;
  std::string wide = std::to_string(n) + "\n";
  for (int i = 0; i < n; ++i) wide += "2\n";
  for (int i = 0; i < n; ++i) {
    for (int p = 0; p < 2; ++p) {
      for (int c = 0; c < n; ++c) wide += (p == 1 && c == i) ? "1 " : "0 ";
      wide += "\n";
    }
  }
  write_input(wide);
  r = run();
  EXPECT_EQ(r.status, 179);
  EXPECT_EQ(r.err,
            "severe (179): Cannot allocate array - overflow on array size "
            "calculation.\r\n");
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(path_exists(at("MixedCell.dat")));
}

// Two supports in the plane whose largest coordinate is m: the triangle
// and (m, m), and the segment-like (0, 0), (0, 1), (m, m - 1). The lattice
// reduction does not halve m, so the search sees it. Mixed volume (gfan):
// 296 at m = 99, 299 at m = 100, 449 at m = 150.
std::string large_corner_input(int m) {
  const std::string a = std::to_string(m);
  const std::string b = std::to_string(m - 1);
  return "2\n4\n3\n0 0\n1 0\n0 1\n" + a + " " + a + "\n0 0\n0 1\n" + a + " " +
         b + "\n";
}

// Three supports near (1000, -1000, 500), mixed volume 143: the lattice
// reduction maps them to coordinates below 100.
const std::string kReducedInput =
    "3\n4\n6\n8\n957 -1267 101\n977 -1149 307\n998 -1015 490\n"
    "994 -1035 437\n955 -1272 58\n982 -1113 337\n972 -1175 244\n"
    "949 -1311 8\n1000 -1000 500\n979 -1127 294\n976 -1155 297\n"
    "964 -1212 128\n984 -1094 334\n976 -1145 264\n1003 -982 530\n"
    "971 -1181 234\n1000 -1000 500\n972 -1165 211\n";

// The reference search's volume found at search coordinates of magnitude
// 100 or more is confirmed by the exact homotopy search on the same lifting
// values; when the two differ (here the seam makes the confirming search
// lose its last cell) the run stops with 97 and one diagnostic naming both
// volumes, writes nothing, and leaves an old cell file alone. Below 100 (in
// the reduced coordinates too), and under the homotopy search itself,
// nothing is confirmed.
TEST_F(RunProgram, UnconfirmedReferenceVolumeStopsWithUndecided) {
  struct Case {
    const char* name;
    std::string input;
    std::vector<std::string> options;
    int status;
    std::string text;  // the diagnostic, or the volume record
  };
  const std::string reference = "--engine=reference";
  const std::string lose = "--fault=confirm:lose-cell";
  const std::string undecided =
      "severe (97): mixed volume not certain at these coordinates: the "
      "reference search gives ";
  const std::vector<Case> cases = {
      {"liftings agree",
       large_corner_input(150),
       {reference},
       0,
       " The mixed volume =           449.\r\n"},
      {"lost cell at 150",
       large_corner_input(150),
       {reference, lose},
       97,
       undecided + "449, the exact search 448\r\n"},
      {"lost cell at 100",
       large_corner_input(100),
       {reference, lose},
       97,
       undecided + "299, the exact search 298\r\n"},
      {"no confirmation at 99",
       large_corner_input(99),
       {reference, lose},
       0,
       " The mixed volume =           296.\r\n"},
      {"no confirmation by the homotopy search",
       large_corner_input(150),
       {lose},
       0,
       " The mixed volume =           449.\r\n"},
      {"no confirmation in reduced coordinates",
       kReducedInput,
       {reference, lose},
       0,
       " The mixed volume =           143.\r\n"},
      {"lost cell in the user's coordinates",
       kReducedInput,
       {reference, "--no-reduction", lose},
       97,
       undecided + "143, the exact search 140\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_input(c.input);
    write_file(at("MixedCell.dat"), kOldCellFile);
    const RunOutput r = run(c.options);
    EXPECT_EQ(r.status, c.status);
    if (c.status == 0) {
      EXPECT_EQ(r.err, "");
      EXPECT_NE(r.out.find(c.text), std::string::npos) << r.out;
      EXPECT_NE(read_file(at("MixedCell.dat")), kOldCellFile);
    } else {
      EXPECT_EQ(r.err, c.text);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(read_file(at("MixedCell.dat")), kOldCellFile);
    }
  }
}

// |det| of the n x n matrix m (column-major), n <= 3.
std::int64_t abs_det(int n, const std::vector<std::int64_t>& m) {
  const auto a = [&](int i, int j) {
    return m[static_cast<std::size_t>(i + j * n)];
  };
  std::int64_t d = 0;
  if (n == 1) d = a(0, 0);
  if (n == 2) d = a(0, 0) * a(1, 1) - a(0, 1) * a(1, 0);
  if (n == 3) {
    d = a(0, 0) * (a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1)) -
        a(0, 1) * (a(1, 0) * a(2, 2) - a(1, 2) * a(2, 0)) +
        a(0, 2) * (a(1, 0) * a(2, 1) - a(1, 1) * a(2, 0));
  }
  return d < 0 ? -d : d;
}

std::string label_list_of_unit_simplices(int n) {
  std::string s = "  Label:    point\r\n";
  int label = 0;
  for (int k = 0; k < n; ++k) {
    for (int p = 0; p <= n; ++p) {
      std::string rec = std::to_string(++label);
      rec = std::string(6 - rec.size(), ' ') + rec + " : ";
      for (int r = 1; r <= n; ++r) rec += r == p ? "   1" : "   0";
      s += rec + "\r\n";
    }
  }
  return s;
}

// The unit simplex systems have exactly one mixed cell, of volume 1, for
// every lifting: the report is fixed but for the cell's labels, which must
// form a genuine cell (one edge per support, |det| = 1).
TEST_F(RunProgram, UnitSimplexSystemsGiveTheWholeReport) {
  for (const int n : {2, 3}) {
    SCOPED_TRACE(n);
    write_input(unit_simplex_input(n));
    const RunOutput r = run();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out,
              " \r\n"
              " The # of mixed cells =         1\r\n"
              " The mixed volume =             1.\r\n"
              " The running time =             0.125 s\r\n" +
                  kConsoleTail);

    const std::string file = read_file(at("MixedCell.dat"));
    const std::string head =
        " The # of mixed cells =         1\r\n"
        " The mixed volume =             1.\r\n"
        " \r\n"
        "     1-th cell:\r\n";
    ASSERT_EQ(file.compare(0, head.size(), head), 0) << file;
    const std::size_t rows_at = head.size();
    std::string rows;
    std::vector<std::int64_t> edges;
    std::vector<int> support_seen(static_cast<std::size_t>(n), 0);
    for (int i = 0; i < n; ++i) {
      const std::string record =
          file.substr(rows_at + static_cast<std::size_t>(i) * 32, 32);
      const int a = std::atoi(record.substr(6, 12).c_str());
      const int b = std::atoi(record.substr(18, 12).c_str());
      char expected[40];
      std::snprintf(expected, sizeof expected, "      %12d%12d\r\n", a, b);
      EXPECT_EQ(record, expected);
      EXPECT_LT(a, b);
      const int support = (a - 1) / (n + 1);
      ASSERT_GE(a, 1);
      ASSERT_LE(b, n * (n + 1));
      EXPECT_EQ(support, (b - 1) / (n + 1)) << "both ends in one support";
      if (i == 0) {
        EXPECT_EQ(support, 0) << "row 1 belongs to support 1";
      }
      ++support_seen[static_cast<std::size_t>(support)];
      // Point p of a support is 0 (p = 0) or e_p.
      const int pa = (a - 1) % (n + 1);
      const int pb = (b - 1) % (n + 1);
      for (int c = 1; c <= n; ++c)
        edges.push_back((c == pa ? 1 : 0) - (c == pb ? 1 : 0));
      rows += record;
    }
    EXPECT_EQ(support_seen, std::vector<int>(static_cast<std::size_t>(n), 1));
    EXPECT_EQ(abs_det(n, edges), 1);
    EXPECT_EQ(file, head + rows + " \r\n \r\n" +
                        label_list_of_unit_simplices(n) + kCellFileTrailer);
  }
}

TEST_F(RunProgram, PinnedClocksRepeatTheCellFile) {
  const std::string cyclic_like =
      "2\n4\n4\n0 0\n2 0\n0 2\n1 1\n0 0\n3 1\n1 3\n1 1\n";
  write_input(cyclic_like);
  ASSERT_EQ(run().status, 0);
  const std::string first = read_file(at("MixedCell.dat"));
  ASSERT_EQ(run().status, 0);
  EXPECT_EQ(read_file(at("MixedCell.dat")), first);
}

TEST_F(RunProgram, OldLongerCellFileIsReplacedWhole) {
  write_input(unit_simplex_input(2));
  ASSERT_EQ(run().status, 0);
  const std::string fresh = read_file(at("MixedCell.dat"));
  write_file(at("MixedCell.dat"),
             std::string(100000, 'x') + "\r\nold last line\r\n");
  ASSERT_EQ(run().status, 0);
  EXPECT_EQ(read_file(at("MixedCell.dat")), fresh);
}

TEST_F(RunProgram, CellFileFailuresAfterTheReportHead) {
  struct Case {
    const char* name;
    const char* setup;
    std::vector<std::string> faults;
    int status;
    std::string message;
    bool old_kept;  // the old file content is still there afterwards
  };
  const std::vector<Case> cases = {
      {"cell file is a directory",
       "mkdir MixedCell.dat",
       {},
       9,
       "permission to access file denied",
       false},
      {"open denied",
       "true",
       {"--fault=open-denied:MixedCell.dat"},
       9,
       "permission to access file denied",
       false},
      {"read-only old file",
       "printf 'an older cell file\\r\\n' > MixedCell.dat",
       {"--fault=read-only:/MixedCell.dat"},
       47,
       "write to READONLY file",
       true},
      {"write fails",
       "printf 'an older cell file\\r\\n' > MixedCell.dat",
       {"--fault=write-fails:MixedCell.dat"},
       38,
       "error during write",
       true},
  };
  write_input(unit_simplex_input(2));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    remove_tree(at("MixedCell.dat"));
    ASSERT_EQ(::system(("cd " + dir_ + " && " + c.setup).c_str()), 0);
    const RunOutput r = run(c.faults);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, "severe (" + std::to_string(c.status) + "): " + c.message +
                         ", unit 13, file " + cell_path() + "\r\n");
    EXPECT_EQ(r.out,
              " \r\n"
              " The # of mixed cells =         1\r\n"
              " The mixed volume =             1.\r\n"
              " The running time =             0.125 s\r\n");
    if (c.old_kept) {
      EXPECT_EQ(read_file(at("MixedCell.dat")), kOldCellFile);
    }
  }
}

TEST_F(RunProgram, RealProgramRunsWithoutOptions) {
  write_input(unit_simplex_input(3));
  const RunOutput r = run_binary(binary_path("brevanto"), {}, dir_);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string head =
      " \r\n"
      " The # of mixed cells =         1\r\n"
      " The mixed volume =             1.\r\n"
      " The running time =  ";
  ASSERT_EQ(r.out.compare(0, head.size(), head), 0) << r.out;
  // The running time field: F16.3 of a small non-negative time, then " s".
  const std::string time_field = r.out.substr(head.size(), 16);
  EXPECT_EQ(time_field.find_first_not_of(' '), 11u) << time_field;
  EXPECT_EQ(time_field[12], '.');
  EXPECT_EQ(r.out.substr(head.size() + 16), " s\r\n" + kConsoleTail);
  EXPECT_NE(read_file(at("MixedCell.dat")).find(kCellFileTrailer),
            std::string::npos);
}

// BREVANTO_THREADS: a refused value stops the run before the input is read
// (even a missing bin/), with the one diagnostic and nothing else.
TEST_F(RunProgram, RefusedThreadSettingStopsBeforeAnything) {
  for (const char* value : {"-1", "two", " 4", "4 ", "1025", "3.0", "+2"}) {
    SCOPED_TRACE(value);
    for (bool with_input : {false, true}) {
      if (with_input) write_input(unit_simplex_input(3));
      const RunOutput r =
          run_binary(binary_path("brevanto_pinned"), kPins, dir_,
                     {std::string("BREVANTO_THREADS=") + value});
      EXPECT_EQ(r.status, 95);
      EXPECT_EQ(r.err, std::string("severe (95): BREVANTO_THREADS=") + value +
                           " is not a thread count (0 for all processors, or "
                           "1 to 1024)\r\n");
      EXPECT_EQ(r.out, "");
      EXPECT_FALSE(path_exists(at("MixedCell.dat")));
    }
  }
}

// Every accepted thread count gives the console report and the cell file of
// the one-thread run, byte for byte (clocks pinned): the bundled cyclic-5
// example, and cyclic-10 (2931 cells: enough for the volumes to be taken on
// the threads too).
TEST_F(RunProgram, EveryThreadCountWritesTheSameBytes) {
  const std::string example =
      read_file(std::string(BREVANTO_SOURCE_DIR) + "/examples/bin/input.num");
  ASSERT_FALSE(example.empty());
  for (const std::string& input :
       {example,
        brevanto_test::input_file_text(brevanto_test::cyclic_system(10))}) {
    write_input(input);
    const RunOutput one = run();
    ASSERT_EQ(one.status, 0) << one.err;
    const std::string cells = read_file(at("MixedCell.dat"));
    ASSERT_TRUE(
        cells.find("The mixed volume =            70.") != std::string::npos ||
        cells.find("The mixed volume =         35940.") != std::string::npos)
        << cells.substr(0, 200);
    for (const char* value : {"", "1", "0", "2", "7", "15"}) {
      SCOPED_TRACE(value);
      ASSERT_EQ(::remove(at("MixedCell.dat").c_str()), 0);
      const RunOutput r =
          run_binary(binary_path("brevanto_pinned"), kPins, dir_,
                     {std::string("BREVANTO_THREADS=") + value});
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(r.out, one.out);
      EXPECT_EQ(read_file(at("MixedCell.dat")), cells);
    }
  }
}

}  // namespace
