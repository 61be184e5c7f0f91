// Exact values at the vertex of a basis, for the decisions that a floating
// value cannot settle.
//
// Every linear program of the relation table and of the search has integer
// constraint columns (held as doubles, so exactly) and right-hand sides that
// are doubles (exact dyadic rationals). The vertex of a basis is therefore a
// rational point, the solution of a small linear system; the helpers here
// solve that system in rational arithmetic (GMP) from the basis list alone,
// never from the floating inverse, so their answers are exact.
#pragma once

#include <gmpxx.h>

#include <vector>

#include "common/arrays.hpp"

namespace brevanto {

// One basis system over N unknowns y(1..N): for every row q (0-based
// q = 0..N-1), either an occupied row, column[q] . y = value[q] (column[q]
// points to N doubles holding integers), or an empty row, y(q) = value[q]
// (column[q] == nullptr).
struct BasisSystem {
  int N = 0;
  std::vector<const double*> column;
  std::vector<double> value;
};

// basis_matrix: the N x N basis matrix B of the system (column q: column[q]
// on an occupied row, e_q on an empty one) as exact rationals, written into
// the first N rows and columns of a (zero before); its transpose when
// `transposed`.
void basis_matrix(const BasisSystem& system, Mat<mpq_class> a, bool transposed);

// exact_slack: the exact value of (a1 . y* - b1) + (a2 . y* - b2), where y*
// is the solution of the basis system, a1 and a2 point to N doubles holding
// integers (a2 may be nullptr: that term is left out) and b1, b2 are
// doubles. Returns false when the system is singular (the basis list does
// not describe a vertex); out is then unset. Otherwise out.sign is the sign
// of the value and out.above tells whether its magnitude exceeds threshold.
struct ExactSlack {
  int sign = 0;
  bool above = false;
};
bool exact_slack(const BasisSystem& system, const double* a1, double b1,
                 const double* a2, double b2, double threshold,
                 ExactSlack& out);

// exact_vertex_is_optimal: whether the vertex y* of the basis system is an
// exact optimum of min g . y over { y : a_l . y >= c_l, l = 1..M } (A: N x M
// column-major doubles holding integers, c: M doubles, g: N doubles holding
// integers): y* satisfies every constraint, and g = sum over the occupied
// rows q of lambda_q column[q] with every lambda_q >= 0 (empty rows take no
// part). False as well when the system is singular.
bool exact_vertex_is_optimal(const BasisSystem& system, int M, const double* A,
                             const double* c, const double* g);

}  // namespace brevanto
