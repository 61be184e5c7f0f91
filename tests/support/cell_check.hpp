// An independent check of the cells a run lists, written from the
// definition of a mixed cell and not from the search.
#pragma once

#include <string>

#include "pipeline_run.hpp"

namespace brevanto_test {

// Checks every listed cell of `run`:
// - it has one row per support: the two labels of a row are distinct points
//   of one support, and every support owns exactly one row;
// - its edge matrix (column i = first point of row i minus the second) is
//   nonsingular; its volume is |det|, taken exactly in 128-bit integers;
// - it is a genuine mixed cell of the lifting: the inner normal alpha that
//   makes the two lifted points of every row level (an n x n linear system)
//   makes them the lowest lifted points of their support, every other point
//   of the support at or above them;
// - no cell is listed twice;
// and that the cell volumes add up to the reported mixed volume.
// Returns "" when all holds, else a description of the first fault.
std::string check_cells(const PipelineRun& run);

}  // namespace brevanto_test
