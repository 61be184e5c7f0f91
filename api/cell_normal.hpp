// The exact inner normal of a mixed cell, and whether the lifting ties at
// it.
#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <vector>

#include "api/run_data.hpp"
#include "exact/exact_lifting.hpp"

namespace brevanto {

// What the checks of one run and lifting share (read only, so threads may
// share it): the support of every label, and every lifting value
// weights[j] / 2^shift as a double within a relative 2^-52 of it.
struct CellCheckTable {
  std::vector<int> support_of;  // point_count: the support of label j
  std::vector<double> values;   // point_count
  bool finite = true;           // every value a finite double
  // Every weight in chunk_count chunks of kCellChunkBits bits, all of the
  // weight's sign: weights[j] = sum over t of chunks[j chunk_count + t]
  // 2^(kCellChunkBits t), |chunk| < 2^kCellChunkBits. chunk_count is 0
  // when the weights would need more than kCellMaxChunks.
  std::vector<std::int32_t> chunks;
  int chunk_count = 0;
};

inline constexpr int kCellChunkBits = 30;
inline constexpr int kCellMaxChunks = 8;

// make_cell_check_table: the table of the run's labels and lifting w.
void make_cell_check_table(const RunData& run, const ExactLifting& w,
                           CellCheckTable& table);

// Work space of cell_normal: n x (n + 1) GMP integers, n pivot columns, and
// the check table (the caller's, when `table` is set, else one made here for
// the run and lifting of the first call).
struct CellNormalWork {
  // n x (n + 1), column-major: [E | r], then its fraction-free solution.
  std::vector<mpz_class> matrix;
  std::vector<int> pivots;  // n: the elimination's pivot columns
  // n x (n + chunk_count), column-major: [E | the right sides' chunks], in
  // 64 and 128 bits, solved before the GMP matrix is needed.
  std::vector<std::int64_t> matrix64;
  std::vector<__int128> matrix128;
  mpz_class slack;
  // Scratch of the normal's rounding.
  mpz_class numerator, denominator, quotient, remainder;
  const CellCheckTable* table = nullptr;
  CellCheckTable own;
  bool own_made = false;
  std::vector<double> first;  // n: a row's first point, as doubles
};

// How the lifting meets a cell at its normal.
enum class CellFit {
  kStrict,    // every other point of each support lies strictly above
  kTied,      // some other point lies level with the cell's two points
  kNotLowest  // some point lies below them: not a cell of this lifting
};

// cell_normal: the v (n reals) with <a - b, v> = w(b) - w(a) for every row
// (a, b) of cell k (1-based) of the run's cell store, w the lifting `w`
// (exact integers: w = weights / 2^shift), so that the lifted values
// <p, v> + w(p) of the two points of each row are equal. Solved exactly
// (fraction-free elimination in GMP integers, D = +-det of the rows' edges,
// X = D v; with the right side split in chunks, the elimination runs in
// 64 or 128 bits where those hold it), each entry rounded to the nearest double
// (ties to even;
// +-infinity past the double range). Compares every other point c of each row's
// support with the row's first point a exactly: D (w(c) - w(a)) + <c - a, X>
// has the sign of D (strict), is 0 (tied), or the other sign (not lowest); it
// is decided in doubles with a proved bound on their error, and in GMP only
// where the doubles do not decide it. The edge matrix of a cell is
// nonsingular (its determinant is the cell volume).
CellFit cell_normal(const RunData& run, int k, const ExactLifting& w,
                    CellNormalWork& work, std::vector<double>& normal);

// The same for cell k of `cells` (n x 2 per cell) on `points` (the run's
// points in search order, the user's coordinates), for cells that are not in
// the run's store.
CellFit cell_normal(const RunData& run, CIMat points, CIMat cells, int k,
                    const ExactLifting& w, CellNormalWork& work,
                    std::vector<double>& normal);

}  // namespace brevanto
