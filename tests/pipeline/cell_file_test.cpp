// The cell file of a real run of the program: it lists every cell that the
// search found, in the order found, with the points of the label list, and
// every listed cell is a genuine mixed cell of the run's lifting.
#include "support/cell_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <random>
#include <sstream>
#include <string>

#include "support/cell_check.hpp"
#include "support/pipeline_run.hpp"
#include "support/pipeline_systems.hpp"
#include "support/run_binary.hpp"

namespace brevanto_test {
namespace {

std::string input_text(const System& system) {
  std::ostringstream text;
  text << system.size() << "\n";
  for (const Support& support : system) text << support.size() << "\n";
  for (const Support& support : system) {
    for (const Point& p : support) {
      for (std::size_t a = 0; a < p.size(); ++a) text << (a ? " " : "") << p[a];
      text << "\n";
    }
  }
  return text.str();
}

TEST(CellFile, ListsEveryCellFoundInOrderAndEachIsGenuine) {
  const std::string exe = binary_path("brevanto_pinned");
  ASSERT_TRUE(path_exists(exe)) << "build the program first: " << exe;
  std::mt19937 rng(7u);
  const System systems[] = {cyclic_system(6), cube_system(3),
                            random_system(rng, 3, SystemKind::kMixed),
                            random_system(rng, 4, SystemKind::kSemiMixed),
                            random_system(rng, 5, SystemKind::kUnmixed)};
  std::int32_t wall = 1500000000;
  for (const System& system : systems) {
    SCOPED_TRACE(system_source(system));
    const ClockPins pins{wall += 101, 250};
    const std::string dir = make_scratch_dir();
    ASSERT_EQ(::mkdir((dir + "/bin").c_str(), 0755), 0);
    write_file(dir + "/bin/input.num", input_text(system));
    const RunOutput output =
        run_binary(exe,
                   {"--wall=" + std::to_string(pins.wall_seconds),
                    "--elapsed=" + std::to_string(pins.elapsed_ms)},
                   dir);
    const std::string text = read_file(dir + "/MixedCell.dat");
    remove_tree(dir);
    ASSERT_EQ(output.status, 0) << output.err;

    const int n = static_cast<int>(system.size());
    CellFile file;
    ASSERT_EQ(parse_cell_file(text, n, file), "") << text;
    // The same pins replay the same lifting in-process.
    PipelineRun run;
    run_pipeline(system, pins, run);
    EXPECT_EQ(file.cell_count, run.cell_count);
    EXPECT_EQ(file.listed_cells, run.cell_count);
    EXPECT_EQ(file.cells, run.cells);
    EXPECT_EQ(file.listed_points, run.point_count);
    EXPECT_EQ(file.points, run.points);

    PipelineRun from_file = run;
    from_file.cells = file.cells;
    from_file.cell_count = file.listed_cells;
    from_file.points = file.points;
    EXPECT_EQ(check_cells(from_file), "");
  }
}

}  // namespace
}  // namespace brevanto_test
