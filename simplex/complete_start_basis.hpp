// Completion of a feasible start point into a vertex, row by row.
#pragma once

#include <cstdint>

#include "common/arrays.hpp"
#include "simplex/vertex_state.hpp"

namespace brevanto {

// How the completion forms its inner products.
enum class StartProducts {
  // Rows 1..N-1 are all empty on entry (only row N is occupied): column r of
  // W is zero in rows 1..r-1 and y is zero in rows 1..r whenever row r is
  // handled, so products, moves and column updates skip those rows. The
  // results equal those of kFull.
  kTriangular,
  // Every product and update runs over all N rows (warm starts).
  kFull,
};

// complete_start_basis: fills the empty rows r = N-1, N-2, ..., 1 of the walk
// state where a free point can take them; row N is never examined (the
// caller has occupied it).
//   A: N x M constraint columns (ld N); c(1..M) right-hand sides.
//   state: feasible point with its inverse; written in place.
//   filled_row_count: increased by 1 for every row filled.
//   work: sign_marks(1..M), slopes(1..M), products(1..N) are overwritten.
// For an empty row r: d_j = W(:, r) . a_j over the free points j in index
// order; d_j > kSignTolerance blocks the backward move, d_j < -kSignTolerance
// the forward move, other points take no part. With no blocking point the row
// stays empty. Otherwise the direction with fewer blocking points is taken, a
// tie going forward; the ratio test starts at kSearchStart and takes the first
// point in index order among equal ratios. Then y moves to that point, which
// takes row r, and W is updated by the pivot on row r.
// kTriangular requires rows 1..N-1 empty on entry (fatal internal error
// otherwise).
void complete_start_basis(int N, int M, CDMat A, CDVec c,
                          const VertexState& state,
                          std::int32_t& filled_row_count,
                          StartProducts products, const WalkWork& work);

// complete_row: the step of complete_start_basis for one empty row r (the
// same rules); returns false, with only the sign marks written, when no
// free point has a slope beyond kSignTolerance (row r stays empty). With
// kTriangular, column r of W must be zero above row r with W(r, r) = 1 and
// y zero in rows 1..r. A ratio test without an entering point (a NaN slope
// or ratio) is a fatal internal error.
bool complete_row(int N, int M, CDMat A, CDVec c, const VertexState& state,
                  int r, StartProducts products, const WalkWork& work);

}  // namespace brevanto
