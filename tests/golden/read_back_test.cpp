// brevanto::read_cell_file reads back the cell file of every pinned run of
// the golden listing (widened label records included): the count, the
// volume and the points as written, and, given the run's supports, every
// label mapped to its equation and point. The mapped cells are checked
// against the library's own cells of the same lifting (the seed the
// pinned clocks add up to), found without any cell file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "brevanto/brevanto.hpp"
#include "io/read_support_file.hpp"
#include "support/cell_set.hpp"
#include "support/golden_listing.hpp"
#include "support/run_binary.hpp"

namespace brevanto_test {
namespace {

const std::vector<GoldenCase>& cases() {
  static const std::vector<GoldenCase> all =
      read_golden_listing(golden_listing_path());
  return all;
}

using CellPairs = std::vector<std::array<std::size_t, 2>>;

class ReadBack : public ::testing::TestWithParam<std::size_t> {};

TEST_P(ReadBack, EveryPinnedRun) {
  const GoldenCase& c = cases()[GetParam()];
  const std::string dir = make_scratch_dir();
  std::vector<std::string> writer = {std::string(BREVANTO_SOURCE_DIR) +
                                     "/bench/systems.py"};
  writer.insert(writer.end(), c.args.begin(), c.args.end());
  const RunOutput input = run_binary(BREVANTO_PYTHON3, writer, dir);
  ASSERT_EQ(input.status, 0) << input.err;
  ASSERT_EQ(::mkdir((dir + "/bin").c_str(), 0755), 0);
  write_file(dir + "/bin/input.num", input.out);
  std::vector<std::string> args = {"--wall=" + std::to_string(c.wall),
                                   "--elapsed=0", "--cpu=0"};
  for (const std::string& a : golden_program_args()) args.push_back(a);
  const RunOutput run = run_binary(golden_program(), args, dir);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string path = dir + "/MixedCell.dat";
  const std::string text = read_file(path);
  // The file read back is the pinned run's (its bytes are the listing's).
  if (golden_program_args() == std::vector<std::string>{"--engine=reference"}) {
    EXPECT_EQ(short_sha256(text), c.expected.cells) << c.name;
  }

  const brevanto::Supports supports = brevanto::read_support_text(input.out);
  const brevanto::CellFile bare = brevanto::read_cell_file(path);
  std::istringstream stream(text);
  const brevanto::CellFile file = brevanto::read_cell_file(stream, supports);
  remove_tree(dir);

  const std::size_t n = supports.size();
  EXPECT_EQ(bare.n, static_cast<int>(n));
  EXPECT_EQ(file.cell_count, c.expected.count);
  EXPECT_EQ(file.mixed_volume.to_string() + ".", c.expected.volume);
  ASSERT_EQ(file.cells.size(), static_cast<std::size_t>(c.expected.count));
  EXPECT_EQ(bare.points, file.points);
  ASSERT_EQ(bare.cells.size(), file.cells.size());

  // Every label is the point it is mapped to; labels of one block come
  // from one support.
  ASSERT_EQ(file.labels.size(), file.points.size());
  for (std::size_t j = 0; j < file.labels.size(); ++j) {
    const auto& at = file.labels[j];
    ASSERT_LT(at[0], n);
    ASSERT_LT(at[1], supports[at[0]].size());
    EXPECT_EQ(supports[at[0]][at[1]], file.points[j]) << "label " << j + 1;
  }

  // The mapped cells: per equation the two points of the row that belongs
  // to it; as a set, the library's cells of the same lifting.
  std::set<CellPairs> mapped;
  for (std::size_t k = 0; k < file.cells.size(); ++k) {
    const brevanto::CellFileCell& cell = file.cells[k];
    EXPECT_EQ(cell.rows, bare.cells[k].rows);
    ASSERT_EQ(cell.points.size(), n);
    for (const auto& row : cell.rows) {
      const auto& a = file.labels[static_cast<std::size_t>(row[0]) - 1];
      const auto& pair = cell.points[a[0]];
      EXPECT_EQ(supports[a[0]][pair[0]].size(), n);
      std::vector<brevanto::Point> from_row = {
          file.points[static_cast<std::size_t>(row[0]) - 1],
          file.points[static_cast<std::size_t>(row[1]) - 1]};
      std::vector<brevanto::Point> from_pair = {supports[a[0]][pair[0]],
                                                supports[a[0]][pair[1]]};
      std::sort(from_row.begin(), from_row.end());
      std::sort(from_pair.begin(), from_pair.end());
      EXPECT_EQ(from_row, from_pair) << "cell " << k + 1;
    }
    mapped.insert(cell.points);
  }
  const brevanto::MixedCells library =
      brevanto::mixed_cells(supports, static_cast<std::uint32_t>(c.wall));
  std::set<CellPairs> expected;
  for (const brevanto::Cell& cell : library.cells) expected.insert(cell.points);
  EXPECT_EQ(mapped, expected) << c.name;
  EXPECT_EQ(mapped.size(), file.cells.size());
}

std::string case_name(const ::testing::TestParamInfo<std::size_t>& info) {
  std::string name = cases()[info.param].name;
  for (char& ch : name) {
    const bool word = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
                      (ch >= '0' && ch <= '9');
    if (!word) ch = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Corpus, ReadBack,
                         ::testing::Range<std::size_t>(0, cases().size()),
                         case_name);

}  // namespace
}  // namespace brevanto_test
