#include <cstdint>

#include "enumeration/rebase_support.hpp"
#include "enumeration/search_data.hpp"

namespace brevanto {

bool descend_into_node(SearchData& s, int L, int t, int u, std::int32_t k) {
  const int n = s.n;
  const int N = s.N;
  const int first = s.level_first.vec()(L);
  const int off = level_offset(s, L);
  const IMat chosen = s.chosen.mat(n);
  const IMat relation = s.relation.mat(s.T);
  const IMat level_masks = s.level_masks.mat(s.T);
  const IVec order = s.level_order.vec();

  chosen(L, 1) = t + off;
  chosen(L, 2) = u + off;

  // The narrowed mask over the supports of the later levels (the only
  // entries that the search reads from here on, in the mask and in
  // level_masks(:, L)); every later level keeps at least two candidates,
  // else the pair is rejected at the first level that does not.
  const std::int32_t* rt = &relation(1, t + off);
  const std::int32_t* ru = &relation(1, u + off);
  const std::int32_t* below = &level_masks(1, L - 1);
  std::int32_t* here = &level_masks(1, L);
  std::int32_t* m = s.mask.data();
  for (int lambda = L + 1; lambda <= n; ++lambda) {
    const int support = order(lambda);
    std::int32_t sum = 0;
    for (int q = s.first_labels(support) - 1; q < s.last_labels(support); ++q) {
      const std::int32_t v = below[q] * rt[q] * ru[q];
      m[q] = v;
      here[q] = v;
      sum += v;
    }
    if (sum < 2) return false;
  }

  restore_node(s, L, k);
  s.filled_row_count = s.level_filled.vec()(L);

  // t must hold a row of the restored basis (it does unless the vertex has
  // more than N tight points).
  const IVec basis = s.basis.vec();
  int t_row = 0;
  for (int rho = 1; rho <= N; ++rho) {
    if (basis(rho) == t) t_row = rho;
  }
  if (t_row == 0) return false;

  const IVec seconds = s.second_labels.vec();
  const IVec marks = s.second_marks.vec();
  seconds(L) = u;
  marks(u) = L;

  rebase_support(s, L, t);
  const IVec states = s.states.vec();
  states(t) = -1;
  states(u) = -1;

  // Rows: empty ones; rows of the second points of the chosen pairs of
  // levels 1..L stay with their points; t's row is the base row.
  const IVec movable = s.movable.vec();
  const IVec empty = s.empty.vec();
  s.empty_count = 0;
  s.movable_count = 1;
  for (int rho = 1; rho <= N; ++rho) {
    const int held = basis(rho);
    if (held == 0) {
      empty(++s.empty_count) = rho;
      continue;
    }
    // held is the second point of level lambda <= L exactly when its mark
    // names such a level whose second label is held: marks are written with
    // the second labels on every accepted descent, and a label belongs to
    // one level of the current path only.
    const int lambda = marks(held);
    if (lambda >= 1 && lambda <= L && seconds(lambda) == held) continue;
    if (rho != t_row) movable(++s.movable_count) = rho;
  }
  s.base_row = t_row;
  movable(1) = t_row;

  // Fold every other row of this level's support, u's row included. The
  // restored node's residual bound is carried through the rebase and the
  // folds (its columns of this level were plain).
  const double w_one = search_inverse_norm(s);
  int folded = 0;
  for (int rho = 1; rho <= N; ++rho) {
    if (rho == s.base_row) continue;
    if (basis(rho) >= first) {
      fold_into_base(s, rho);
      ++folded;
    }
  }
  track_search_fold(s, folded, w_one);
  return true;
}

}  // namespace brevanto
