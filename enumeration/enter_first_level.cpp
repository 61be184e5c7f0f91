#include <cstdint>

#include "enumeration/rebase_support.hpp"
#include "enumeration/search_data.hpp"

namespace brevanto {

bool enter_first_level(SearchData& s, int i, int j) {
  const int N = s.N;
  const EdgeTables& edges = s.edges.views;
  const std::int32_t e = edges.number(i, j);
  if (e <= 0) return false;

  // The entry must hold both points of the pair in its basis list.
  bool holds_i = false;
  bool holds_j = false;
  for (int rho = 1; rho <= N; ++rho) {
    holds_i = holds_i || edges.basis(rho, e) == i;
    holds_j = holds_j || edges.basis(rho, e) == j;
  }
  if (!holds_i || !holds_j) return false;

  // Load the stored vertex.
  s.filled_row_count = s.level_filled.vec()(1);
  const DVec x = s.x.vec();
  const IVec basis = s.basis.vec();
  const DMat W = s.inverse.mat(N);
  const std::int64_t first_column = static_cast<std::int64_t>(e - 1) * N;
  for (int rho = 1; rho <= N; ++rho) {
    x(rho) = edges.point(rho, e);
    basis(rho) = edges.basis(rho, e);
    for (int a = 1; a <= N; ++a) {
      W(a, rho) = edges.inverse(a, static_cast<int>(first_column + rho));
    }
  }
  const IVec states = s.states.vec();
  for (int k = 1; k <= s.m1; ++k) states(k) = edges.state(k, e) != 0 ? k : 0;

  s.second_labels.vec()(1) = j;
  s.second_marks.vec()(j) = 1;
  rebase_support(s, 1, i);
  states(i) = -1;
  states(j) = -1;

  // Rows: empty ones, j's row (kept out of the movable list), the base row
  // (i's) first among the movable ones.
  const IVec movable = s.movable.vec();
  const IVec empty = s.empty.vec();
  s.empty_count = 0;
  s.movable_count = 1;
  int j_row = 0;
  for (int rho = 1; rho <= N; ++rho) {
    const int held = basis(rho);
    if (held == 0) {
      empty(++s.empty_count) = rho;
    } else if (held == j) {
      j_row = rho;
    } else if (held == i) {
      s.base_row = rho;
    } else {
      movable(++s.movable_count) = rho;
    }
  }
  movable(1) = s.base_row;

  // Fold: the movable rows after the first in list order, then j's row.
  for (int q = 2; q <= s.movable_count; ++q) fold_into_base(s, movable(q));
  fold_into_base(s, j_row);
  forget_search_basis(s);
  return true;
}

}  // namespace brevanto
