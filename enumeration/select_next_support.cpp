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

// The candidates of one level while it is ranked and pruned: `c` of them
// (labels t of the level's support, whose labels start after `off`), the
// exact basis once a decision asked for it, and the exact values, formed on
// the level's first uncertain decision.
struct LevelCandidates {
  int off = 0;
  int count = 0;          // points of the support
  int c = 0;              // candidates (mask 1)
  std::int32_t held = 0;  // the mask summed over the support
  const ExactBasis* exact = nullptr;
  ExactCandidates exact_values;
};

// One call of select_next_support: the views of the search data at level
// L, the open directions of the basis, and the brackets of its decisions.
class NextSupportSelection {
 public:
  NextSupportSelection(SearchData& s, int L);
  // Every level M..n ranked and pruned, the level of fewest candidates
  // moved to place M; returns its base point's label.
  std::int32_t select();

 private:
  void take_open_columns();
  void form_brackets();
  bool sharpen();
  void pack_open_directions();
  void rank_and_prune(int lambda);
  void gather_candidates(LevelCandidates& level);
  void form_direction_entries(const LevelCandidates& level);
  void take_lifted_values(const LevelCandidates& level);
  template <class Less>
  void selection_sort(int c, const Less& less);
  bool neighbours_apart(int c) const;
  void rank(LevelCandidates& level);
  std::vector<std::int32_t> form_exact_values(LevelCandidates& level);
  void rank_exactly(LevelCandidates& level);
  bool dominated(LevelCandidates& level, int k);
  void bracket(int k, bool& surely, bool& maybe) const;
  bool exactly_dominated(const LevelCandidates& level, int k) const;
  bool floating_dominated(int k) const;
  int fewest_candidates() const;
  void move_to_place(int best);

  SearchData& s_;
  const int n_;
  const int N_;
  const int L_;
  const int M_;
  BasisError error_;
  const IVec mask_;
  const DMat W_;
  const IVec movable_;
  const IVec empty_;
  const IVec order_;
  const IVec counts_;
  const IVec level_first_;
  const IVec level_last_;
  const IVec best_label_;
  const DVec best_value_;
  const IVec candidate_counts_;
  const IMat level_masks_;
  std::int32_t* const list_;  // labels t, by place
  std::int32_t* const slot_;  // entry slot, by place
  double* const values_;      // lifted value, by place
  double* const entries_;     // stride S, by slot
  const int movable_rows_;    // direction rows 0..this-1
  const int direction_rows_;
  // The open directions (first n entries of their columns of W), then
  // alpha = x(1..n), as the columns of an n x S row-major table padded with
  // zero columns to a multiple of 4: entry (a, q) at open[a * S + q].
  const int S_;
  double* const open_;
  // The open directions' columns of W, and the brackets of the pruning
  // tests: kSignTolerance -+ the bound of a difference of two entries.
  int* const columns_;
  double* const low_;
  double* const high_;
  // ||W(:, col)||_1 of the open columns, for the brackets.
  double* const column_norms_;
  double value_error_ = HUGE_VAL;
};

NextSupportSelection::NextSupportSelection(SearchData& s, int L)
    : s_(s),
      n_(s.n),
      N_(s.N),
      L_(L),
      M_(L + 1),
      error_(search_vertex_error(s)),
      mask_(s.mask.vec()),
      W_(s.inverse.mat(s.N)),
      movable_(s.movable.vec()),
      empty_(s.empty.vec()),
      order_(s.level_order.vec()),
      counts_(s.level_counts.vec()),
      level_first_(s.level_first.vec()),
      level_last_(s.level_last.vec()),
      best_label_(s.select_work.best_label.vec()),
      best_value_(s.select_work.best_value.vec()),
      candidate_counts_(s.select_work.candidate_counts.vec()),
      level_masks_(s.level_masks.mat(s.T)),
      list_(s.select_work.candidate_list.data()),
      slot_(s.select_work.candidate_slots.data()),
      values_(s.select_work.values.data()),
      entries_(s.select_work.directions.data()),
      movable_rows_(s.movable_count - 1),
      direction_rows_(s.movable_count - 1 + s.empty_count),
      S_((direction_rows_ + 1 + 3) / 4 * 4),
      open_(s.select_work.open_directions.data()),
      columns_(s.select_work.open_columns.data()),
      low_(s.select_work.brackets.data()),
      high_(s.select_work.brackets.data() + s.N),
      column_norms_(s.select_work.column_norms.data()) {}

std::int32_t NextSupportSelection::select() {
  take_open_columns();
  form_brackets();
  pack_open_directions();
  for (int lambda = M_; lambda <= n_; ++lambda) rank_and_prune(lambda);
  const int best = fewest_candidates();
  s_.x.vec()(N_) = best_value_(best);
  forget_search_vertex(s_);
  const std::int32_t base_point = best_label_(best);
  if (best != M_) move_to_place(best);
  return base_point;
}

// The column of W of every open row, and its bounded 1-norm.
void NextSupportSelection::take_open_columns() {
  for (int q = 0; q < direction_rows_; ++q) {
    const int col =
        q < movable_rows_ ? movable_(q + 2) : empty_(q - movable_rows_ + 1);
    columns_[q] = col;
    double w_one = 0.0;
    for (int a = 1; a <= N_; ++a) w_one += std::fabs(W_(a, col));
    column_norms_[q] = bound_up(w_one);
  }
}

// The brackets of the pruning tests and the bound of a lifted value, from
// the present vertex error.
void NextSupportSelection::form_brackets() {
  constexpr double unit = kUnitRoundoff;
  for (int q = 0; q < direction_rows_; ++q) {
    const double slack =
        error_.valid
            ? bound_up(2.0 * search_direction_error(error_, s_.exact.gamma,
                                                    s_.exact.point_inf,
                                                    column_norms_[q]) +
                       4 * unit * kSignTolerance)
            : HUGE_VAL;
    low_[q] = kSignTolerance - slack;
    high_[q] = kSignTolerance + slack;
  }
  value_error_ = error_.valid ? height_error(error_, N_, s_.exact.point_one,
                                             s_.exact.point_inf)
                              : HUGE_VAL;
}

// A decision that the carried bounds leave uncertain is tried once more on
// the bounds of a full residual (W and x unchanged) before the exact basis;
// returns whether the bounds changed.
bool NextSupportSelection::sharpen() {
  if (s_.exact.full) return false;
  search_full_basis_error(s_);
  error_ = search_vertex_error(s_);
  form_brackets();
  return true;
}

void NextSupportSelection::pack_open_directions() {
  const DVec x = s_.x.vec();
  for (int a = 0; a < n_; ++a) {
    double* row = open_ + static_cast<std::ptrdiff_t>(a) * S_;
    for (int q = 0; q < direction_rows_; ++q) row[q] = W_(a + 1, columns_[q]);
    row[direction_rows_] = x(a + 1);
    for (int q = direction_rows_ + 1; q < S_; ++q) row[q] = 0.0;
  }
}

// Level lambda: its candidates ranked by lifted value (the best kept for
// the choice of the next support), the dominated ones dropped from the
// mask, the count of the rest, and the support's mask in force at level L.
void NextSupportSelection::rank_and_prune(int lambda) {
  LevelCandidates level;
  level.off = s_.first_labels(order_(lambda)) - 1;
  level.count = counts_(lambda);
  gather_candidates(level);
  form_direction_entries(level);
  take_lifted_values(level);
  rank(level);
  if (level.c >= 1) {
    best_label_(lambda) = list_[0] + level_first_(M_) - 1;
    best_value_(lambda) = values_[0];
  }
  // Pruning against every earlier place, pruned ones included. A
  // candidate's mask entry is 1; a dominated one drops to 0.
  std::int32_t pruned = 0;
  for (int k = 1; k < level.c; ++k) {
    const bool drop = dominated(level, k);
    mask_(level.off + list_[k]) = drop ? 0 : 1;
    pruned += drop ? 1 : 0;
  }
  candidate_counts_(lambda) = level.held - pruned;
  for (int t = 1; t <= level.count; ++t)
    level_masks_(level.off + t, L_) = mask_(level.off + t);
}

// Candidates in ascending t; `held` sums the mask over the support.
void NextSupportSelection::gather_candidates(LevelCandidates& level) {
  int c = 0;
  std::int32_t held = 0;
  for (int t = 1; t <= level.count; ++t) {
    const std::int32_t m = mask_(level.off + t);
    held += m;
    list_[c] = t;
    c += m == 1 ? 1 : 0;
  }
  level.c = c;
  level.held = held;
}

// Direction entries and lifted values, two candidates and four columns at a
// time; every entry is the sum over the coordinates a = 1..n in order,
// p_q(a) times the column entry. An odd last candidate is paired with
// itself (its twin goes to the spare slot c).
void NextSupportSelection::form_direction_entries(
    const LevelCandidates& level) {
  const int n = n_;
  const int S = S_;
  const int c = level.c;
  const CDMat points = s_.points_real.mat(n);
  for (int k = 0; k < c; k += 2) {
    const double* p0 = &points(1, level.off + list_[k]);
    const double* p1 = k + 1 < c ? &points(1, level.off + list_[k + 1]) : p0;
    double* out0 = entries_ + static_cast<std::ptrdiff_t>(k) * S;
    double* out1 = out0 + S;
    for (int qb = 0; qb < S; qb += 4) {
      RealPair a01 = splat_pair(0.0), a23 = splat_pair(0.0);
      RealPair b01 = splat_pair(0.0), b23 = splat_pair(0.0);
      for (int a = 0; a < n; ++a) {
        const double* o = open_ + static_cast<std::ptrdiff_t>(a) * S + qb;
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
}

// Place k takes slot k and the lifted value of its candidate.
void NextSupportSelection::take_lifted_values(const LevelCandidates& level) {
  for (int k = 0; k < level.c; ++k) {
    slot_[k] = k;
    values_[k] =
        entries_[static_cast<std::ptrdiff_t>(k) * S_ + direction_rows_] +
        s_.lifting(level.off + list_[k]);
  }
}

// Exchange selection sort of list, slot and values together, ascending by
// less(b, smallest) on places.
template <class Less>
void NextSupportSelection::selection_sort(int c, const Less& less) {
  for (int a = 0; a + 1 < c; ++a) {
    int smallest = a;
    for (int b = a + 1; b < c; ++b) {
      smallest = less(b, smallest) ? b : smallest;
    }
    // Exchanged unconditionally: with smallest = a it changes nothing.
    std::int32_t tmp = list_[a];
    list_[a] = list_[smallest];
    list_[smallest] = tmp;
    tmp = slot_[a];
    slot_[a] = slot_[smallest];
    slot_[smallest] = tmp;
    const double v = values_[a];
    values_[a] = values_[smallest];
    values_[smallest] = v;
  }
}

// Whether the ranked values are certain: neighbours apart by more than
// both errors (then all exact values differ and rank alike).
bool NextSupportSelection::neighbours_apart(int c) const {
  constexpr double unit = kUnitRoundoff;
  bool apart = error_.valid;
  for (int a = 0; apart && a + 1 < c; ++a) {
    apart = values_[a + 1] - values_[a] >
            bound_up(2.0 * value_error_ +
                     3 * unit *
                         (std::fabs(values_[a]) + std::fabs(values_[a + 1])));
  }
  return apart;
}

// The sort on the floating values; where it is not certain, the same sort
// on the exact values, from the first order (ascending t).
void NextSupportSelection::rank(LevelCandidates& level) {
  const int c = level.c;
  selection_sort(c, [&](int b, int m) { return values_[b] < values_[m]; });
  bool ranked = neighbours_apart(c);
  if (!ranked && c >= 2 && sharpen()) ranked = neighbours_apart(c);
  if (!ranked && c >= 2 && (level.exact = search_exact_basis(s_)) != nullptr)
    rank_exactly(level);
}

// The level's exact values (level.exact set); returns the candidates' labels
// by slot.
std::vector<std::int32_t> NextSupportSelection::form_exact_values(
    LevelCandidates& level) {
  std::vector<std::int32_t> by_slot(level.c);
  for (int k = 0; k < level.c; ++k) by_slot[slot_[k]] = list_[k];
  form_exact_candidates(s_, *level.exact, level.off, level.c, by_slot.data(),
                        columns_, direction_rows_, level.exact_values);
  return by_slot;
}

// The sort made again on the exact values, from ascending t.
void NextSupportSelection::rank_exactly(LevelCandidates& level) {
  const int c = level.c;
  const std::vector<std::int32_t> by_slot = form_exact_values(level);
  std::vector<std::int32_t> before(list_, list_ + c);
  for (int k = 0; k < c; ++k) list_[k] = by_slot[k];
  take_lifted_values(level);
  const std::vector<mpq_class>& exact = level.exact_values.values;
  selection_sort(
      c, [&](int b, int m) { return exact[slot_[b]] < exact[slot_[m]]; });
  bool changed = false;
  for (int k = 0; k < c; ++k) changed |= before[k] != list_[k];
  trace_search_exact("select-rank", changed);
}

// Whether some earlier place dominates place k. Each test runs at both
// brackets: the floating test at kSignTolerance (agrees_within_tolerance,
// not_above_by_tolerance) lies between them, so where they agree it is
// certain; else on sharper bounds, then on the exact entries.
bool NextSupportSelection::dominated(LevelCandidates& level, int k) {
  bool surely = false;
  bool maybe = false;
  bracket(k, surely, maybe);
  if (surely != maybe && sharpen()) bracket(k, surely, maybe);
  if (surely == maybe) return surely;
  if (level.exact == nullptr) level.exact = search_exact_basis(s_);
  if (level.exact == nullptr) return surely;
  if (!level.exact_values.formed) form_exact_values(level);
  const bool exactly = exactly_dominated(level, k);
  trace_search_exact("select-prune", exactly != floating_dominated(k));
  return exactly;
}

// Both brackets in one pass over the rows of each earlier place; an earlier
// place that surely dominates k decides k (dominated for certain), so the
// pass stops there.
void NextSupportSelection::bracket(int k, bool& surely, bool& maybe) const {
  const double* dk = entries_ + static_cast<std::ptrdiff_t>(slot_[k]) * S_;
  surely = false;
  maybe = false;
  for (int j = 0; j < k && !surely; ++j) {
    const double* dj = entries_ + static_cast<std::ptrdiff_t>(slot_[j]) * S_;
    bool may = true;
    bool sure = true;
    for (int q = movable_rows_; q < direction_rows_; ++q) {
      const double d = std::fabs(dj[q] - dk[q]);
      may &= !(d > high_[q]);
      sure &= !(d > low_[q]);
    }
    for (int q = 0; q < movable_rows_; ++q) {
      const double d = dj[q] - dk[q];
      may &= !(d > high_[q]);
      sure &= !(d > low_[q]);
    }
    maybe |= may;
    surely |= sure;
  }
}

// The pruning test on the exact direction entries.
bool NextSupportSelection::exactly_dominated(const LevelCandidates& level,
                                             int k) const {
  const mpq_class tol(kSignTolerance);
  const std::vector<mpq_class>& entries = level.exact_values.entries;
  const mpq_class* ek =
      &entries[static_cast<std::size_t>(slot_[k]) * direction_rows_];
  for (int j = 0; j < k; ++j) {
    const mpq_class* ej =
        &entries[static_cast<std::size_t>(slot_[j]) * direction_rows_];
    bool dominates = true;
    for (int q = movable_rows_; q < direction_rows_ && dominates; ++q)
      dominates = abs(ej[q] - ek[q]) <= tol;
    for (int q = 0; q < movable_rows_ && dominates; ++q)
      dominates = ej[q] - ek[q] <= tol;
    if (dominates) return true;
  }
  return false;
}

// The floating test itself, for the trace.
bool NextSupportSelection::floating_dominated(int k) const {
  const double* dk = entries_ + static_cast<std::ptrdiff_t>(slot_[k]) * S_;
  bool floating = false;
  for (int j = 0; j < k; ++j) {
    const double* dj = entries_ + static_cast<std::ptrdiff_t>(slot_[j]) * S_;
    bool dominates = true;
    for (int q = movable_rows_; q < direction_rows_; ++q)
      dominates &= agrees_within_tolerance(dj[q], dk[q]);
    for (int q = 0; q < movable_rows_; ++q)
      dominates &= not_above_by_tolerance(dj[q], dk[q]);
    floating |= dominates;
  }
  return floating;
}

// The level of fewest candidates; the first of equal minima wins.
int NextSupportSelection::fewest_candidates() const {
  int best = M_;
  for (int lambda = M_ + 1; lambda <= n_; ++lambda) {
    if (candidate_counts_(lambda) < candidate_counts_(best)) best = lambda;
  }
  return best;
}

// Level `best` exchanged with level M, and the label ranges of the levels
// M..n laid out again.
void NextSupportSelection::move_to_place(int best) {
  const int M = M_;
  std::int32_t tmp = order_(best);
  order_(best) = order_(M);
  order_(M) = tmp;
  tmp = counts_(best);
  counts_(best) = counts_(M);
  counts_(M) = tmp;
  level_last_(M) = level_last_(L_) + counts_(M);
  for (int lambda = M + 1; lambda <= n_; ++lambda)
    level_last_(lambda) = level_last_(lambda - 1) + counts_(lambda);
  level_first_(M) = level_first_(L_) + counts_(L_);
  for (int lambda = M + 1; lambda <= n_; ++lambda)
    level_first_(lambda) = level_last_(lambda - 1) + 1;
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
  NextSupportSelection selection(s, L);
  return selection.select();
}

}  // namespace brevanto
