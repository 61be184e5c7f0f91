// The pinned runs of tests/golden/listing.txt leave the cells recorded
// there. Exact: the same cell file and console byte for byte (what a change
// that keeps the search's order must keep). Set: the same mixed cells, each
// as its n edges of point coordinates, in any order and any row order, with
// the same count and mixed volume (what another search engine over the same
// lifting must keep).
//
// Another engine runs the corpus through the environment (see
// golden_listing.hpp):
//   BREVANTO_GOLDEN_PROGRAM=path/to/pinned_engine BREVANTO_GOLDEN_ARGS="..."
//   build/tests/test_golden --gtest_filter='*SameCellSet*'
// or, as a CTest entry of its own:
//   add_test(NAME golden_set_ENGINE COMMAND test_golden
//            --gtest_filter=*SameCellSet*)
//   set_tests_properties(golden_set_ENGINE PROPERTIES ENVIRONMENT
//                        "BREVANTO_GOLDEN_PROGRAM=$<TARGET_FILE:...>")
// The program is started in a scratch directory holding bin/input.num, with
// --wall=WALL --elapsed=0 --cpu=0 and then BREVANTO_GOLDEN_ARGS, and must
// write MixedCell.dat and the console as brevanto does.
//
// tests/golden/regenerate.sh rewrites the listing from a build.
#include "support/golden_listing.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_binary.hpp"

namespace brevanto_test {
namespace {

const std::vector<GoldenCase>& golden_cases() {
  static const std::vector<GoldenCase> cases =
      read_golden_listing(golden_listing_path());
  return cases;
}

class GoldenListing : public ::testing::TestWithParam<std::size_t> {
 protected:
  const GoldenCase& golden() const { return golden_cases()[GetParam()]; }

  // Runs the case; false (with a failure recorded) when it cannot be judged.
  bool run(GoldenResult& result) const {
    const std::string program = golden_program();
    if (!path_exists(program)) {
      ADD_FAILURE() << "no program at " << program;
      return false;
    }
    const std::string error =
        run_golden_case(golden(), program, golden_program_args(), result);
    if (!error.empty()) ADD_FAILURE() << golden().name << ": " << error;
    return error.empty();
  }

  // The name of the run and how the program ended, for messages.
  static std::string about(const GoldenCase& c, const GoldenResult& got,
                           const char* what) {
    std::string text = c.name + ": " + what;
    if (got.status != 0)
      text += " (the program ended with status " + std::to_string(got.status) +
              (got.err.empty() ? "" : ": " + got.err) + ")";
    return text;
  }
};

TEST_P(GoldenListing, ExactCellsAndConsole) {
  GoldenResult got;
  if (!run(got)) return;
  const GoldenResult& want = golden().expected;
  EXPECT_EQ(got.cells, want.cells) << about(golden(), got, "MixedCell.dat");
  EXPECT_EQ(got.console, want.console) << about(golden(), got, "console");
  EXPECT_EQ(got.set, want.set) << about(golden(), got, "cell set");
  EXPECT_EQ(got.count, want.count) << about(golden(), got, "cell count");
  EXPECT_EQ(got.volume, want.volume) << about(golden(), got, "mixed volume");
}

TEST_P(GoldenListing, SameCellSet) {
  GoldenResult got;
  if (!run(got)) return;
  const GoldenResult& want = golden().expected;
  EXPECT_EQ(got.count, want.count) << about(golden(), got, "cell count");
  EXPECT_EQ(got.volume, want.volume) << about(golden(), got, "mixed volume");
  EXPECT_EQ(got.set, want.set) << about(
      golden(), got,
      "the cells differ as a set (golden_cells set MixedCell.dat lists "
      "them normalized)");
}

std::string case_name(const ::testing::TestParamInfo<std::size_t>& info) {
  std::string name = golden_cases()[info.param].name;
  for (char& ch : name) {
    const bool word = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
                      (ch >= '0' && ch <= '9');
    if (!word) ch = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Corpus, GoldenListing,
                         ::testing::Range<std::size_t>(0,
                                                       golden_cases().size()),
                         case_name);

}  // namespace
}  // namespace brevanto_test
