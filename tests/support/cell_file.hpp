// Reading back a cell file ("MixedCell.dat") for the checks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace brevanto_test {

// What a cell file lists, in file order.
struct CellFile {
  std::int32_t cell_count = -1;      // from the count record; -1 if missing
  std::vector<std::int32_t> cells;   // n x (2 listed cells), column-major
  int listed_cells = 0;              // cell blocks found
  std::vector<std::int32_t> points;  // n x (labels listed), column-major
  int listed_points = 0;             // label records found
};

// Parses `text` (CR LF records) for dimension n (at most 40, one record per
// label): the count record, every "k-th cell:" block with its n rows of two
// labels, and the label list after " Label:    point". Returns "" on
// success, else what did not parse (a cell numbered out of order, a short
// block, a label out of sequence).
std::string parse_cell_file(const std::string& text, int n, CellFile& out);

}  // namespace brevanto_test
