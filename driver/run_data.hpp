// Every array of one run, owned by the driver and never released before the
// process ends. Shapes are 1-based and column-major (see common/arrays.hpp).
#pragma once

#include <cstdint>

#include "common/cell_store.hpp"
#include "common/table.hpp"

namespace brevanto {

struct RunData {
  std::int32_t n = 0;                    // dimension = number of supports
  Table<std::int32_t> input_counts;      // n: points of support i in the file
  std::int32_t input_total = 0;          // sum of the input counts (32-bit)
  Table<std::int32_t> input_points;      // n x input_total, file order
  Table<std::int32_t> points;            // n x input_total; 1..point_count used
  Table<std::int32_t> vertex_counts;     // n: kept points per support
  std::int32_t point_count = 0;          // sum of the vertex counts
  Table<double> lifting;                 // point_count lifting values
  Table<std::int32_t> first_labels;      // n: first label of support k
  Table<std::int32_t> last_labels;       // n: last label of support k
  CellStore cells;                       // n x 2 per cell
  Table<std::int64_t> edge_matrix_wide;  // n x n, rebuilt per cell
  Table<__int128> edge_matrix_wider;     // n x n, when 64 bits overflow
  std::int32_t cell_count = 0;
  double mixed_volume = 0.0;
  double cpu_first = 0.0;   // CPU clock before the enumeration
  double cpu_second = 0.0;  // CPU clock after the enumeration
};

// Runs the phases after input: vertex filter, clock seeding and lifting,
// support ordering, cell store, timed enumeration and the volume sum. Expects
// n, input_counts, input_total and input_points set (n >= 1, counts >= 0);
// fills everything else.
void run_phases(RunData& run);

// The running time of the report: second CPU reading minus the first.
inline double running_time(const RunData& run) {
  return run.cpu_second - run.cpu_first;
}

}  // namespace brevanto
