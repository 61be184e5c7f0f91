// In-process runs of the whole computation (vertex filter to volume sum)
// on a system given as lists of points, with the lifting pinned.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "api/search_engine.hpp"
#include "common/mixed_volume.hpp"

namespace brevanto_test {

using Point = std::vector<int>;
using Support = std::vector<Point>;
using System = std::vector<Support>;  // n supports of points in Z^n

// The clock readings that fix the lifting of a run.
struct ClockPins {
  std::int32_t wall_seconds = 1000000000;
  std::int32_t elapsed_ms = 0;
};

// What a run leaves for the checks, in the labels after the support ordering.
struct PipelineRun {
  int n = 0;
  int point_count = 0;
  std::vector<std::int32_t> points;        // n x point_count, column-major
  std::vector<double> lifting;             // point_count
  std::vector<std::int32_t> first_labels;  // n: first label of support k
  std::vector<std::int32_t> last_labels;   // n
  std::int32_t cell_count = 0;
  std::vector<std::int32_t> cells;  // n x (2 cell_count), column-major
  double mixed_volume = 0.0;        // the exact sum, rounded to a double
  brevanto::MixedVolume exact_mixed_volume;  // the exact sum
};

// Pins the wall and elapsed clocks to `pins`, runs every phase after input
// through run_phases (the run's random source starts in its initial state)
// and copies the results into `out`. The clocks are unpinned afterwards.
// `engine` forces a search (the run's RunSettings::engine).
void run_pipeline(
    const System& system, ClockPins pins, PipelineRun& out,
    brevanto::SearchEngine engine = brevanto::SearchEngine::kAutomatic);

// Shorthand: the mixed volume alone.
double pipeline_mixed_volume(const System& system, ClockPins pins);

// The system as C++ source text ({{{0, 0}, {1, 0}}, ...}), for messages
// that a regression test can be written from.
std::string system_source(const System& system);

}  // namespace brevanto_test
