// Two computations at once in two threads give the results of the same
// computations one at a time: no call shares state with another.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "api_checks.hpp"
#include "brevanto/brevanto.hpp"
#include "support/expect_error.hpp"
#include "support/pipeline_systems.hpp"

namespace brevanto_test {
namespace {

using brevanto::MixedCells;

// The seeded calls take the homotopy search, a caller's lifting (not draws
// of the random source) the reference search: both run at once here.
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

}  // namespace
}  // namespace brevanto_test
