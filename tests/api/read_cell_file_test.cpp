// brevanto::read_cell_file on small files written out here: the label
// list's blocks found by matching (with backtracking and ties), the
// dimension of a file without cells, and the errors with their records.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "brevanto/brevanto.hpp"

namespace {

// The records after the label list. They stand apart because tests that write their own list have
// to append them again, and before kSquareFirst because that string is built from them.
const std::string kTrailer =
    " \r\n ==========>   Brevanto-2.0.18   <==========\r\n \r\n"
    " Brevanto Project, Department of Polyhedral Computing\r\n"
    " Contact Info: \r\n"
    "               Maintainers   : team@example.org\r\n"
    "               Issue triage  : bug@example.org\r\n \r\n";

// One cell over a square (support 2 of the call, searched first) and a
// triangle: the triangle's points are a prefix of the square's, so a first
// match of the triangle at label 1 has to be undone.
const std::string kSquareFirst =
    " The # of mixed cells =         1\r\n"
    " The mixed volume =             1.\r\n"
    " \r\n"
    "     1-th cell:\r\n"
    "                 1           4\r\n"
    "                 5           6\r\n"
    " \r\n"
    " \r\n"
    "  Label:    point\r\n"
    "     1 :    0   0\r\n"
    "     2 :    1   0\r\n"
    "     3 :    0   1\r\n"
    "     4 :    1   1\r\n"
    "     5 :    0   0\r\n"
    "     6 :    1   0\r\n"
    "     7 :    0   1\r\n" +
    kTrailer;

// The caller's order is the reverse of the file's: support 0 is the triangle, labels 5 to 7, and
// support 1 the square, labels 1 to 4.
const brevanto::Supports kTriangleAndSquare = {
    {{0, 0}, {1, 0}, {0, 1}},
    {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 0}}};  // a repeat: not listed

// Reads the text alone, with nothing to match the label list against.
brevanto::CellFile read(const std::string& text) {
  std::istringstream in(text);
  return brevanto::read_cell_file(in);
}

// Also matches the label list to the supports, which is what the tests of blocks, labels and point
// indices need.
brevanto::CellFile read(const std::string& text,
                        const brevanto::Supports& supports) {
  std::istringstream in(text);
  return brevanto::read_cell_file(in, supports);
}

// If the triangle took labels 1 to 3, label 4 would have to start the square, but it is the point
// (1, 1). Only the square at 1 and the triangle at 5 use up the list.
TEST(ReadCellFile, BlocksFoundByMatchingWithBacktracking) {
  const brevanto::CellFile f = read(kSquareFirst, kTriangleAndSquare);
  EXPECT_EQ(f.n, 2);
  EXPECT_EQ(f.cell_count, 1);
  EXPECT_EQ(f.mixed_volume, 1u);
  // Blocks are in file order and hold support indices: the first is support 1, the second support
  // 0.
  EXPECT_EQ(f.blocks, (std::vector<std::size_t>{1, 0}));
  EXPECT_EQ(f.first_labels, (std::vector<std::int32_t>{1, 5}));
  ASSERT_EQ(f.labels.size(), 7u);
  // Labels count from 1 and the vector from 0, so entry 3 is label 4: support 1, point 3.
  EXPECT_EQ(f.labels[3], (std::array<std::size_t, 2>{1, 3}));
  EXPECT_EQ(f.labels[6], (std::array<std::size_t, 2>{0, 2}));
  ASSERT_EQ(f.cells.size(), 1u);
  EXPECT_EQ(f.cells[0].rows,
            (std::vector<std::array<std::int32_t, 2>>{{1, 4}, {5, 6}}));
  // Rows keep the file's order, points the caller's. Support 0 comes first here with labels 5 and
  // 6, its points 0 and 1, though its row is the second.
  EXPECT_EQ(f.cells[0].points,
            (std::vector<std::array<std::size_t, 2>>{{0, 1}, {0, 3}}));
}

TEST(ReadCellFile, SameHullsTakeBlocksInTheCallersOrder) {
  const brevanto::Supports twice = {kTriangleAndSquare[1],
                                    kTriangleAndSquare[1]};
  // The replacement runs to the end of the text and so takes the trailer with it, which is why
  // kTrailer is added back.
  std::string text = kSquareFirst;
  // Both blocks squares: labels 5..8.
  text.replace(text.find("     5 :    0   0"), std::string::npos,
               "     5 :    0   0\r\n     6 :    1   0\r\n"
               "     7 :    0   1\r\n     8 :    1   1\r\n" +
                   kTrailer);
  const brevanto::CellFile f = read(text, twice);
  // Either assignment would fit, and the tie goes to the lower support index first. The row 1, 4
  // therefore belongs to support 0, the reverse of the test above.
  EXPECT_EQ(f.blocks, (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(f.cells[0].points,
            (std::vector<std::array<std::size_t, 2>>{{0, 3}, {0, 1}}));
}

// With no cell rows to count, the dimension has to come from the label records themselves: three
// coordinates after the colon mean n = 3.
TEST(ReadCellFile, DimensionOfAFileWithoutCells) {
  const std::string head =
      " The # of mixed cells =         0\r\n"
      " The mixed volume =             0.\r\n \r\n \r\n  Label:    point\r\n";
  EXPECT_EQ(
      read(head + "     1 :    0   0   7\r\n 2 :  10000 0 -1\r\n" + kTrailer)
          .points,
      (std::vector<brevanto::Point>{{0, 0, 7}, {10000, 0, -1}}));
  // n = 41: two records per label, the second with coordinate 41 alone.
  std::string list;
  // The 9 of the second record stands where a label would, colon included, yet it has to be read
  // as the last coordinate and not as label 9.
  for (int j = 1; j <= 2; ++j) {
    std::string first = "     " + std::to_string(j) + " : ";
    for (int i = 0; i < 40; ++i) first += "   2";
    list += first + "\r\n     9 : \r\n";
  }
  const brevanto::CellFile f = read(head + list + kTrailer);
  EXPECT_EQ(f.n, 41);
  ASSERT_EQ(f.points.size(), 2u);
  EXPECT_EQ(f.points[1].back(), 9);
  EXPECT_EQ(f.points[1].front(), 2);
}

TEST(ReadCellFile, FixedFieldsThatTouch) {
  // -999 and 9999 fill their I4 fields: the fixed layout is read by
  // columns; widened records by blanks.
  std::string text = kSquareFirst;
  // Both strings are 17 characters long, so the columns stay in place. Split at blanks, the record
  // would hold the single number -9999999.
  text.replace(text.find("     4 :    1   1"), 17, "     4 : -9999999");
  brevanto::CellFile f = read(text);
  EXPECT_EQ(f.points[3], (brevanto::Point{-999, 9999}));
  // -1000 needs five characters and no longer fits a field of four, so here the blanks separate
  // the numbers.
  text.replace(text.find("     4 : -9999999"), 17, " 4 :  -1000 1234567");
  f = read(text);
  EXPECT_EQ(f.points[3], (brevanto::Point{-1000, 1234567}));
}

// One edit of the valid file, or one set of supports, with the error it has to raise.
struct Bad {
  const char* name;
  std::string from;  // replaced in kSquareFirst
  std::string to;
  brevanto::Supports supports;  // empty: read without
  int number;
  std::string message;
};

TEST(ReadCellFile, Errors) {
  const std::vector<Bad> table = {
      {"count record",
       " The # of mixed cells =         1",
       " The # of cells = 1",
       {},
       59,
       "list-directed I/O syntax error, line 1: not the cell count record"},
      {"volume record",
       "=             1.",
       "=             1",
       {},
       59,
       "list-directed I/O syntax error, line 2: not the mixed volume record"},
      {"cell number",
       "     1-th cell:",
       "     2-th cell:",
       {},
       59,
       "list-directed I/O syntax error, line 4: expected the header of cell "
       "1"},
      {"row",
       "                 5           6",
       "                 5",
       {},
       59,
       "list-directed I/O syntax error, line 6: not a row of two labels"},
      {"label sequence",
       "     3 :    0   1",
       "     8 :    0   1",
       {},
       59,
       "list-directed I/O syntax error, line 12: expected label 3"},
      {"short label",
       "     3 :    0   1",
       "     3 :    0",
       {},
       59,
       "list-directed I/O syntax error, line 12: not a record of the label "
       "list"},
      {"label not listed",
       "                 1           4",
       "                 1           9",
       {},
       59,
       "list-directed I/O syntax error: cell 1 names a label that is not "
       "listed"},
      {"no banner",
       " ==========>",
       " ====",
       {},
       59,
       "list-directed I/O syntax error, line 18: expected the banner after "
       "the label list"},
      {"other supports",
       "",
       "",
       {{{0, 0}, {2, 0}, {0, 2}}, {{0, 0}, {1, 1}}},
       95,
       "the cell file does not belong to these supports: the label list is "
       "not their hull vertices, support by support"},
      {"rows not one per block", "                 1           4",
       "                 5           7", kTriangleAndSquare, 95,
       "the cell file does not belong to these supports: the label list is "
       "not their hull vertices, support by support"},
  };
  for (const Bad& b : table) {
    SCOPED_TRACE(b.name);
    std::string text = kSquareFirst;
    // An empty `from` leaves the file valid, as the fault then lies in the supports.
    if (!b.from.empty()) {
      // An edit that no longer finds its text has to stop the test here, since replace throws on
      // npos.
      ASSERT_NE(text.find(b.from), std::string::npos);
      text.replace(text.find(b.from), b.from.size(), b.to);
    }
    try {
      if (b.supports.empty()) {
        read(text);
      } else {
        read(text, b.supports);
      }
      ADD_FAILURE() << "no error";
    } catch (const brevanto::Error& e) {
      // Number and full message are compared, so a reworded error or a shifted line number shows
      // up here.
      EXPECT_EQ(e.number(), b.number);
      EXPECT_EQ(std::string(e.what()), b.message);
    }
  }
}

// A path that does not exist and one that exists but is a directory give different numbers.
TEST(ReadCellFile, FilesThatCannotBeRead) {
  for (const auto& [path, number] : std::vector<std::pair<std::string, int>>{
           {"/nonexistent/MixedCell.dat", 29}, {"/", 39}}) {
    try {
      brevanto::read_cell_file(path);
      ADD_FAILURE() << path;
    } catch (const brevanto::Error& e) {
      EXPECT_EQ(e.number(), number) << path;
    }
  }
}

}  // namespace

namespace {

// Random edits of a valid file: every outcome is a file read or a
// brevanto::Error, never another exception or a fault (the sanitizer
// build runs this too).
TEST(ReadCellFile, EditedFilesReadOrFailCleanly) {
  // Characters that occur in the file's own records, so that many edits stay close to a valid
  // layout.
  const std::string alphabet = " 0123456789-:.\r\nthcel";
  std::uint32_t state = 12345;
  // A linear congruential generator modulo 2^32 by unsigned wrap-around; the fixed start makes a
  // failing trial repeatable. The low 8 bits are dropped because they repeat after short periods.
  // The result lies in 0..bound - 1, so bound must not be 0.
  auto next = [&state](std::uint32_t bound) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % bound;
  };
  int read_back = 0;
  for (int trial = 0; trial < 3000; ++trial) {
    std::string text = kSquareFirst;
    // The number of edits, 1 to 3, is drawn once per trial. So few erasures cannot empty the text,
    // which keeps the bound below above 0.
    for (int edit = 0, edits = 1 + static_cast<int>(next(3)); edit < edits;
         ++edit) {
      // The position is always an existing character, so all three edits are in range; an
      // insertion goes before it.
      const std::size_t at = next(static_cast<std::uint32_t>(text.size()));
      const char c =
          alphabet[next(static_cast<std::uint32_t>(alphabet.size()))];
      switch (next(3)) {
        case 0:
          text[at] = c;
          break;
        case 1:
          text.erase(at, 1);
          break;
        default:
          text.insert(at, 1, c);
      }
    }
    // The same text is read both ways, as the matching against supports runs only in the second.
    for (const bool with_supports : {false, true}) {
      try {
        if (with_supports) {
          read(text, kTriangleAndSquare);
        } else {
          read(text);
        }
        ++read_back;
      } catch (const brevanto::Error& e) {
        // An exception of another type is not caught here and fails the test.
        EXPECT_TRUE(e.number() == 59 || e.number() == 95) << e.number();
      }
    }
  }
  // Of the 6000 reads at least one has to succeed, or the loop would have exercised nothing but
  // rejections.
  EXPECT_GT(read_back, 0);
}

}  // namespace
