// The right mixed volume for inputs far from the small coordinates of the
// usual systems: images of small systems under unimodular maps, translations
// and scalings (the mixed volume is invariant under the first two and
// multiplies by s^n under a scaling by s), and numbers that do not fit the
// fields of the report.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "api/search_engine.hpp"
#include "support/cell_check.hpp"
#include "support/gfan_mixed_volume.hpp"
#include "support/pipeline_run.hpp"
#include "support/pipeline_systems.hpp"
#include "support/run_binary.hpp"

namespace brevanto_test {
namespace {

// n = 2..5, every support 2..n+3 points of {0..4}^n.
System small_random_system(std::mt19937& rng, int n) {
  std::uniform_int_distribution<int> coordinate(0, 4);
  std::uniform_int_distribution<int> size(2, n + 3);
  System system(n);
  for (Support& support : system) {
    const int count = size(rng);
    for (int k = 0; k < count; ++k) {
      Point p(n);
      for (int& a : p) a = coordinate(rng);
      support.push_back(p);
    }
  }
  return system;
}

long long magnitude(const System& system) {
  long long m = 0;
  for (const Support& s : system)
    for (const Point& p : s)
      for (int a : p) m = std::max(m, static_cast<long long>(std::abs(a)));
  return m;
}

// Random elementary shears x_i += f x_j (|f| <= 3), common to all supports,
// until the largest coordinate reaches `target` (never past 2 target); then
// every support translated by its own random vector of entries up to target.
System sheared_image(std::mt19937& rng, const System& system,
                     long long target) {
  const int n = static_cast<int>(system.size());
  std::uniform_int_distribution<int> index(0, n - 1);
  std::uniform_int_distribution<int> factor(1, 3);
  std::uniform_int_distribution<int> sign(0, 1);
  System image = system;
  for (int step = 0; step < 400 && magnitude(image) < target; ++step) {
    const int i = index(rng);
    int j = index(rng);
    if (i == j) j = (j + 1) % n;
    const long long f = (sign(rng) ? 1 : -1) * factor(rng);
    System next = image;
    bool fits = true;
    for (Support& s : next)
      for (Point& p : s) {
        const long long v = p[i] + f * p[j];
        fits = fits && std::llabs(v) <= 2 * target;
        p[i] = static_cast<int>(v);
      }
    if (fits) image = next;
  }
  std::uniform_int_distribution<long long> shift(-target, target);
  for (Support& s : image) {
    Point t(n);
    for (int& a : t) a = static_cast<int>(shift(rng));
    for (Point& p : s)
      for (int a = 0; a < n; ++a) p[a] += t[a];
  }
  return image;
}

TEST(Numerics, UnimodularTranslatedAndScaledImagesKeepTheMixedVolume) {
  std::mt19937 rng(20261224u);
  std::vector<System> originals;
  for (int k = 0; k < 40; ++k)
    originals.push_back(small_random_system(rng, 2 + k % 4));
  const std::vector<long long> expected = gfan_mixed_volumes(originals);

  const long long magnitudes[] = {30, 300, 3000, 10000, 100000, 1000000};
  int wrong = 0;
  for (std::size_t k = 0; k < originals.size(); ++k) {
    ASSERT_GE(expected[k], 0)
        << "gfan gave no mixed volume for " << gfan_vector_input(originals[k]);
    for (long long m : magnitudes) {
      System image = sheared_image(rng, originals[k], m);
      long long want = expected[k];
      if (k % 4 == 3) {  // scaled by 2 as well: volume times 2^n
        for (Support& s : image)
          for (Point& p : s)
            for (int& a : p) a *= 2;
        for (std::size_t d = 0; d < image.size(); ++d) want *= 2;
      }
      for (std::int32_t pin : {1000000000, 1300000007, 1700000011}) {
        // The reference search on the first two pins, the homotopy search
        // on the third.
        PipelineRun run;
        run_pipeline(image, ClockPins{pin, 0}, run,
                     pin == 1700000011 ? brevanto::SearchEngine::kHomotopy
                                       : brevanto::SearchEngine::kReference);
        EXPECT_EQ(check_cells(run), "") << system_source(image);
        if (run.exact_mixed_volume == static_cast<unsigned __int128>(want))
          continue;
        ADD_FAILURE() << "magnitude " << m << ", wall " << pin
                      << ": mixed volume " << run.mixed_volume << ", expected "
                      << want << "\n  system " << system_source(image);
        if (++wrong >= 3) return;
      }
    }
  }
}

// Three supports of n = 3 with coordinates near 1000 (volume 143 by exact
// inclusion-exclusion and by gfan); every clock pin must give 143.
TEST(Numerics, SupportsNearAThousandUnderManyClockPins) {
  const System system = {
      {{957, -1267, 101},
       {977, -1149, 307},
       {998, -1015, 490},
       {994, -1035, 437}},
      {{955, -1272, 58},
       {982, -1113, 337},
       {972, -1175, 244},
       {949, -1311, 8},
       {1000, -1000, 500},
       {979, -1127, 294}},
      {{976, -1155, 297},
       {964, -1212, 128},
       {984, -1094, 334},
       {976, -1145, 264},
       {1003, -982, 530},
       {971, -1181, 234},
       {1000, -1000, 500},
       {972, -1165, 211}},
  };
  for (int k = 0; k < 60; ++k) {
    const ClockPins pins{1000000000 + 7777 * k, 13 * k};
    PipelineRun run;
    run_pipeline(system, pins, run,
                 k % 2 == 0 ? brevanto::SearchEngine::kReference
                            : brevanto::SearchEngine::kHomotopy);
    EXPECT_EQ(run.exact_mixed_volume, 143u) << "wall " << pins.wall_seconds;
    EXPECT_EQ(check_cells(run), "") << "wall " << pins.wall_seconds;
  }
}

// A run of the program in a scratch directory on `input`.
struct ProgramRun {
  RunOutput output;
  std::string cell_file;
};

ProgramRun run_program_on(const std::string& input) {
  ProgramRun result;
  const std::string exe = binary_path("brevanto_pinned");
  EXPECT_TRUE(path_exists(exe)) << "build the program first: " << exe;
  const std::string dir = make_scratch_dir();
  EXPECT_EQ(::mkdir((dir + "/bin").c_str(), 0755), 0);
  write_file(dir + "/bin/input.num", input);
  result.output =
      run_binary(exe, {"--wall=1000000000", "--elapsed=0", "--cpu=0"}, dir);
  result.cell_file = read_file(dir + "/MixedCell.dat");
  remove_tree(dir);
  return result;
}

// Three simplices of edge 10^4 in space: mixed volume 10^12, one more digit
// than F13.0 holds; the report and the cell file print it in full.
TEST(Numerics, VolumePastTenToTheTwelvePrintedInFull) {
  const std::string simplex = "0 0 0\n10000 0 0\n0 10000 0\n0 0 10000\n";
  const ProgramRun run =
      run_program_on("3\n4\n4\n4\n" + simplex + simplex + simplex);
  EXPECT_EQ(run.output.status, 0) << run.output.err;
  EXPECT_NE(run.output.out.find(" The mixed volume =   1000000000000.\r\n"),
            std::string::npos)
      << run.output.out;
  EXPECT_EQ(run.cell_file.rfind(" The # of mixed cells =         1\r\n"
                                " The mixed volume =   1000000000000.\r\n",
                                0),
            0u)
      << run.cell_file;
}

// Coordinates outside -999..9999 appear in full in the label list (the unit
// simplex leads the search order).
TEST(Numerics, LabelListShowsWideCoordinatesInFull) {
  const ProgramRun run = run_program_on(
      "2\n3\n3\n"
      "-1000 0\n10000 0\n0 1\n"
      "0 0\n1 0\n0 1\n");
  EXPECT_EQ(run.output.status, 0) << run.output.err;
  // Mixed volume of the triangle (-1000,0),(10000,0),(0,1) with the unit
  // simplex: 11000 (the roots of a degree-11000 polynomial in x).
  EXPECT_NE(run.output.out.find(" The mixed volume =         11000.\r\n"),
            std::string::npos)
      << run.output.out;
  EXPECT_NE(run.cell_file.find("  Label:    point\r\n"
                               "     1 :    0   0\r\n"
                               "     2 :    1   0\r\n"
                               "     3 :    0   1\r\n"
                               " 4 :  -1000 0\r\n"
                               " 5 :  10000 0\r\n"
                               "     6 :    0   1\r\n \r\n"),
            std::string::npos)
      << run.cell_file;
}

// Coordinates at +-(2^31 - 1): differences and sums of coordinates leave the
// 32-bit range and must not wrap. With a = 2^31 - 1 the plane system
// {(-a, 5), (a, -7), (3, 1)}, {(0, 0), (a, 1), (-a, 1)} has mixed volume 24 a
// (area of the Minkowski sum minus both areas), and in space
// {(-a, 0, 0), (a, 0, 0), e_2, e_3} with two unit simplices has 2 a (a
// polynomial of span 2 a in x after eliminating y and z).
TEST(Numerics, CoordinatesAtTheEdgesOfThirtyTwoBits) {
  const int a = 2147483647;
  struct Case {
    System system;
    unsigned long long expected;
  };
  const System simplex3 = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  const std::vector<Case> cases = {
      {{{{-a, 5}, {a, -7}, {3, 1}}, {{0, 0}, {a, 1}, {-a, 1}}},
       24ull * 2147483647ull},
      {{{{-a, 0, 0}, {a, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        simplex3[0],
        simplex3[0]},
       2ull * 2147483647ull},
  };
  for (const Case& c : cases) {
    for (std::int32_t wall : {1000000000, 1262304000, 1500000001}) {
      PipelineRun run;
      run_pipeline(c.system, ClockPins{wall, 0}, run,
                   wall == 1500000001 ? brevanto::SearchEngine::kHomotopy
                                      : brevanto::SearchEngine::kReference);
      EXPECT_EQ(run.exact_mixed_volume,
                static_cast<unsigned __int128>(c.expected))
          << system_source(c.system) << " wall " << wall;
      EXPECT_EQ(check_cells(run), "") << system_source(c.system);
    }
  }
}

// A sheared image of a small system whose last support is wide (so no
// lattice map shrinks it): the floating vertex filter drops the vertex
// (-1009583, 948267, 936211, 70004) of the thin second support; the exact
// check of the filter keeps it.
TEST(Numerics, ExactFilterCheckKeepsAVertexOfAThinSupport) {
  const System system = thin_sheared_system();
  // The default search (exact; its GMP tier runs here). The filter is the
  // same for both engines; the reference search's fixed tolerances do not
  // decide this input (its confirmation stops it with 97).
  PipelineRun run;
  run_pipeline(system, ClockPins{1000000000, 0}, run);
  EXPECT_EQ(run.exact_mixed_volume,
            static_cast<unsigned __int128>(303493904911736ull));
  const std::vector<std::int32_t> vertex = {-1009583, 948267, 936211, 70004};
  bool kept = false;
  for (int j = 0; j < run.point_count && !kept; ++j)
    kept = std::equal(vertex.begin(), vertex.end(), run.points.begin() + 4 * j);
  EXPECT_TRUE(kept);
  EXPECT_EQ(run.point_count, 21);
}

// The supports near a thousand run in reduced coordinates; the cell file
// still lists the user's points (filtered, in search order: the support of
// four points first).
TEST(Numerics, ReducedRunListsTheUsersPoints) {
  const ProgramRun run = run_program_on(
      "3\n4\n6\n8\n"
      "957 -1267 101\n977 -1149 307\n998 -1015 490\n994 -1035 437\n"
      "955 -1272 58\n982 -1113 337\n972 -1175 244\n949 -1311 8\n"
      "1000 -1000 500\n979 -1127 294\n"
      "976 -1155 297\n964 -1212 128\n984 -1094 334\n976 -1145 264\n"
      "1003 -982 530\n971 -1181 234\n1000 -1000 500\n972 -1165 211\n");
  EXPECT_EQ(run.output.status, 0) << run.output.err;
  EXPECT_NE(run.output.out.find(" The mixed volume =           143.\r\n"),
            std::string::npos)
      << run.output.out;
  EXPECT_NE(run.cell_file.find("  Label:    point\r\n"
                               " 1 :  957 -1267 101\r\n"
                               " 2 :  977 -1149 307\r\n"
                               " 3 :  998 -1015 490\r\n"
                               " 4 :  994 -1035 437\r\n"
                               " 5 :  955 -1272 58\r\n"),
            std::string::npos)
      << run.cell_file;
}

}  // namespace
}  // namespace brevanto_test
