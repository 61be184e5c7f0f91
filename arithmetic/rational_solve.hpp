// Gauss-Jordan elimination over exact rationals (GMP), for the systems whose
// data are rationals (doubles taken exactly) and for the simplex tableaux
// that pivot on them.
#pragma once

#include <gmpxx.h>

#include "common/arrays.hpp"

namespace brevanto {

// rational_pivot: one Gauss-Jordan step on the rows x cols matrix a (1-based,
// column-major): row r is divided by its entry in column c (nonzero), then
// every other row s with a(s, c) != 0 loses a(s, c) times row r. Only the
// columns first..cols are touched: the caller knows row r is 0 before
// `first` (1 for the whole row).
void rational_pivot(int rows, int cols, Mat<mpq_class> a, int r, int c,
                    int first);

// rational_solve: solves A X = B for a = [A | B] in place, A the first n
// columns (n x n), B the columns n + 1..cols: A becomes the identity and B
// becomes X. The pivot of column k is the first row at or below row k with a
// nonzero entry there (rows exchanged). False when A is singular; a is then
// partly reduced.
bool rational_solve(int n, int cols, Mat<mpq_class> a);

}  // namespace brevanto
