// The vertex state of the linear programs and the kernel's scratch.
//
// Every program of the kernel has the feasible region F = { y in R^N :
// a_j . y >= c_j, j = 1..M }, with the constraint columns a_j read from a
// constraint source (constraint_columns.hpp: real columns, or int32 columns
// with exact real copies) and the right-hand sides c(1..M). A vertex state
// is a point of F together with an explicit inverse of its basis matrix; the
// kernel moves it from vertex to vertex: the start vertex (start_vertex.hpp),
// the completion of empty rows (complete_start_basis.hpp), pricing and the
// ratio tests (ratio_test.hpp, walk_to_optimum.hpp) and the pivot
// (pivot_row.hpp). Its decisive comparisons are in decisions.hpp.
#pragma once

#include <cstdint>
#include <memory>

#include "common/arrays.hpp"
#include "common/table.hpp"

namespace brevanto {

// The per-basis cache of the certified decisions (certified_decisions.hpp).
struct BasisCertificate;
std::shared_ptr<BasisCertificate> make_basis_certificate();

// Whether the ratio test can take the 256-bit path on this processor and
// build (walk_to_optimum.cpp; detected once).
bool wide_ratio_test_available();

// Views of one vertex state, all 1-based and owned by the caller.
//   y(1..N)        supporting vector, feasible: a_j . y >= c_j up to rounding.
//   free_flags(1..M)  > 0 = point j may enter (the source's free_state: 1
//                  for real columns, the point's own label in the search),
//                  0 = it holds a row of the basis, < 0 = it may not enter
//                  (the search's excluded points). The walks of
//                  walk_to_optimum take only free flag 1.
//   inverse        W, N x N, ld N: column rho is row rho of the inverse of the
//                  basis matrix B (column rho of B = a_basis(rho), or e_rho
//                  while row rho is empty). So W(:, rho) . a_basis(q) = 1 for
//                  q = rho and 0 for every other occupied row q, and row rho
//                  of W is e_rho transposed while row rho is empty.
//   basis(1..N)    the point holding each row, 0 = empty row.
// Invariants between operations: every occupied row is tight
// (a_basis(rho) . y = c_basis(rho)); y(rho) = 0 on an empty row; every point
// of the basis list has free flag 0.
struct VertexState {
  DVec y;
  IVec free_flags;
  DMat inverse;
  IVec basis;
};

// Points per block of the ratio test's product sweep.
inline constexpr int kPointBlock = 8;

// row_kinds values: row k of A on the points of one block is general, all
// -1.0, or all 0.0.
inline constexpr std::int32_t kRowGeneral = 0;
inline constexpr std::int32_t kRowMinusOne = 1;
inline constexpr std::int32_t kRowZero = 2;

// Scratch of the kernel and the sweeps, sized once per call:
//   sign_marks(1..M)  +1, -1 or 0 per point (completion only)
//   slopes(1..M)      W(:, r) . a_j of the marked points (completion), or
//                     W(:, i) . a_l of every point (ratio test of a walk)
//   heights(1..M)     y . a_l of every point (ratio test of a walk)
//   products(1..N)    v(l) = W(:, l) . a_e of one pivot
//   objective(1..N)   the pair objective a_i + a_j of a sweep's pair walk;
//                     the kernel itself never writes it.
//   point_rows        the constraint matrix by rows, (ld n_points) x N:
//                     point_rows(l, k) = A(k, l), so row k of A lies
//                     contiguous over the points; row_kinds(k, b) (ld
//                     n_rows) tells whether row k is -1.0 or 0.0 on every
//                     point of block b. Both written by copy_point_rows and
//                     read by the ratio test of a walk.
//   column_norms(1..2) the largest ||a_l||_inf and ||a_l||_1 over the points
//                     of A, written by copy_point_rows.
//   certificate       the per-basis cache of the certified decisions; with
//                     none (nullptr) every decision is the plain floating
//                     comparison.
//   wide_ratio_test   the ratio test runs on 256-bit vectors (else on
//                     128-bit ones; both give the same results bit for bit):
//                     by default where the processor has AVX and the build
//                     does not force the 128-bit path (BREVANTO_FORCE_128BIT).
struct WalkWork {
  IVec sign_marks;
  DVec slopes;
  DVec heights;
  DVec products;
  DVec objective;
  DMat point_rows;
  IMat row_kinds;
  DVec column_norms;
  BasisCertificate* certificate = nullptr;
  bool wide_ratio_test = wide_ratio_test_available();
};

// Owned storage behind a WalkWork for up to n_rows rows and n_points points.
struct WalkWorkStorage {
  Table<std::int32_t> sign_marks;
  Table<double> slopes;
  Table<double> heights;
  Table<double> products;
  Table<double> objective;
  int points = 0;
  Table<double> point_rows;
  int rows = 0;
  Table<std::int32_t> row_kinds;
  Table<double> column_norms;
  std::shared_ptr<BasisCertificate> certificate;

  WalkWorkStorage(int n_rows, int n_points)
      : sign_marks(static_cast<std::size_t>(n_points)),
        slopes(static_cast<std::size_t>(n_points)),
        heights(static_cast<std::size_t>(n_points)),
        products(static_cast<std::size_t>(n_rows)),
        objective(static_cast<std::size_t>(n_rows)),
        points(n_points),
        point_rows(static_cast<std::size_t>(n_rows) *
                   static_cast<std::size_t>(n_points)),
        rows(n_rows),
        row_kinds(static_cast<std::size_t>(n_rows) *
                  (static_cast<std::size_t>(n_points) / kPointBlock + 1)),
        column_norms(2),
        certificate(make_basis_certificate()) {}

  WalkWork view() const {
    return WalkWork{
        sign_marks.vec(),    slopes.vec(),       heights.vec(),
        products.vec(),      objective.vec(),    point_rows.mat(points),
        row_kinds.mat(rows), column_norms.vec(), certificate.get()};
  }
};

// Owned storage behind a VertexState with N rows and M points.
struct VertexStateStorage {
  int rows = 0;
  Table<double> y;
  Table<std::int32_t> free_flags;
  Table<double> inverse;
  Table<std::int32_t> basis;

  VertexStateStorage(int n_rows, int n_points)
      : rows(n_rows),
        y(static_cast<std::size_t>(n_rows)),
        free_flags(static_cast<std::size_t>(n_points)),
        inverse(static_cast<std::size_t>(n_rows) *
                static_cast<std::size_t>(n_rows)),
        basis(static_cast<std::size_t>(n_rows)) {}

  VertexState view() const {
    return VertexState{y.vec(), free_flags.vec(), inverse.mat(rows),
                       basis.vec()};
  }
};

}  // namespace brevanto
