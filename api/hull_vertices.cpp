/*
 * Reduces each support to the points that the run's filter keeps and returns their zero-based
 * indices in the caller's own numbering, traced back from the filtered labels.
 */
#include <cstddef>
#include <vector>

#include "api/guard_call.hpp"
#include "api/load_supports.hpp"
#include "api/run_control.hpp"
#include "api/run_data.hpp"
#include "api/trace_labels.hpp"
#include "brevanto/brevanto.hpp"

namespace brevanto {

std::vector<std::vector<std::size_t>> hull_vertices(const Supports& supports) {
  return hull_vertices(supports, Options{});
}

std::vector<std::vector<std::size_t>> hull_vertices(const Supports& supports,
                                                    const Options& options) {
  return guard_call([&] {
    RunData run;
    RunControl control(run, options);
    control.check();
    load_supports(supports, run);
    // Runs without volume_only, since that mode may keep points of large supports that are not
    // vertices.
    filter_run_supports(run);
    control.check();
    // Sized up front because origin.support indexes it directly below.
    std::vector<std::vector<std::size_t>> vertices(supports.size());
    // Labels follow input order within each support.
    for (const LabelOrigin& origin : trace_filtered_labels(run)) {
      vertices[origin.support].push_back(origin.index);
    }
    return vertices;
  });
}

}  // namespace brevanto
