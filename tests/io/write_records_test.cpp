// Fields, the console report and the cell file, byte for byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "io/format_fields.hpp"
#include "io/write_cell_file.hpp"
#include "io/write_report.hpp"

namespace brevanto {
namespace {

// An integer that needs more columns than its field is never cut or starred: it is written in full
// after one blank. So 9999 fills I4 exactly with no blank, while 10000 becomes " 10000", six
// characters. The minus sign takes a column too, so -999 still fits I4 and -1000 does not.
TEST(FormatFields, IntegerFields) {
  struct Case {
    std::int64_t value;
    int width;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {0, 8, "       0"},
      {1, 8, "       1"},
      {-5, 4, "  -5"},
      {9999, 4, "9999"},
      {10000, 4, " 10000"},
      {-999, 4, "-999"},
      {-1000, 4, " -1000"},
      {999999, 6, "999999"},
      {1000000, 6, " 1000000"},
      {-99999, 6, "-99999"},
      {-100000, 6, " -100000"},
      {2147483647, 12, "  2147483647"},
      {-2147483647 - 1, 12, " -2147483648"},
      {-2147483647 - 1, 11, "-2147483648"},
      {7, 1, "7"},
      {-7, 1, " -7"},
      {2147483647, 4, " 2147483647"},
      {-2147483647, 4, " -2147483647"},
      {123456789, 8, " 123456789"},
  };
  for (const Case& c : cases) {
    // The append functions add to the end of the string, so each case needs a fresh one.
    std::string out;
    append_integer_field(out, c.value, c.width);
    EXPECT_EQ(out, c.expected) << c.value << " in I" << c.width;
  }
}

// Unlike integers, a fixed field that is too narrow turns into asterisks of exactly its width. The
// decimal point is kept even with no decimals: 999999999999 takes 12 digits and the point, just
// filling F13.0, and 1e12 needs 14 columns and gives 13 asterisks.
TEST(FormatFields, FixedFields) {
  struct Case {
    double value;
    int width;
    int decimals;
    const char* expected;
  };
  // A zero before the point is given up when that makes the value fit: -0.125 needs six columns,
  // prints as "-.125" in F5.3, and is starred in F4.3, where even the short form is too long.
  // Rounding can carry into the whole part, as 0.9996 gives 1.000.
  const std::vector<Case> cases = {
      {0.0, 13, 0, "           0."},
      {1.0, 13, 0, "           1."},
      {24.0, 13, 0, "          24."},
      {156.0, 13, 0, "         156."},
      {999999999999.0, 13, 0, "999999999999."},
      {1e12, 13, 0, "*************"},
      {2.4e15, 13, 0, "*************"},
      {0.125, 16, 3, "           0.125"},
      {0.0, 16, 3, "           0.000"},
      {12.3456, 16, 3, "          12.346"},
      {1.0005, 8, 1, "     1.0"},
      {2.5e-4, 16, 3, "           0.000"},
      {0.9996, 16, 3, "           1.000"},
      {-1.25, 6, 2, " -1.25"},
      {-0.125, 6, 3, "-0.125"},
      {-0.125, 5, 3, "-.125"},
      {0.125, 4, 3, ".125"},
      {-0.125, 4, 3, "****"},
      {123456789012.0, 16, 3, "123456789012.000"},
      {1234567890123.0, 16, 3, "****************"},
      {12345678901.0, 16, 3, " 12345678901.000"},
  };
  for (const Case& c : cases) {
    std::string out;
    append_fixed_field(out, c.value, c.width, c.decimals);
    EXPECT_EQ(out, c.expected)
        << c.value << " in F" << c.width << "." << c.decimals;
  }
}

const std::string kContactBlock =
    " Brevanto Project, Department of Polyhedral Computing\r\n"
    " Contact Info: \r\n"
    "               Maintainers   : team@example.org\r\n"
    "               Issue triage  : bug@example.org\r\n";

// Built from kContactBlock, so it has to be defined after it: strings of one source file are
// initialized in the order of their definitions.
const std::string kTrailer =
    " \r\n"
    " ==========>   Brevanto-2.0.18   <==========\r\n"
    " \r\n" +
    kContactBlock + " \r\n";

TEST(WriteReport, ContactBlockKeepsItsLayout) {
  std::string out;
  append_contact_block(out);
  EXPECT_EQ(out, kContactBlock);
  // Record lengths without the leading blank: 52, 14, 46, 45.
  std::vector<std::size_t> lengths;
  std::size_t start = 0;
  // Steps from one CRLF to the next; adding 2 skips the pair itself. Text after the last CRLF
  // would not be counted here, but the comparison of the whole block above would catch it.
  for (std::size_t end; (end = out.find("\r\n", start)) != std::string::npos;
       start = end + 2) {
    // The 1 taken off is the leading blank. The first record has start 0 and end 53, giving 52.
    // Trailing blanks do count, as in the 14 of "Contact Info: ".
    lengths.push_back(end - start - 1);
  }
  EXPECT_EQ(lengths, (std::vector<std::size_t>{52, 14, 46, 45}));
}

TEST(WriteReport, HeadAndTail) {
  std::string head;
  append_report_head(head, 1, 1.0, 0.125);
  EXPECT_EQ(head,
            " \r\n"
            " The # of mixed cells =         1\r\n"
            " The mixed volume =             1.\r\n"
            " The running time =             0.125 s\r\n");
  std::string overflow;
  // The three values overflow in two ways. The count (nine digits in I8) and the volume (14
  // columns in F13.0) are written in full after an extra blank, but the time, 1e13 in F16.3,
  // becomes 16 asterisks.
  append_report_head(overflow, 123456789, 1000000000000u, 1e13);
  EXPECT_EQ(overflow,
            " \r\n"
            " The # of mixed cells =   123456789\r\n"
            " The mixed volume =   1000000000000.\r\n"
            " The running time =  **************** s\r\n");
  // A volume that fits F13.0 exactly, and one past 2^64 printed in full.
  std::string fits;
  append_mixed_volume_record(fits, 999999999999u);
  EXPECT_EQ(fits, " The mixed volume =  999999999999.\r\n");
  std::string huge;
  // The cast makes the product 128 bits wide. In 64 bits, 10^18 * 10^9 would wrap before it
  // reached the call.
  append_mixed_volume_record(
      huge,
      static_cast<unsigned __int128>(1000000000000000000u) * 1000000000u + 7u);
  EXPECT_EQ(huge, " The mixed volume =   1000000000000000000000000007.\r\n");
  // 2^128 - 1, 2^128 and 2^192 + 2^64 + 5, every digit.
  const struct {
    // from_limbs takes 64-bit limbs, lowest first: {0, 0, 1} is 2^128, and {5, 1, 0, 1} is 5 +
    // 2^64 + 2^192.
    MixedVolume value;
    const char* record;
  } wide[] = {
      {~static_cast<unsigned __int128>(0),
       " The mixed volume =   340282366920938463463374607431768211455.\r\n"},
      {MixedVolume::from_limbs({0, 0, 1}),
       " The mixed volume =   340282366920938463463374607431768211456.\r\n"},
      {MixedVolume::from_limbs({5, 1, 0, 1}),
       " The mixed volume =   "
       "6277101735386680763835789423207666416120802188537744064517.\r\n"},
  };
  for (const auto& w : wide) {
    std::string record;
    append_mixed_volume_record(record, w.value);
    EXPECT_EQ(record, w.record);
  }
  std::string tail;
  append_report_tail(tail);
  EXPECT_EQ(tail,
            " mixed cells are listed in file \"MixedCell.dat\"\r\n \r\n \r\n" +
                kContactBlock + " \r\n");
}

// The cell file of `cells` (n x 2 per cell) and `points` (n per point).
std::string cell_file(int n, std::int32_t cell_count, MixedVolume volume,
                      std::vector<std::int32_t> cells, std::int32_t point_count,
                      std::vector<std::int32_t> points) {
  // The extra zero gives data() an element to point to when a list is empty; cell_count and
  // point_count leave it out. Both pushes must come before data() is taken, since growing a vector
  // can move its elements.
  cells.push_back(0);
  points.push_back(0);
  RecordSink sink;
  append_cell_file_records(sink, n, cell_count, volume, CIMat{cells.data(), n},
                           point_count, CIMat{points.data(), n});
  return sink.buffer;
}

// Files of many cells are formed on several threads: the same bytes as on
// one (counts around the block and round sizes, and one far above them).
TEST(WriteCellFile, ThreadsFormTheSameBytes) {
  for (std::int32_t count : {8191, 8192, 8193, 512 * 15 * 3 + 1, 70001}) {
    const int n = 3;
    std::vector<std::int32_t> cells(static_cast<std::size_t>(count) * 2 * n);
    for (std::size_t a = 0; a < cells.size(); ++a) {
      // The index is a std::size_t, so the product does not wrap in 64 bits. The scattered values,
      // from 0 to 99999, make a block written out of place visible in the text: entry 1 is 35761
      // and entry 2 is 71522.
      cells[a] = static_cast<std::int32_t>((a * 2654435761u) % 100000);
    }
    const std::vector<std::int32_t> points = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    RecordSink one;
    append_cell_file_records(one, n, count, 12u, CIMat{cells.data(), n}, 3,
                             CIMat{points.data(), n});
    // Makes sure the last cell is really there; otherwise two outputs cut short in the same way
    // would compare equal.
    ASSERT_NE(one.buffer.find(std::to_string(count) + "-th cell:\r\n"),
              std::string::npos);
    for (int threads : {2, 7, 15}) {
      RecordSink many;
      append_cell_file_records(many, n, count, 12u, CIMat{cells.data(), n}, 3,
                               CIMat{points.data(), n}, threads);
      EXPECT_EQ(many.buffer, one.buffer)
          << count << " cells, " << threads << " threads";
    }
  }
}

// With no cells, the blank record that closes the head is followed directly by the one that opens
// the label list, hence two in a row.
TEST(WriteCellFile, NoCells) {
  EXPECT_EQ(cell_file(2, 0, 0.0, {}, 3, {0, 0, 1, 0, 0, 1}),
            " The # of mixed cells =         0\r\n"
            " The mixed volume =             0.\r\n"
            " \r\n"
            " \r\n"
            "  Label:    point\r\n"
            "     1 :    0   0\r\n"
            "     2 :    1   0\r\n"
            "     3 :    0   1\r\n" +
                kTrailer);
}

TEST(WriteCellFile, CellsAsLabelPairsInStoreOrder) {
  // Two cells of n = 2: rows (1,2),(5,4) and (2,3),(4,6).
  EXPECT_EQ(cell_file(2, 2, 3.0, {1, 5, 2, 4, 2, 4, 3, 6}, 6,
                      {0, 0, 1, 0, 0, 1, -1000, 10000, -999, 9999, 12, -7}),
            " The # of mixed cells =         2\r\n"
            " The mixed volume =             3.\r\n"
            " \r\n"
            "     1-th cell:\r\n"
            "                 1           2\r\n"
            "                 5           4\r\n"
            " \r\n"
            "     2-th cell:\r\n"
            "                 2           3\r\n"
            "                 4           6\r\n"
            " \r\n"
            " \r\n"
            "  Label:    point\r\n"
            "     1 :    0   0\r\n"
            "     2 :    1   0\r\n"
            "     3 :    0   1\r\n"
            " 4 :  -1000 10000\r\n"
            "     5 : -9999999\r\n"
            "     6 :   12  -7\r\n" +
                kTrailer);
}

TEST(WriteCellFile, WidenedRecordsKeepTheirValuesApart) {
  // In fixed fields both points would print as " 1234567 1234567"; a record
  // with a widened value has every value at natural width after one blank.
  EXPECT_NE(cell_file(3, 0, 0.0, {}, 3,
                      {123, 4567, 1234567, 1234567, 123, 4567, 1, -2, 3})
                .find("  Label:    point\r\n"
                      " 1 :  123 4567 1234567\r\n"
                      " 2 :  1234567 123 4567\r\n"
                      "     3 :    1  -2   3\r\n \r\n"),
            std::string::npos);

  // n = 41: each record of a label is judged alone.
  std::vector<std::int32_t> points(2 * 41, 5);
  points[40] = -1234567;  // coordinate 41 of label 1: the second record
  points[41] = 10000;     // coordinate 1 of label 2: the first record
  const std::string out = cell_file(41, 0, 0.0, {}, 2, points);
  std::string fives;
  for (int i = 0; i < 40; ++i) fives += "   5";
  std::string natural;
  // Only 39 fives, because the first of the 40 coordinates in this record is the 10000.
  for (int i = 0; i < 39; ++i) natural += " 5";
  // -1234567 stands in the I6 field and widens only its own record; the 40 fives before it keep
  // their columns. For label 2 it is the other way round: the first record is widened and the
  // second stays "     5 : ".
  EXPECT_NE(out.find("  Label:    point\r\n     1 : " + fives +
                     "\r\n -1234567 : \r\n 2 :  10000" + natural +
                     "\r\n     5 : \r\n \r\n"),
            std::string::npos)
      << out;
}

TEST(WriteCellFile, LabelListRestartsAfterFortyOneValues) {
  // n = 41: label + 40 coordinates, then coordinate 41 in the I6 field.
  const int n = 41;
  std::vector<std::int32_t> points;
  for (int j = 1; j <= 2; ++j) {
    // Each value tells its label and coordinate: 101 to 141 for label 1, 201 to 241 for label 2.
    // All have three digits, so no record is widened.
    for (int i = 1; i <= n; ++i) points.push_back(j * 100 + i);
  }
  const std::string out = cell_file(n, 0, 0.0, {}, 2, points);
  std::string expected_list = "  Label:    point\r\n";
  for (int j = 1; j <= 2; ++j) {
    std::string first;
    append_integer_field(first, j, 6);
    first += " : ";
    for (int i = 1; i <= 40; ++i) append_integer_field(first, j * 100 + i, 4);
    expected_list += first + "\r\n";
    std::string second;
    append_integer_field(second, j * 100 + 41, 6);
    expected_list += second + " : \r\n";
  }
  // The blank record before and the start of the trailer after pin both ends of the list, so an
  // additional record would fail the search.
  EXPECT_NE(out.find(" \r\n" + expected_list + " \r\n ====="),
            std::string::npos)
      << out;
  // Checks one continuation record against literal text, since the expected list above is itself
  // built with append_integer_field.
  EXPECT_NE(out.find("\r\n   141 : \r\n"), std::string::npos);

  // n = 82: two full records, then the 82nd coordinate alone in the I6 field.
  std::vector<std::int32_t> wide(82, 1);
  // Label and coordinates are all 1, so the second record, which starts with coordinate 41 and
  // goes on with 42 to 81, looks just like the first.
  const std::string out82 = cell_file(82, 0, 0.0, {}, 1, wide);
  std::string row;
  for (int i = 0; i < 40; ++i) row += "   1";
  EXPECT_NE(out82.find("  Label:    point\r\n     1 : " + row +
                       "\r\n     1 : " + row + "\r\n     1 : \r\n \r\n"),
            std::string::npos)
      << out82;
}

TEST(WriteCellFile, CellNumbersAndLabelsOverflowTheirFields) {
  // One million cells of n = 1: the millionth number needs seven columns and
  // is written at that width after one blank.
  const std::int32_t count = 1000000;
  std::vector<std::int32_t> cells(2 * static_cast<std::size_t>(count), 0);
  for (std::int32_t k = 1; k <= count; ++k) {
    // With n = 1, cell k takes the two entries 2k - 2 and 2k - 1, its label pair (1, 2).
    cells[2 * static_cast<std::size_t>(k) - 2] = 1;
    cells[2 * static_cast<std::size_t>(k) - 1] = 2;
  }
  const std::string out = cell_file(1, count, 1e6, cells, 2, {0, 1});
  // 999999 fills the six-column number field, so no blank stands before it.
  EXPECT_NE(
      out.find(
          "\r\n999999-th cell:\r\n                 1           2\r\n \r\n"
          " 1000000-th cell:\r\n                 1           2\r\n \r\n \r\n"
          "  Label:    point\r\n"),
      std::string::npos);
  // rfind from position 0 can match only at the very start, so this tests the prefix without
  // searching the whole text.
  EXPECT_EQ(
      out.rfind(
          " The # of mixed cells =   1000000\r\n"
          " The mixed volume =       1000000.\r\n \r\n     1-th cell:\r\n",
          0),
      0u);

  // One million points: the millionth label is written in full.
  std::vector<std::int32_t> points(static_cast<std::size_t>(count), 3);
  const std::string labels = cell_file(1, 0, 0.0, {}, count, points);
  // The seven-digit label widens its record, so its coordinate loses its padding as well: "    3"
  // after the colon becomes "  3".
  EXPECT_NE(labels.find("\r\n999999 :    3\r\n 1000000 :  3\r\n \r\n ===="),
            std::string::npos);
}

}  // namespace
}  // namespace brevanto
