#include <gmpxx.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "common/constants.hpp"
#include "enumeration/real_pairs.hpp"
#include "enumeration/search_data.hpp"
#include "enumeration/search_exact.hpp"
#include "exact/exact_value.hpp"
#include "simplex/basis_error.hpp"
#include "simplex/decisions.hpp"

namespace brevanto {

namespace {

// The exact lifted values p_q . alpha* + w_q and direction entries
// p_q . W*(1..n, rho) of one level's candidates at the basis list (places
// by the slot of the candidate's first place, i.e. ascending t), formed on
// the first uncertain decision of the level.
struct ExactCandidates {
  bool formed = false;
  std::vector<mpq_class> values;   // by slot
  std::vector<mpq_class> entries;  // rows x slots, by slot
};

void form_exact_candidates(const SearchData& s, const ExactBasis& exact,
                           int off, int c, const std::int32_t* by_slot,
                           const int* columns, int rows, ExactCandidates& out) {
  const int n = s.n;
  std::vector<double> a(static_cast<std::size_t>(s.N), 0.0);
  out.values.assign(c, mpq_class(0));
  out.entries.assign(static_cast<std::size_t>(c) * rows, mpq_class(0));
  for (int k = 0; k < c; ++k) {
    const double* p = &s.points_real.mat(n)(1, off + by_slot[k]);
    for (int i = 0; i < n; ++i) a[i] = p[i];
    exact.height(a.data(), out.values[k]);
    out.values[k] += exact_value(s.lifting(off + by_slot[k]));
    for (int q = 0; q < rows; ++q)
      exact.direction_product(
          a.data(), columns[q],
          out.entries[static_cast<std::size_t>(k) * rows + q]);
  }
  out.formed = true;
}

}  // namespace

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
//
// Exact re-decisions (search_exact.hpp): the ranking stands when every two
// neighbours of the ranked values are certainly apart (so the exact values
// rank the same way), else the sort is made again on the exact values at
// the basis list; each pruning test is bracketed by the same test at
// kSignTolerance -+ the bound of its direction entries, and a candidate for
// which the two brackets disagree is decided on the exact entries.
std::int32_t select_next_support(SearchData& s, int L) {
  BasisError error = search_vertex_error(s);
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
  const IVec best_label = s.select_work.best_label.vec();
  const DVec best_value = s.select_work.best_value.vec();
  const IVec ccounts = s.select_work.candidate_counts.vec();
  const IMat level_masks = s.level_masks.mat(s.T);
  std::int32_t* list =
      s.select_work.candidate_list.data();  // labels t, by place
  std::int32_t* slot =
      s.select_work.candidate_slots.data();           // entry slot, by place
  double* values = s.select_work.values.data();       // lifted value, by place
  double* entries = s.select_work.directions.data();  // stride S, by slot

  const int movable_rows = s.movable_count - 1;  // direction rows 0..this-1
  const int direction_rows = movable_rows + s.empty_count;

  // The open directions (first n entries of their columns of W), then
  // alpha = x(1..n), as the columns of an n x S row-major table padded with
  // zero columns to a multiple of 4: entry (a, q) at open[a * S + q].
  const int S = (direction_rows + 1 + 3) / 4 * 4;
  double* open = s.select_work.open_directions.data();
  // The open directions' columns of W, and the brackets of the pruning
  // tests: kSignTolerance -+ the bound of a difference of two entries.
  int* const columns = s.select_work.open_columns.data();
  double* const low = s.select_work.brackets.data();
  double* const high = low + N;
  constexpr double unit = kUnitRoundoff;
  // ||W(:, col)||_1 of the open columns, for the brackets.
  double* const column_norms = s.select_work.column_norms.data();
  for (int q = 0; q < direction_rows; ++q) {
    const int col =
        q < movable_rows ? movable(q + 2) : empty(q - movable_rows + 1);
    columns[q] = col;
    double w_one = 0.0;
    for (int a = 1; a <= N; ++a) w_one += std::fabs(W(a, col));
    column_norms[q] = bound_up(w_one);
  }
  double value_error = HUGE_VAL;
  const auto form_brackets = [&]() {
    for (int q = 0; q < direction_rows; ++q) {
      const double slack =
          error.valid ? bound_up(2.0 * search_direction_error(
                                           error, s.exact.gamma,
                                           s.exact.point_inf, column_norms[q]) +
                                 4 * unit * kSignTolerance)
                      : HUGE_VAL;
      low[q] = kSignTolerance - slack;
      high[q] = kSignTolerance + slack;
    }
    value_error = error.valid ? height_error(error, N, s.exact.point_one,
                                             s.exact.point_inf)
                              : HUGE_VAL;
  };
  form_brackets();
  // A decision that the carried bounds leave uncertain is tried once more
  // on the bounds of a full residual (W and x unchanged) before the exact
  // basis; returns whether the bounds changed.
  const auto sharpen = [&]() {
    if (s.exact.full) return false;
    search_full_basis_error(s);
    error = search_vertex_error(s);
    form_brackets();
    return true;
  };
  for (int a = 0; a < n; ++a) {
    double* row = open + static_cast<std::ptrdiff_t>(a) * S;
    for (int q = 0; q < direction_rows; ++q) {
      const int col =
          q < movable_rows ? movable(q + 2) : empty(q - movable_rows + 1);
      row[q] = W(a + 1, col);
    }
    row[direction_rows] = x(a + 1);
    for (int q = direction_rows + 1; q < S; ++q) row[q] = 0.0;
  }

  for (int lambda = M; lambda <= n; ++lambda) {
    const int support = order(lambda);
    const int off = s.first_labels(support) - 1;
    const int count = counts(lambda);

    // Candidates in ascending t; `held` sums the mask over the support.
    int c = 0;
    std::int32_t held = 0;
    for (int t = 1; t <= count; ++t) {
      const std::int32_t m = mask(off + t);
      held += m;
      list[c] = t;
      c += m == 1 ? 1 : 0;
    }

    // Direction entries and lifted values, two candidates and four columns
    // at a time; every entry is the sum over the coordinates a = 1..n in
    // order, p_q(a) times the column entry. An odd last candidate is paired
    // with itself (its twin goes to the spare slot c).
    for (int k = 0; k < c; k += 2) {
      const double* p0 = &s.points_real.mat(n)(1, off + list[k]);
      const double* p1 =
          k + 1 < c ? &s.points_real.mat(n)(1, off + list[k + 1]) : p0;
      double* out0 = entries + static_cast<std::ptrdiff_t>(k) * S;
      double* out1 = out0 + S;
      for (int qb = 0; qb < S; qb += 4) {
        RealPair a01 = splat_pair(0.0), a23 = splat_pair(0.0);
        RealPair b01 = splat_pair(0.0), b23 = splat_pair(0.0);
        for (int a = 0; a < n; ++a) {
          const double* o = open + static_cast<std::ptrdiff_t>(a) * S + qb;
          const RealPair o01 = load_pair(o);
          const RealPair o23 = load_pair(o + 2);
          const RealPair u = splat_pair(p0[a]);
          const RealPair v = splat_pair(p1[a]);
          a01 += u * o01;
          a23 += u * o23;
          b01 += v * o01;
          b23 += v * o23;
        }
        store_pair(out0 + qb, a01);
        store_pair(out0 + qb + 2, a23);
        store_pair(out1 + qb, b01);
        store_pair(out1 + qb + 2, b23);
      }
    }
    for (int k = 0; k < c; ++k) {
      slot[k] = k;
      values[k] = entries[static_cast<std::ptrdiff_t>(k) * S + direction_rows] +
                  s.lifting(off + list[k]);
    }

    // Exchange selection sort of list, slot and values together, ascending
    // by less(b, smallest) on places.
    const auto selection_sort = [&](const auto& less) {
      for (int a = 0; a + 1 < c; ++a) {
        int smallest = a;
        for (int b = a + 1; b < c; ++b) {
          smallest = less(b, smallest) ? b : smallest;
        }
        // Exchanged unconditionally: with smallest = a it changes nothing.
        std::int32_t tmp = list[a];
        list[a] = list[smallest];
        list[smallest] = tmp;
        tmp = slot[a];
        slot[a] = slot[smallest];
        slot[smallest] = tmp;
        const double v = values[a];
        values[a] = values[smallest];
        values[smallest] = v;
      }
    };
    selection_sort([&](int b, int m) { return values[b] < values[m]; });
    // Certain when neighbours are apart by more than both errors (then all
    // exact values differ and rank alike); else the same sort on the exact
    // values, from the first order (ascending t).
    ExactCandidates exact_values;
    const ExactBasis* exact = nullptr;
    const auto ranks = [&]() {
      bool apart = error.valid;
      for (int a = 0; apart && a + 1 < c; ++a) {
        apart = values[a + 1] - values[a] >
                bound_up(2.0 * value_error +
                         3 * unit *
                             (std::fabs(values[a]) + std::fabs(values[a + 1])));
      }
      return apart;
    };
    bool ranked = ranks();
    if (!ranked && c >= 2 && sharpen()) ranked = ranks();
    if (!ranked && c >= 2 && (exact = search_exact_basis(s)) != nullptr) {
      std::vector<std::int32_t> by_slot(c);
      for (int k = 0; k < c; ++k) by_slot[slot[k]] = list[k];
      form_exact_candidates(s, *exact, off, c, by_slot.data(), columns,
                            direction_rows, exact_values);
      std::vector<std::int32_t> before(list, list + c);
      for (int k = 0; k < c; ++k) {
        list[k] = by_slot[k];
        slot[k] = k;
        values[k] =
            entries[static_cast<std::ptrdiff_t>(k) * S + direction_rows] +
            s.lifting(off + list[k]);
      }
      selection_sort([&](int b, int m) {
        return exact_values.values[slot[b]] < exact_values.values[slot[m]];
      });
      bool changed = false;
      for (int k = 0; k < c; ++k) changed |= before[k] != list[k];
      trace_search_exact("select-rank", changed);
    }
    if (c >= 1) {
      best_label(lambda) = list[0] + lfirst(M) - 1;
      best_value(lambda) = values[0];
    }

    // Pruning against every earlier place, pruned ones included.
    std::int32_t pruned = 0;
    // Each test runs at both brackets: the floating test at
    // kSignTolerance (agrees_within_tolerance, not_above_by_tolerance)
    // lies between them, so where they agree it is certain.
    for (int k = 1; k < c; ++k) {
      const double* dk = entries + static_cast<std::ptrdiff_t>(slot[k]) * S;
      // Both brackets in one pass over the rows of each earlier place; an
      // earlier place that surely dominates k decides k (dominated for
      // certain), so the pass stops there.
      bool surely = false;
      bool maybe = false;
      const auto bracket = [&]() {
        surely = false;
        maybe = false;
        for (int j = 0; j < k && !surely; ++j) {
          const double* dj = entries + static_cast<std::ptrdiff_t>(slot[j]) * S;
          bool may = true;
          bool sure = true;
          for (int q = movable_rows; q < direction_rows; ++q) {
            const double d = std::fabs(dj[q] - dk[q]);
            may &= !(d > high[q]);
            sure &= !(d > low[q]);
          }
          for (int q = 0; q < movable_rows; ++q) {
            const double d = dj[q] - dk[q];
            may &= !(d > high[q]);
            sure &= !(d > low[q]);
          }
          maybe |= may;
          surely |= sure;
        }
      };
      bracket();
      if (surely != maybe && sharpen()) bracket();
      bool dominated = surely;
      if (surely != maybe) {
        if (exact == nullptr) exact = search_exact_basis(s);
        if (exact != nullptr) {
          if (!exact_values.formed) {
            std::vector<std::int32_t> by_slot(c);
            for (int a = 0; a < c; ++a) by_slot[slot[a]] = list[a];
            form_exact_candidates(s, *exact, off, c, by_slot.data(), columns,
                                  direction_rows, exact_values);
          }
          const mpq_class tol(kSignTolerance);
          const mpq_class* ek =
              &exact_values
                   .entries[static_cast<std::size_t>(slot[k]) * direction_rows];
          dominated = false;
          for (int j = 0; j < k && !dominated; ++j) {
            const mpq_class* ej =
                &exact_values.entries[static_cast<std::size_t>(slot[j]) *
                                      direction_rows];
            bool dominates = true;
            for (int q = movable_rows; q < direction_rows && dominates; ++q)
              dominates = abs(ej[q] - ek[q]) <= tol;
            for (int q = 0; q < movable_rows && dominates; ++q)
              dominates = ej[q] - ek[q] <= tol;
            dominated = dominates;
          }
          // The floating test itself, for the trace.
          bool floating = false;
          for (int j = 0; j < k; ++j) {
            const double* dj =
                entries + static_cast<std::ptrdiff_t>(slot[j]) * S;
            bool dominates = true;
            for (int q = movable_rows; q < direction_rows; ++q)
              dominates &= agrees_within_tolerance(dj[q], dk[q]);
            for (int q = 0; q < movable_rows; ++q)
              dominates &= not_above_by_tolerance(dj[q], dk[q]);
            floating |= dominates;
          }
          trace_search_exact("select-prune", dominated != floating);
        }
      }
      // A candidate's mask entry is 1; a dominated one drops to 0.
      mask(off + list[k]) = dominated ? 0 : 1;
      pruned += dominated ? 1 : 0;
    }

    // Candidate count of the level; the mask of its support in force at
    // level L.
    ccounts(lambda) = held - pruned;
    for (int t = 1; t <= count; ++t) level_masks(off + t, L) = mask(off + t);
  }

  // The fewest candidates; the first of equal minima wins.
  int best = M;
  for (int lambda = M + 1; lambda <= n; ++lambda) {
    if (ccounts(lambda) < ccounts(best)) best = lambda;
  }
  s.x.vec()(N) = best_value(best);
  forget_search_vertex(s);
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
