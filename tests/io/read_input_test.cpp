// The input reader over file bytes: values of good files, and the error
// number and exact message of bad ones.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/errors.hpp"
#include "common/platform.hpp"
#include "common/table.hpp"
#include "io/read_input_file.hpp"
#include "io/read_record.hpp"
#include "support/run_binary.hpp"

namespace brevanto {
namespace {

// Runs the input reader on short texts and on one large generated file, and checks the values,
// error numbers and messages it gives. parse reads bytes held in memory and parse_file reads the
// same bytes through a real file; both return a Parsed, so the two routes can be compared field by
// field. Both hand kPath to the reader as the name for its diagnostics, wherever the bytes really
// come from, so even the messages must agree. The ReadRecord tests go one level lower and call
// read_record with a cursor that carries the position from one read to the next.
const std::string kPath = "/scratch/run/bin/input.num";

// After an error n, counts and points keep their empty defaults, since both parse functions copy
// them only when error is 0. An error of -1 comes from parse_file itself: its scratch file did not
// open.
struct Parsed {
  int error = 0;
  std::string message;
  std::int32_t n = 0;
  std::vector<std::int32_t> counts;
  std::vector<std::int32_t> points;  // column-major, n per point
};

// The two tables live in this function and input only points at them, so the values are copied
// into the result before the tables go away.
Parsed parse(const std::string& bytes) {
  Table<std::int32_t> counts;
  Table<std::int32_t> points;
  InputValues input;
  input.counts = &counts;
  input.points = &points;
  Parsed p;
  p.error = parse_input(bytes, 12, kPath, input, p.message);
  if (p.error == 0) {
    // input.total is the number of points over all supports. For n = 2 and counts 3 and 4 it is 7,
    // and 14 coordinates are copied. The cast widens n before the multiplication.
    p.n = input.n;
    p.counts.assign(counts.data(), counts.data() + input.n);
    p.points.assign(
        points.data(),
        points.data() + static_cast<std::size_t>(input.n) * input.total);
  }
  return p;
}

// points holds the coordinates point after point, the supports following each other in input order
// with no separator.
struct GoodCase {
  const char* name;
  std::string bytes;
  std::int32_t n;
  std::vector<std::int32_t> counts;
  std::vector<std::int32_t> points;
};

TEST(ReadInput, GoodFilesGiveTheirValues) {
  // The dimension, each count and each point are separate reads. A read starts on a new line,
  // takes as many lines as it needs and drops the rest of its last line. So "3 4 4 4" gives only n
  // = 3, and the counts come from the lines below. In the repetition case "2*3" fills a single
  // count and its second copy is lost, "1 2*5" gives the point (1, 5), and "9*4 8" gives (4, 4)
  // with the 8 never used.
  const std::vector<GoodCase> cases = {
      {"usual layout",
       "2\n3\n4\n0 0\n1 0\n0 1\n0 0\n2 0\n0 2\n2 2\n",
       2,
       {3, 4},
       {0, 0, 1, 0, 0, 1, 0, 0, 2, 0, 0, 2, 2, 2}},
      {"counts after n on its line are discarded",
       "3 4 4 4\n1\n1\n1\n1 2 3\n4 5 6\n7 8 9\n",
       3,
       {1, 1, 1},
       {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"comment after a count",
       "1\n2 points follow here\n5 is the first\n-6 x y z\n",
       1,
       {2},
       {5, -6}},
      {"point spread over lines",
       "3\n1\n1\n1\n1 2\n3\n4\n\n5\n6\n7\t8\t9 tail\n",
       3,
       {1, 1, 1},
       {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"blank lines between sections",
       "\n\n2\n \t \n1\n\n1\n\n3 4\n \n5 6\n",
       2,
       {1, 1},
       {3, 4, 5, 6}},
      {"CR LF line ends",
       "2\r\n1\r\n1\r\n3 4\r\n\r\n5\r\n6\r\n",
       2,
       {1, 1},
       {3, 4, 5, 6}},
      {"last line without a line feed", "1\n1\n42", 1, {1}, {42}},
      {"commas with blanks and tabs around",
       "3\n1\n1\n1\n1,2 ,\t3\n4 , 5,6\n\t7 ,8,9,\n",
       3,
       {1, 1, 1},
       {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"a comma after a line end separates",
       "3\n1\n1\n1\n1\n,2,3\n4,\n5\n,6\n7 8 9\n",
       3,
       {1, 1, 1},
       {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"reals truncated toward zero",
       "5\n1\n1\n1\n1\n1\n2.9 -2.9 1e2 1D1 1q0\n+3. .5 -.5 2.5E+1 1.e-1\n"
       "7.99d0 -0.0 1E-0 12345.678Q+2 -1.5e1\n1 1 1 1 1\n1 1 1 1 1\n",
       5,
       {1, 1, 1, 1, 1},
       {2,       -2,  100, 10, 1, 3, 0, 0, 25, 0, 7, 0, 1,
        1234567, -15, 1,   1,  1, 1, 1, 1, 1,  1, 1, 1}},
      {"repetition fills the read and drops surplus copies",
       "2\n2*3\n3\n2*7\n1 2*5\n9*4 8\n-1 -2\n3*+6\n-1 1\n",
       2,
       {3, 3},
       {7, 7, 1, 5, 4, 4, -1, -2, 6, 6, -1, 1}},
      {"32-bit limits",
       "1\n2\n-2147483648\n2147483647\n",
       1,
       {2},
       {-2147483647 - 1, 2147483647}},
      {"signs and leading zeros", "1\n+2\n-007\n+0\n", 1, {2}, {-7, 0}},
      {"anything after the last point is ignored",
       "1\n1\n5\nnot a number at all\n",
       1,
       {1},
       {5}},
      {"a slash after all values ends the read",
       "1\n1/\n5 / junk\n",
       1,
       {1},
       {5}},
  };
  for (const GoodCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Parsed p = parse(c.bytes);
    // The assertion leaves the whole test at the first text that fails to parse, so the later
    // cases do not run.
    ASSERT_EQ(p.error, 0) << p.message;
    EXPECT_EQ(p.n, c.n);
    EXPECT_EQ(p.counts, c.counts);
    EXPECT_EQ(p.points, c.points);
  }
}

// The tail shared by all messages is left out here and appended at the comparison.
struct BadCase {
  const char* name;
  std::string bytes;
  int error;
  std::string message;  // text before ", unit 12, file <path>"
};

TEST(ReadInput, BadFilesGiveTheirDiagnostic) {
  const char* eof = "end-of-file during read";
  const char* syntax = "list-directed I/O syntax error";
  const char* conversion = "input conversion error";
  // The cases go by error number: too few values, malformed text, well-formed numbers that do not
  // fit, and values that fit but cannot be used. In "all counts on one line" the rest of "2 1 1"
  // is dropped, so the counts become 1 and 3 from the next two lines and no line is left for a
  // point. In "coordinate null across a line end" the line feed acts as a blank, so the commas in
  // "4," and ",6" enclose a null second coordinate.
  const std::vector<BadCase> cases = {
      {"empty file", "", kErrorEndOfFile, eof},
      {"only blank lines", "\n \n\t\r\n", kErrorEndOfFile, eof},
      {"one count short", "2\n3\n", kErrorEndOfFile, eof},
      {"one value short", "2\n1\n1\n1 2\n3\n", kErrorEndOfFile, eof},
      {"all counts on one line", "2 1 1\n1 2\n3 4\n", kErrorEndOfFile, eof},
      {"letters", "abc\n", kErrorSyntax, syntax},
      {"number glued to letters", "2x\n", kErrorSyntax, syntax},
      {"sign without digits", "1\n1\n+\n", kErrorSyntax, syntax},
      {"two signs", "1\n1\n--5\n", kErrorSyntax, syntax},
      {"sign after digits", "1\n1\n5-\n", kErrorSyntax, syntax},
      {"two decimal points", "1\n1\n1.2.3\n", kErrorSyntax, syntax},
      {"two exponent letters", "1\n1\n1e2e3\n", kErrorSyntax, syntax},
      {"exponent without digits", "1\n1\n1e\n", kErrorSyntax, syntax},
      {"exponent without letter", "1\n1\n1.0+5\n", kErrorSyntax, syntax},
      {"lone decimal point", "1\n1\n.\n", kErrorSyntax, syntax},
      {"repeat count zero", "1\n1\n0*5\n", kErrorSyntax, syntax},
      {"repeat without count", "1\n1\n*5\n", kErrorSyntax, syntax},
      {"signed repeat count", "1\n1\n-2*5\n", kErrorSyntax, syntax},
      {"repeated value malformed", "1\n1\n2*3*4\n", kErrorSyntax, syntax},
      {"lone carriage return inside a value", "1\n1\n5\r6\n", kErrorSyntax,
       syntax},
      {"syntax error in a later point", "2\n2\n1\n1 2\n3 4\n5 q\n",
       kErrorSyntax, syntax},
      {"integer above the 32-bit range", "1\n1\n2147483648\n", kErrorConversion,
       conversion},
      {"integer below the 32-bit range", "1\n1\n-2147483649\n",
       kErrorConversion, conversion},
      {"huge dimension", "99999999999999999999\n", kErrorConversion,
       conversion},
      {"real above the 32-bit range", "1\n1\n3e9\n", kErrorConversion,
       conversion},
      {"real beyond double range", "1\n1\n1e400\n", kErrorConversion,
       conversion},
      {"repeat count above the 32-bit range", "1\n1\n2147483648*1\n",
       kErrorConversion, conversion},
      {"dimension 0", "0\n", kErrorInputRejected,
       "dimension 0 is not positive"},
      {"negative dimension", "-3\n1\n", kErrorInputRejected,
       "dimension -3 is not positive"},
      {"dimension truncated to 0", "0.9\n", kErrorInputRejected,
       "dimension 0 is not positive"},
      {"dimension null", ",\n2\n", kErrorInputRejected,
       "dimension left unset by a null value"},
      {"dimension slash", "/\n2\n", kErrorInputRejected,
       "dimension left unset by a slash"},
      {"negative count", "2\n3\n-1\n", kErrorInputRejected,
       "count -1 of support 2 is negative"},
      {"count 0", "2\n0\n3\n", kErrorInputRejected,
       "count 0 of support 1 leaves the support empty"},
      {"count null", "2\n1\n ,5\n", kErrorInputRejected,
       "count of support 2 left unset by a null value"},
      {"count slash", "2\n/ 4\n", kErrorInputRejected,
       "count of support 1 left unset by a slash"},
      {"sum of counts overflows", "2\n2147483647\n1\n", kErrorInputRejected,
       "sum of the counts 2147483648 does not fit in 32 bits"},
      {"coordinate null between commas", "3\n1\n1\n1\n1,,3\n",
       kErrorInputRejected,
       "coordinate 2 of point 1 left unset by a null value"},
      {"coordinate null across a line end", "3\n1\n1\n1\n1 2 3\n4,\n,6\n",
       kErrorInputRejected,
       "coordinate 2 of point 2 left unset by a null value"},
      {"coordinate null by r*", "3\n1\n1\n1\n1 2 3\n4 5 6\n2* 9\n",
       kErrorInputRejected,
       "coordinate 1 of point 3 left unset by a null value"},
      {"leading comma", "2\n1\n1\n,4\n", kErrorInputRejected,
       "coordinate 1 of point 1 left unset by a null value"},
      {"early slash", "3\n1\n1\n1\n1 2 3\n7 8 / 9\n", kErrorInputRejected,
       "coordinate 3 of point 2 left unset by a slash"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Parsed p = parse(c.bytes);
    // Not an assertion that stops the test: the message is still compared when the number differs,
    // and the remaining cases still run.
    EXPECT_EQ(p.error, c.error);
    EXPECT_EQ(p.message, c.message + ", unit 12, file " + kPath);
  }
}

// The first read takes 1 and 2 and drops the 3. The second skips the blank line, takes 4, then 5
// and 6 from the following line, and drops 7 and 8. The third takes the 9, which has no line feed
// after it, so the cursor stops at the end of the bytes and a fourth read finds nothing.
TEST(ReadRecord, ReadsStartOnNewLinesAndMoveTheCursor) {
  const std::string bytes = "1 2 3\r\n\r\n4\n5 6 7 8\n9";
  InputCursor cursor{bytes, 0};
  std::int32_t v[3] = {0, 0, 0};
  ReadGap gap;
  ASSERT_EQ(read_record(cursor, IVec{v}, 2, gap), 0);
  EXPECT_EQ(v[0], 1);
  EXPECT_EQ(v[1], 2);
  // line is a byte offset, not a line number: five characters plus CR and LF make 7.
  EXPECT_EQ(cursor.line, 7u);  // past "1 2 3\r\n"
  ASSERT_EQ(read_record(cursor, IVec{v}, 3, gap), 0);
  EXPECT_EQ(v[0], 4);
  EXPECT_EQ(v[1], 5);
  EXPECT_EQ(v[2], 6);
  ASSERT_EQ(read_record(cursor, IVec{v}, 1, gap), 0);
  EXPECT_EQ(v[0], 9);
  EXPECT_EQ(cursor.line, bytes.size());
  EXPECT_EQ(read_record(cursor, IVec{v}, 1, gap), kErrorEndOfFile);
}

// read_record returns 0 even when values stay unset, so a caller has to look at the gap as well as
// at the return value.
TEST(ReadRecord, UnsetValuesKeepTheirContentAndAreReported) {
  struct Case {
    std::string bytes;
    std::vector<std::int32_t> expected;  // -1: untouched
    // Counted from 1, the first unset value; 0 when all were set. "1 , , ," leaves values 2 and 3
    // unset and reports 2.
    int position;
    // True when a slash ended the read early, false for a null value or no gap. The reader's
    // messages make the same distinction.
    bool slash;
  };
  const std::vector<Case> cases = {
      {"1,,3", {1, -1, 3}, 2, false},     {",2,3", {-1, 2, 3}, 1, false},
      {"1 2/", {1, 2, -1}, 3, true},      {"/", {-1, -1, -1}, 1, true},
      {"2*,3", {-1, -1, 3}, 1, false},    {"1 , , ,", {1, -1, -1}, 2, false},
      {"1,\n,\n3", {1, -1, 3}, 2, false}, {"1 2 3", {1, 2, 3}, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    InputCursor cursor{c.bytes, 0};
    // No case reads a -1, so a -1 left in v can only be this initial fill.
    std::int32_t v[3] = {-1, -1, -1};
    ReadGap gap;
    ASSERT_EQ(read_record(cursor, IVec{v}, 3, gap), 0);
    EXPECT_EQ(std::vector<std::int32_t>(v, v + 3), c.expected);
    EXPECT_EQ(gap.position, c.position);
    EXPECT_EQ(gap.slash, c.slash);
  }
}

// The same bytes read from a file through the window: the values and
// diagnostics of the bytes in memory, wherever the window boundaries fall
// (inside a value, between CR and LF, inside a discarded comment).
class ReadInputFromFile : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = brevanto_test::make_scratch_dir(); }
  void TearDown() override {
    // An injected fault is set through a free function, not held by the fixture, so it is cleared
    // here even when a test ends early; otherwise it could reach a later test that opens the same
    // file name.
    platform_clear_faults();
    brevanto_test::remove_tree(dir_);
  }

  // Each call writes its bytes to the same path in the scratch directory, so one test can call it
  // repeatedly.
  Parsed parse_file(const std::string& bytes) {
    const std::string path = dir_ + "/input.num";
    brevanto_test::write_file(path, bytes);
    Table<std::int32_t> counts;
    Table<std::int32_t> points;
    InputValues input;
    input.counts = &counts;
    input.points = &points;
    InputSource source;
    Parsed p;
    // An open failure gets -1 so that it shows up as a mismatch in the caller instead of passing
    // for a reader error.
    if (platform_open_input(path, source.file) != OpenOutcome::kReadWrite) {
      p.error = -1;
      return p;
    }
    InputCursor cursor;
    // The cursor only points at source, which therefore has to outlive the parse.
    cursor.source = &source;
    p.error = parse_input(cursor, 12, kPath, input, p.message);
    // Closed before the result is examined, so a failed parse also releases the file. The values
    // are already in the tables.
    platform_close(source.file);
    if (p.error == 0) {
      p.n = input.n;
      p.counts.assign(counts.data(), counts.data() + input.n);
      p.points.assign(
          points.data(),
          points.data() + static_cast<std::size_t>(input.n) * input.total);
    }
    return p;
  }

  std::string dir_;
};

TEST_F(ReadInputFromFile, WindowBoundariesChangeNothing) {
  // n = 3 and 30000 points over about 400 KB: CR LF line ends, values
  // spread over lines, reals, repetitions and comments; a shift of 0..12
  // bytes at the front moves every window boundary.
  const int points = 30000;
  // The three counts add up to the 30000 points written below; changing one means changing the
  // other.
  std::string body = "3 first line\r\n10000\r\n10000 c\r\n10000\r\n";
  for (int j = 0; j < points; ++j) {
    // Every branch writes exactly one point of three coordinates. For j = 6 the values 6, -6 and 3
    // are spread over a blank line; j = 7 writes "3*7", read as (7, 7, 7); j = 8 gives 1500, -2
    // and 8 after truncation and leading zeros.
    switch (j % 5) {
      case 0:
        body += std::to_string(j) + " -" + std::to_string(j % 977) + " 7\r\n";
        break;
      case 1:
        body += std::to_string(j) + "\r\n\r\n" + std::to_string(-j) +
                ",  3 a comment that is discarded\r\n";
        break;
      case 2:
        body += "3*" + std::to_string(j % 1000) + "\n";
        break;
      case 3:
        body += "  1.5e3\t-2.9 , 0000000" + std::to_string(j) + "\r\n";
        break;
      default:
        // The comment grows with j up to 199 letters, so line lengths vary.
        body += "1 2 3 " + std::string(static_cast<std::size_t>(j % 200), 'z') +
                "\r\n";
        break;
    }
  }
  for (int shift = 0; shift <= 12; ++shift) {
    SCOPED_TRACE(shift);
    // Leading line feeds are blank lines before n: they move every later byte but change no value.
    const std::string bytes =
        std::string(static_cast<std::size_t>(shift), '\n') + body;
    const Parsed memory = parse(bytes);
    // Without this check, two equal failures would pass for agreement.
    ASSERT_EQ(memory.error, 0) << memory.message;
    const Parsed file = parse_file(bytes);
    ASSERT_EQ(file.error, 0) << file.message;
    EXPECT_EQ(file.n, memory.n);
    EXPECT_EQ(file.counts, memory.counts);
    EXPECT_EQ(file.points, memory.points);
  }
  // Cut short anywhere, or broken by a malformed value late in the file:
  // the diagnostic of the bytes in memory.
  for (const std::size_t cut : {body.size() - 1, body.size() - 2,
                                std::size_t{65536}, std::size_t{65537}}) {
    SCOPED_TRACE(cut);
    // The first two cuts take away only the final LF, or the final CR LF, after a discarded
    // comment. The other two end the text while many points are still to come.
    const std::string bytes = body.substr(0, cut);
    const Parsed memory = parse(bytes);
    const Parsed file = parse_file(bytes);
    EXPECT_EQ(file.error, memory.error);
    EXPECT_EQ(file.message, memory.message);
  }
  std::string broken = body;
  // The last "3*" belongs to j = 29997, so "3*997" becomes "3*q97" three points before the end,
  // and the file route has to read nearly everything before it fails.
  broken[broken.rfind("3*") + 2] = 'q';  // "3*q..." in one of the last points
  EXPECT_EQ(parse_file(broken).error, kErrorSyntax);
  EXPECT_EQ(parse_file(broken).message, parse(broken).message);
}

TEST_F(ReadInputFromFile, AFailedReadIsTheReadError) {
  // Set before the file is opened, and matched to the name parse_file uses. The text itself is
  // valid, so the error can only come from the failed read.
  platform_inject_fault("input.num", FileFault::kReadFails);
  const Parsed p = parse_file("1\n1\n5\n");
  EXPECT_EQ(p.error, kErrorRead);
  EXPECT_EQ(p.message, "error during read, unit 12, file " + kPath);
}

}  // namespace
}  // namespace brevanto
