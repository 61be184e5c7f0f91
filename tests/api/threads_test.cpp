// Two computations at once in two threads give the results of the same
// computations one at a time: no call shares state with another.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "api/compute_cells.hpp"
#include "api/run_data.hpp"
#include "api_checks.hpp"
#include "brevanto/brevanto.hpp"
#include "support/expect_error.hpp"
#include "support/pipeline_systems.hpp"

namespace brevanto_test {
namespace {

using brevanto::MixedCells;

// The seeded calls search the integer draws of their lifting, a caller's
// lifting (not draws of the random source) its exact dyadic values: both run
// at once here.
TEST(LibraryThreads, TwoComputationsAtOnceMatchOneAtATime) {
  std::mt19937 rng(7);
  const System first = cyclic_system(7);
  const System second = random_system(rng, 6, SystemKind::kMixed);
  brevanto::Lifting lifting;
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  for (const Support& support : second) {
    lifting.emplace_back();
    for (std::size_t j = 0; j < support.size(); ++j) {
      lifting.back().push_back(uniform(rng));
    }
  }
  const MixedCells first_alone = brevanto::mixed_cells(first, 2024u);
  const MixedCells second_alone = brevanto::mixed_cells(second, 99u);
  const MixedCells given_alone = brevanto::mixed_cells(second, lifting);
  const brevanto::Volume volume_alone = brevanto::mixed_volume(first);

  for (int round = 0; round < 4; ++round) {
    MixedCells first_together, second_together, given_together;
    brevanto::Volume volume_together;
    std::thread a([&] {
      first_together = brevanto::mixed_cells(first, 2024u);
      volume_together = brevanto::mixed_volume(first);
    });
    std::thread b([&] {
      given_together = brevanto::mixed_cells(second, lifting);
      second_together = brevanto::mixed_cells(second, 99u);
    });
    a.join();
    b.join();
    EXPECT_EQ(compare_results(first_together, first_alone), "")
        << "round " << round;
    EXPECT_EQ(compare_results(second_together, second_alone), "")
        << "round " << round;
    EXPECT_EQ(compare_results(given_together, given_alone), "")
        << "round " << round;
    EXPECT_EQ(volume_together, volume_alone) << "round " << round;
  }
  EXPECT_EQ(first_alone.mixed_volume, brevanto::Volume(924));
  EXPECT_EQ(given_alone.mixed_volume, second_alone.mixed_volume);
  EXPECT_EQ(check_mixed_cells(second, given_alone), "");
}

// A call that fails in one thread leaves the other's computation alone.
TEST(LibraryThreads, AnErrorInOneThreadLeavesTheOtherAlone) {
  const System system = cyclic_system(6);
  const MixedCells alone = brevanto::mixed_cells(system, 5u);
  MixedCells together;
  std::thread a([&] { together = brevanto::mixed_cells(system, 5u); });
  std::thread b([&] {
    for (int k = 0; k < 50; ++k) {
      EXPECT_ERROR(brevanto::mixed_volume({{{0, 0}}, {}}), 95,
                   "count 0 of support 2 leaves the support empty");
    }
  });
  a.join();
  b.join();
  EXPECT_EQ(compare_results(together, alone), "");
}

// Two calls at once under different settings (the engine, the lattice
// reduction) each run under their own: the reference search on the user's
// coordinates in one thread, the homotopy search on the reduced ones in the
// other, each with the cells, in the order, of the same call alone. The two
// engines list the cells in different orders, and only a run that takes the
// reduced coordinates ends with run.reduced set, so a setting that leaked
// from one call into the other would show.
TEST(LibraryThreads, TwoCallsUnderDifferentSettingsEachKeepTheirOwn) {
  System system = cyclic_system(6);
  for (Support& support : system)
    for (Point& p : support)
      for (int& a : p) a *= 1000;
  struct Call {
    brevanto::RunSettings settings;
    MixedCells cells;
    bool reduced = false;
  };
  const auto run_call = [&system](Call& call) {
    brevanto::CellsRequest request;
    request.seed = 77;
    request.settings = call.settings;
    brevanto::RunData run;
    call.cells = brevanto::compute_cells(system, request, run);
    call.reduced = run.reduced;
  };
  Call reference_alone;
  reference_alone.settings.engine = brevanto::SearchEngine::kReference;
  reference_alone.settings.lattice_reduction = false;
  Call homotopy_alone;
  homotopy_alone.settings.engine = brevanto::SearchEngine::kHomotopy;
  run_call(reference_alone);
  run_call(homotopy_alone);
  ASSERT_FALSE(reference_alone.reduced);
  ASSERT_TRUE(homotopy_alone.reduced);
  ASSERT_NE(compare_results(reference_alone.cells, homotopy_alone.cells), "");
  // cyclic-6's 156, times 1000^6.
  EXPECT_EQ(reference_alone.cells.mixed_volume.to_string(),
            "156000000000000000000");
  EXPECT_EQ(homotopy_alone.cells.mixed_volume.to_string(),
            "156000000000000000000");

  for (int round = 0; round < 4; ++round) {
    Call reference = reference_alone;
    Call homotopy = homotopy_alone;
    std::thread a([&] { run_call(reference); });
    std::thread b([&] { run_call(homotopy); });
    a.join();
    b.join();
    EXPECT_FALSE(reference.reduced) << "round " << round;
    EXPECT_TRUE(homotopy.reduced) << "round " << round;
    EXPECT_EQ(compare_results(reference.cells, reference_alone.cells), "")
        << "round " << round;
    EXPECT_EQ(compare_results(homotopy.cells, homotopy_alone.cells), "")
        << "round " << round;
  }
}

}  // namespace
}  // namespace brevanto_test
