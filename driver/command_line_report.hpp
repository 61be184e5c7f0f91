// The reports of the command line: the plain report ("key: value" lines)
// and the JSON object. Every line ends in LF.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "brevanto/brevanto.hpp"

namespace brevanto {

// What one run of the command line found.
struct CommandLineResult {
  std::vector<std::string> variables;  // polynomial input only, else empty
  Supports supports;                   // as read, in the user's order
  MixedCells cells;                    // in the user's terms
  // The number of cells; cells.cells holds them only when the report lists
  // them or the start solutions need them.
  std::int64_t cell_count = 0;
  std::uint32_t seed = 0;       // the lifting's seed
  double seconds = 0.0;         // elapsed time of the computation
  std::string cell_file;        // the --cells path, "" without one
  bool stable = false;          // --stable: the two counts below
  Volume stable_mixed_volume;   // roots in C^n
  Volume shifted_mixed_volume;  // the origin added to every support
};

// The plain report:
//   n: N
//   variables: x y z          (polynomial input)
//   mixed volume: V
//   stable mixed volume: S    (with --stable)
//   shifted mixed volume: B   (with --stable)
//   mixed cells: C
//   seed: S
//   seconds: T                (three decimals)
//   cell file: PATH           (with --cells)
// and with `with_cells` one line per cell, in the order found:
//   cell K: volume V; pairs i j, i j, ...; normal a b ...
// (pairs: per equation the two points as 0-based indices into its
// support). `quiet`: the digits of V alone (of S with --stable).
std::string plain_report(const CommandLineResult& result, bool with_cells,
                         bool quiet);

// The JSON object: n, variables (polynomial input), supports, mixed_volume
// (an exact integer), stable_mixed_volume and shifted_mixed_volume (with
// --stable), cells (the count), seed, seconds; with `with_cells`
// also mixed_cells ({"volume", "normal", "pairs"} per cell) and lifting
// (per point, null where the point takes no part).
std::string json_report(const CommandLineResult& result, bool with_cells);

// The same reports in parts, for cells that are not kept: the plain report
// without cells then one append_plain_cell per cell; json_report_head, one
// append_json_cell per cell, json_report_tail (k: the cell's number, from 1).
void append_plain_cell(std::string& out, std::int64_t k, const Cell& cell);
std::string json_report_head(const CommandLineResult& result, bool with_cells);
void append_json_cell(std::string& out, std::int64_t k, const Cell& cell);
std::string json_report_tail(const CommandLineResult& result, bool with_cells);

}  // namespace brevanto
