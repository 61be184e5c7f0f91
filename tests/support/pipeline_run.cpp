/*
 * Lays a list of supports out as the flat, 1-based arrays of a RunData, runs the phases on it, and
 * copies the results into vectors that the caller keeps. The clocks must be pinned before
 * run_phases and are released right after it. The mixed volume shorthand goes through the same
 * run, and the text writer walks the same nested lists.
 */
#include "pipeline_run.hpp"

#include <cstddef>
#include <cstdlib>
#include <sstream>

#include "api/run_data.hpp"
#include "common/cell_store.hpp"
#include "common/platform.hpp"

namespace brevanto_test {

void run_pipeline(const System& system, ClockPins pins, PipelineRun& out,
                  brevanto::SearchEngine engine) {
  using namespace brevanto;
  RunData run;
  run.settings.engine = engine;
  const int n = static_cast<int>(system.size());
  run.n = n;
  run.input_counts.allocate(static_cast<std::size_t>(n));
  std::int32_t total = 0;
  for (int k = 1; k <= n; ++k) {
    run.input_counts.vec()(k) = static_cast<std::int32_t>(system[k - 1].size());
    total += run.input_counts.vec()(k);
  }
  run.input_total = total;
  // The product is taken in size_t, so that n times total cannot overflow an int.
  run.input_points.allocate(static_cast<std::size_t>(n) *
                            static_cast<std::size_t>(total));
  const IMat input = run.input_points.mat(n);
  // The column number runs on across supports: with 3 and 2 points, support 2 fills columns 4 and
  // 5. Every point must hold at least n coordinates.
  int column = 0;
  for (const Support& support : system) {
    for (const Point& p : support) {
      ++column;
      for (int a = 1; a <= n; ++a) input(a, column) = p[a - 1];
    }
  }

  platform_pin_wall_seconds(pins.wall_seconds);
  platform_pin_elapsed_ms(pins.elapsed_ms);
  run_phases(run);
  platform_unpin_clocks();

  out.n = n;
  out.point_count = run.point_count;
  const int T = run.point_count;
  out.points.assign(run.points.data(),
                    run.points.data() + static_cast<std::ptrdiff_t>(n) * T);
  out.lifting.assign(run.lifting.data(), run.lifting.data() + T);
  out.first_labels.assign(run.first_labels.data(), run.first_labels.data() + n);
  out.last_labels.assign(run.last_labels.data(), run.last_labels.data() + n);
  out.cell_count = run.cell_count;
  const std::int32_t* cells = cell_store_view(run.cells).p;
  out.cells.assign(cells,
                   cells + static_cast<std::ptrdiff_t>(n) * 2 * run.cell_count);
  // strtod rounds from the full decimal digits, so the sum may be wider than any built-in integer.
  out.mixed_volume =
      std::strtod(brevanto::decimal_digits(run.mixed_volume).c_str(), nullptr);
  out.exact_mixed_volume = run.mixed_volume;
}

double pipeline_mixed_volume(const System& system, ClockPins pins) {
  PipelineRun run;
  run_pipeline(system, pins, run);
  return run.mixed_volume;
}

std::string system_source(const System& system) {
  std::ostringstream text;
  text << "{";
  for (std::size_t k = 0; k < system.size(); ++k) {
    // The separator goes before each item but the first, so an empty list prints as {}.
    text << (k ? ", " : "") << "{";
    for (std::size_t q = 0; q < system[k].size(); ++q) {
      text << (q ? ", " : "") << "{";
      for (std::size_t a = 0; a < system[k][q].size(); ++a) {
        text << (a ? ", " : "") << system[k][q][a];
      }
      text << "}";
    }
    text << "}";
  }
  text << "}";
  return text.str();
}

}  // namespace brevanto_test
