#include <cmath>
#include <cstdint>

#include "common/constants.hpp"
#include "enumeration/search_data.hpp"

namespace brevanto {

// Ranking and one-point pruning of the supports not yet placed.
//
// Lifted value of point q: v_q = p_q(1) x(1) + .. + p_q(n) x(n) + w_q.
// Direction entry of q for row rho: d_q(rho) = p_q . W(1..n, rho). Along an
// open direction the value of q moves at rate d_q(rho); an empty row may be
// moved both ways, a movable row (other than the base row) only forward. A
// candidate k ranked after j can never fall strictly below j when
//   |d_j - d_k| <= kSignTolerance on every empty row and
//   d_j - d_k <= kSignTolerance on every movable row after the first,
// so it is dropped from the candidate mask.
std::int32_t select_next_support(SearchData& s, int L) {
  const int n = s.n;
  const int N = s.N;
  const int M = L + 1;
  const IVec mask = s.mask.vec();
  const DVec x = s.x.vec();
  const DMat W = s.inverse.mat(N);
  const IVec movable = s.movable.vec();
  const IVec empty = s.empty.vec();
  const IVec order = s.level_order.vec();
  const IVec counts = s.level_counts.vec();
  const IVec lfirst = s.level_first.vec();
  const IVec llast = s.level_last.vec();
  const IVec best_label = s.best_label.vec();
  const DVec best_value = s.best_value.vec();
  const DVec values = s.values.vec();
  const DMat directions = s.directions.mat(n);
  const IVec list = s.candidate_list.vec();
  const IVec ccounts = s.candidate_counts.vec();

  const int movable_rows = s.movable_count - 1;  // direction rows 1..this
  const int direction_rows = movable_rows + s.empty_count;

  // The open directions side by side (first n entries of their columns of
  // W), then alpha = x(1..n) as the last column: one pass per candidate
  // forms every direction entry and the lifted value, four sums at a time,
  // each summed over the coordinates in order.
  const DMat open = s.open_directions.mat(n);
  for (int q = 1; q <= direction_rows; ++q) {
    const int row =
        q <= movable_rows ? movable(q + 1) : empty(q - movable_rows);
    for (int a = 1; a <= n; ++a) open(a, q) = W(a, row);
  }
  const int value_column = direction_rows + 1;
  for (int a = 1; a <= n; ++a) open(a, value_column) = x(a);

  for (int lambda = M; lambda <= n; ++lambda) {
    const int support = order(lambda);
    const int off = s.first_labels(support) - 1;
    const int count = counts(lambda);

    // Candidates with their values and direction entries.
    int c = 0;
    for (int t = 1; t <= count; ++t) {
      if (mask(off + t) != 1) continue;
      list(++c) = t;
      const std::int32_t* p = &s.points(1, off + t);
      for (int q = 1; q <= value_column; q += 4) {
        const double* v[4];
        for (int k = 0; k < 4; ++k)
          v[k] = &open(1, q + k <= value_column ? q + k : q);
        double out[4];
        column_dot4(p, v, n, out);
        for (int k = 0; k < 4 && q + k <= direction_rows; ++k)
          directions(q + k, t) = out[k];
        if (value_column - q < 4)
          values(t) = out[value_column - q] + s.lifting(off + t);
      }
    }

    // Exchange selection sort by value, ascending.
    for (int a = 1; a < c; ++a) {
      int smallest = a;
      for (int b = a + 1; b <= c; ++b) {
        if (values(list(b)) < values(list(smallest))) smallest = b;
      }
      if (smallest != a) {
        const std::int32_t tmp = list(a);
        list(a) = list(smallest);
        list(smallest) = tmp;
      }
    }
    if (c >= 1) {
      best_label(lambda) = list(1) + lfirst(M) - 1;
      best_value(lambda) = values(list(1));
    }

    // Pruning against every earlier place, pruned ones included.
    for (int k = 2; k <= c; ++k) {
      const int tk = list(k);
      for (int j = 1; j < k; ++j) {
        const int tj = list(j);
        bool dominates = true;
        for (int q = movable_rows + 1; q <= direction_rows && dominates; ++q) {
          if (std::fabs(directions(q, tj) - directions(q, tk)) >
              kSignTolerance) {
            dominates = false;
          }
        }
        for (int q = 1; q <= movable_rows && dominates; ++q) {
          if (directions(q, tj) - directions(q, tk) > kSignTolerance)
            dominates = false;
        }
        if (dominates) {
          mask(off + tk) = 0;
          break;
        }
      }
    }
  }

  // Candidate counts per level, over the point labels of its support.
  for (int lambda = M; lambda <= n; ++lambda) {
    const int support = order(lambda);
    std::int32_t sum = 0;
    for (int q = s.first_labels(support); q <= s.last_labels(support); ++q)
      sum += mask(q);
    ccounts(lambda) = sum;
  }

  // The mask in force at level L.
  const IMat level_masks = s.level_masks.mat(s.T);
  for (int q = 1; q <= s.T; ++q) level_masks(q, L) = mask(q);

  // The fewest candidates; the first of equal minima wins.
  int best = M;
  for (int lambda = M + 1; lambda <= n; ++lambda) {
    if (ccounts(lambda) < ccounts(best)) best = lambda;
  }
  s.x.vec()(N) = best_value(best);
  const std::int32_t base_point = best_label(best);

  if (best != M) {
    std::int32_t tmp = order(best);
    order(best) = order(M);
    order(M) = tmp;
    tmp = counts(best);
    counts(best) = counts(M);
    counts(M) = tmp;
    llast(M) = llast(L) + counts(M);
    for (int lambda = M + 1; lambda <= n; ++lambda)
      llast(lambda) = llast(lambda - 1) + counts(lambda);
    lfirst(M) = lfirst(L) + counts(L);
    for (int lambda = M + 1; lambda <= n; ++lambda)
      lfirst(lambda) = llast(lambda - 1) + 1;
  }
  return base_point;
}

}  // namespace brevanto
