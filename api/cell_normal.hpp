// The inner normal of a mixed cell.
#pragma once

#include <vector>

#include "api/run_data.hpp"

namespace brevanto {

// Work space of cell_normal: n x n and n long doubles.
struct CellNormalWork {
  std::vector<long double> matrix;  // n x n, row-major
  std::vector<long double> rhs;     // n
};

// cell_normal: the v (n reals) with <a - b, v> = w(b) - w(a) for every row
// (a, b) of cell k (1-based) of the run's cell store, w the lifting: the
// lifted values <p, v> + w(p) of the two points of each row are equal.
// Gaussian elimination with partial pivoting (first largest pivot) in long
// double, the result rounded to double. The edge matrix of a cell is
// nonsingular (its determinant is the cell volume).
void cell_normal(const RunData& run, int k, CellNormalWork& work,
                 std::vector<double>& normal);

}  // namespace brevanto
