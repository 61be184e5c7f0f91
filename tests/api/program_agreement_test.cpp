// The library's seeded lifting is the program's clock-seeded lifting: for
// the seed wall + elapsed, mixed_cells lists the cells of the program's cell
// file, in the same order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "brevanto/brevanto.hpp"
#include "support/cell_file.hpp"
#include "support/pipeline_systems.hpp"
#include "support/run_binary.hpp"

namespace brevanto_test {
namespace {

using Edge = std::pair<Point, Point>;  // the two points of a row
using CellEdges = std::vector<Edge>;   // sorted

// Text the program reads: the dimension, the point count of each support, then the points of all
// supports in order, one to a line. Two supports of three points in the plane give "2", "3", "3"
// and six coordinate lines. The number of supports doubles as the dimension, so each point needs
// that many coordinates.
std::string input_file(const System& system) {
  std::string text = std::to_string(system.size()) + "\n";
  for (const Support& s : system) text += std::to_string(s.size()) + "\n";
  for (const Support& s : system) {
    for (const Point& p : s) {
      for (std::size_t a = 0; a < p.size(); ++a) {
        text += std::to_string(p[a]) + (a + 1 < p.size() ? " " : "\n");
      }
    }
  }
  return text;
}

// The program's cells as point pairs, through its label list.
std::vector<CellEdges> program_cells(const System& system, std::int32_t wall,
                                     std::int32_t elapsed) {
  const int n = static_cast<int>(system.size());
  const std::string dir = make_scratch_dir();
  // The program opens bin/input.num relative to its working directory, so the folder has to exist
  // in the scratch directory before the file is written.
  run_binary("/bin/mkdir", {"bin"}, dir);
  write_file(dir + "/bin/input.num", input_file(system));
  const RunOutput out = run_binary(binary_path("brevanto_pinned"),
                                   {"--wall=" + std::to_string(wall),
                                    "--elapsed=" + std::to_string(elapsed)},
                                   dir);
  // EXPECT rather than ASSERT: a fatal check cannot be used in a function that returns a value.
  EXPECT_EQ(out.status, 0) << out.err;
  CellFile file;
  EXPECT_EQ(parse_cell_file(read_file(dir + "/MixedCell.dat"), n, file), "");
  remove_tree(dir);
  // Labels count from 1 and take n coordinates each: with n = 2, label 3 covers coordinates 4 and
  // 5.
  const auto point = [&](std::int32_t label) {
    return Point(file.points.begin() + (label - 1) * n,
                 file.points.begin() + label * n);
  };
  std::vector<CellEdges> cells;
  for (int k = 0; k < file.listed_cells; ++k) {
    CellEdges edges;
    for (int row = 0; row < n; ++row) {
      // Each cell fills two columns of n labels. With n = 3, row 2 of cell 1 reads entries 8 and
      // 11.
      edges.emplace_back(point(file.cells[row + (2 * k) * n]),
                         point(file.cells[row + (2 * k + 1) * n]));
    }
    // Sorting drops the row order only; the order of the cells and of the two ends of a row still
    // has to agree with the library.
    std::sort(edges.begin(), edges.end());
    cells.push_back(edges);
  }
  return cells;
}

std::vector<CellEdges> library_cells(const System& system,
                                     const brevanto::MixedCells& result) {
  std::vector<CellEdges> cells;
  for (const brevanto::Cell& cell : result.cells) {
    CellEdges edges;
    for (std::size_t i = 0; i < system.size(); ++i) {
      // Here the entries index straight into support i from 0, unlike the program's labels, which
      // run through all supports.
      edges.emplace_back(system[i][cell.points[i][0]],
                         system[i][cell.points[i][1]]);
    }
    std::sort(edges.begin(), edges.end());
    cells.push_back(edges);
  }
  return cells;
}

TEST(ProgramAgreement, SeededCellsAreTheProgramsCells) {
  std::mt19937 rng(5150);
  std::vector<System> systems = {cyclic_system(5), cyclic_system(6),
                                 cube_system(3)};
  // The size cycles through 2 to 6 and the kind through 0 to 2, so trial 7 has size 4 and kind 1.
  for (int trial = 0; trial < 12; ++trial) {
    systems.push_back(
        random_system(rng, 2 + trial % 5, static_cast<SystemKind>(trial % 3)));
  }
  struct Pins {
    std::int32_t wall, elapsed;
  };
  // The last pair wraps past 2^31 - 1: the seed is the 32-bit sum.
  const Pins pins[] = {{1700000000, 250}, {1262304000, 0}, {2147483000, 1000}};
  std::size_t compared = 0;
  for (const System& system : systems) {
    for (const Pins& p : pins) {
      // Added as unsigned because 2147483000 + 1000 = 2147484000 would overflow a signed 32-bit
      // integer.
      const std::uint32_t seed = static_cast<std::uint32_t>(p.wall) +
                                 static_cast<std::uint32_t>(p.elapsed);
      const brevanto::MixedCells result = brevanto::mixed_cells(system, seed);
      const std::vector<CellEdges> expected =
          program_cells(system, p.wall, p.elapsed);
      compared += expected.size();
      EXPECT_EQ(library_cells(system, result), expected)
          << "wall " << p.wall << " elapsed " << p.elapsed << ": "
          << system_source(system);
    }
  }
  // Two empty cell lists also compare equal, so this makes sure that real cells were compared.
  EXPECT_GT(compared, 100u);
}

}  // namespace
}  // namespace brevanto_test
