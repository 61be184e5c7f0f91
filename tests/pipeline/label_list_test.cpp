// The label list of the cell file after a real run of the program: only the
// hull vertices of every support, the supports in search order, each
// support's points in input order. The list does not depend on the clock.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "support/run_binary.hpp"

namespace brevanto_test {
namespace {

// Support 1: a doubled simplex with a repeated point and two edge points
// (4 vertices); support 2: five vertices and a point inside the segment
// (-1,-1,-1)..(3,3,3); support 3: the unit simplex with a repeated point.
// The doubled support leads; then support 3 (4 points) before support 2 (5).
const char* const kInput =
    "3\n"
    "7\n6\n5\n"
    "0 0 0\n2 0 0\n0 2 0\n1 1 0\n0 0 0\n0 0 2\n1 0 1\n"
    "3 0 0\n0 3 0\n1 1 1\n0 0 3\n3 3 3\n-1 -1 -1\n"
    "0 0 0\n1 0 0\n0 1 0\n1 0 0\n0 0 1\n";

const char* const kLabelList =
    "  Label:    point\r\n"
    "     1 :    0   0   0\r\n"
    "     2 :    2   0   0\r\n"
    "     3 :    0   2   0\r\n"
    "     4 :    0   0   2\r\n"
    "     5 :    0   0   0\r\n"
    "     6 :    1   0   0\r\n"
    "     7 :    0   1   0\r\n"
    "     8 :    0   0   1\r\n"
    "     9 :    3   0   0\r\n"
    "    10 :    0   3   0\r\n"
    "    11 :    0   0   3\r\n"
    "    12 :    3   3   3\r\n"
    "    13 :   -1  -1  -1\r\n"
    " \r\n";

TEST(LabelList, ShowsTheFilteredSupportsInSearchOrder) {
  const std::string exe = binary_path("brevanto");
  ASSERT_TRUE(path_exists(exe)) << "build the program first: " << exe;
  const std::string dir = make_scratch_dir();
  ASSERT_EQ(::mkdir((dir + "/bin").c_str(), 0755), 0);
  write_file(dir + "/bin/input.num", kInput);

  const RunOutput run = run_binary(exe, {}, dir);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::string cells = read_file(dir + "/MixedCell.dat");
  remove_tree(dir);

  const std::size_t begin = cells.find("  Label:    point\r\n");
  ASSERT_NE(begin, std::string::npos) << cells;
  // The list runs up to the empty record that opens the trailer.
  const std::size_t end = cells.find("\r\n \r\n", begin);
  ASSERT_NE(end, std::string::npos) << cells;
  EXPECT_EQ(cells.substr(begin, end + 5 - begin), kLabelList);
  // An empty record stands before the list.
  ASSERT_GE(begin, 5u);
  EXPECT_EQ(cells.substr(begin - 5, 5), "\r\n \r\n");
}

}  // namespace
}  // namespace brevanto_test
