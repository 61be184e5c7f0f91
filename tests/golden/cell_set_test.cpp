// The normalized cell set ignores the order of cells, of rows and of the two
// labels of a row, and the labelling of points; it tells apart cells that
// differ in a single edge.
#include "support/cell_set.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brevanto_test {
namespace {

// Two cells over 2-dimensional points; labels 1-based.
const std::vector<std::int32_t> kPoints = {0, 0, 1, 0, 0, 1, 1, 1, 2, 0};

std::vector<std::string> normalized(const std::vector<std::int32_t>& points,
                                    const std::vector<std::int32_t>& cells) {
  std::vector<std::string> lines;
  EXPECT_EQ(normalize_cells(2, points, static_cast<int>(points.size() / 2),
                            cells, static_cast<int>(cells.size() / 4), lines),
            "");
  return lines;
}

TEST(CellSet, IgnoresCellRowPairAndLabelOrder) {
  // Cell blocks: column 1 the first labels of rows 1..2, column 2 the second.
  const std::vector<std::int32_t> cells = {1, 2, 3, 4, 1, 3, 5, 4};
  const std::vector<std::string> lines = normalized(kPoints, cells);
  EXPECT_EQ(lines,
            (std::vector<std::string>{"0,0|0,1 1,0|1,1", "0,0|2,0 0,1|1,1"}));
  // Cells swapped, rows swapped, the labels of a row swapped.
  EXPECT_EQ(normalized(kPoints, {5, 4, 1, 3, 3, 2, 1, 4}), lines);
  // The points relabelled: label k becomes label 6 - k.
  const std::vector<std::int32_t> reversed = {2, 0, 1, 1, 0, 1, 1, 0, 0, 0};
  EXPECT_EQ(normalized(reversed, {5, 4, 3, 2, 5, 3, 1, 2}), lines);
  EXPECT_EQ(cell_set_digest(lines),
            cell_set_digest(normalized(kPoints, {5, 4, 1, 3, 3, 2, 1, 4})));
}

TEST(CellSet, TellsApartOneEdgeAndKeepsDuplicates) {
  const std::vector<std::string> lines =
      normalized(kPoints, {1, 2, 3, 4, 1, 3, 5, 4});
  const std::vector<std::string> moved =
      normalized(kPoints, {1, 2, 3, 4, 1, 3, 5, 2});
  EXPECT_NE(cell_set_digest(lines), cell_set_digest(moved));
  EXPECT_EQ(normalized(kPoints, {1, 2, 3, 4, 1, 2, 3, 4}).size(), 2u);
}

TEST(CellSet, NamesALabelOutOfRange) {
  std::vector<std::string> lines;
  EXPECT_EQ(normalize_cells(2, kPoints, 5, {1, 2, 3, 6}, 1, lines),
            "cell 1 names label 6");
}

TEST(CellSet, ShortSha256IsSha256sumPrefix) {
  EXPECT_EQ(short_sha256(""), "e3b0c44298fc1c14");
  EXPECT_EQ(short_sha256("abc"), "ba7816bf8f01cfea");
}

}  // namespace
}  // namespace brevanto_test
