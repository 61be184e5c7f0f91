/*
 * Rechecks in exact arithmetic the points a floating-point filter dropped, and puts back those
 * found outside the hull of the kept ones. In each support the kept points are first matched to
 * their input columns; then each dropped point meets tests of rising cost: the filter's own basis,
 * a linear program's proposal, and the complete exact test. Floating-point results serve only as
 * proposals, so a bad one costs time, not correctness. The filter's output is rewritten only after
 * the last support, because the tests read it until then.
 */
#include "preprocess/certify_vertices.hpp"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "common/fatal.hpp"
#include "exact/convex_combination.hpp"
#include "exact/exact_lp.hpp"

namespace brevanto {

bool in_convex_hull_certified(int n, int m, const std::int32_t* points,
                              const std::int32_t* p, ConvexHullLp& lp,
                              bool* cheap) {
  if (cheap != nullptr) *cheap = false;
  if (m < 1) return false;
  // At most n + 1 proposed points, on the stack for the usual dimensions.
  constexpr int kSmall = 32;
  int small_chosen[kSmall];
  const std::int32_t* small_columns[kSmall];
  std::vector<int> large_chosen;
  std::vector<const std::int32_t*> large_columns;
  int* chosen = small_chosen;
  const std::int32_t** columns = small_columns;
  // These arrays need n + 1 entries, so n = 31 still fits on the stack and n = 32 does not; the
  // normal below needs only n, so it moves to the heap at n = 33.
  if (n + 1 > kSmall) {
    large_chosen.resize(static_cast<std::size_t>(n) + 1);
    large_columns.resize(static_cast<std::size_t>(n) + 1);
    chosen = large_chosen.data();
    columns = large_columns.data();
  }
  // A result of 0 proposes nothing: it enters neither branch and leaves the answer to the complete
  // test.
  const int s = lp.propose(p, chosen);
  if (s == ConvexHullLp::kOutside) {
    std::int64_t small_normal[kSmall];
    std::vector<std::int64_t> large_normal;
    std::int64_t* normal = small_normal;
    if (n > kSmall) {
      large_normal.resize(static_cast<std::size_t>(n));
      normal = large_normal.data();
    }
    // The normal comes from the duals that propose just left in lp, so no other proposal may run
    // in between. The exact check uses the rounded integer normal itself, so rounding can lose
    // this certificate but cannot give a wrong answer.
    if (lp.separating_normal(normal) &&
        exact_separates(n, m, points, normal, p)) {
      if (cheap != nullptr) *cheap = true;
      return false;
    }
  } else if (s > 0) {
    for (int t = 0; t < s; ++t)
      columns[t] = points + static_cast<std::size_t>(chosen[t]) * n;
    if (exact_convex_combination(n, s, columns, p)) {
      if (cheap != nullptr) *cheap = true;
      return true;
    }
  }
  return exact_in_convex_hull(n, m, points, p);
}

bool certify_vertices(int n, CIMat input_points, CIVec input_counts,
                      CIVec marking_dropped, CIMat marking_bases,
                      IMat point_matrix, IVec vertex_counts,
                      std::int32_t& point_count, VertexCertification* counts,
                      SearchControl* control) {
  if (counts != nullptr) *counts = VertexCertification{};
  std::int64_t total = 0;
  for (int k = 1; k <= n; ++k) total += input_counts(k);
  bool any = false;
  for (std::int64_t j = 1; j <= total && !any; ++j)
    any = marking_dropped(static_cast<int>(j)) != 0;
  if (!any) return false;
  const int N = n + 1;
  std::vector<std::int32_t> rebuilt;
  std::vector<std::int32_t> new_counts(static_cast<std::size_t>(n), 0);
  std::vector<char> is_kept;
  std::vector<const std::int32_t*> proposed(static_cast<std::size_t>(N));
  VertexCertification tally;
  ConvexHullLp lp;
  bool changed = false;
  int label = 1;
  int first_input = 1;
  const auto same = [&](const std::int32_t* a, const std::int32_t* b) {
    for (int r = 0; r < n; ++r)
      if (a[r] != b[r]) return false;
    return true;
  };
  for (int k = 1; k <= n; ++k) {
    const int kept = vertex_counts(k);
    const int m = input_counts(k);
    const std::int32_t* kept_block = &point_matrix(1, label);
    // The kept points are input points of the support, in input order.
    is_kept.assign(static_cast<std::size_t>(m > 0 ? m : 0), 0);
    int next_kept = 0;
    // One forward pass is enough because both lists share an order. With inputs a, b, a and kept
    // b, a, the first a stays unflagged, then b and the last a are flagged.
    for (int j = 0; j < m && next_kept < kept; ++j) {
      if (same(&input_points(1, first_input + j), kept_block + next_kept * n)) {
        is_kept[static_cast<std::size_t>(j)] = 1;
        ++next_kept;
      }
    }
    if (next_kept != kept)
      fatal_internal("a kept point has no input point in its support");
    // The marking's proposal for input column j: its basis points, when
    // every one is a kept point of this support.
    const auto proposal = [&](int j) {
      if (marking_bases.p == nullptr) return 0;
      int s = 0;
      for (int i = 1; i <= N; ++i) {
        const std::int32_t b = marking_bases(i, j);
        if (b == 0) continue;
        // A single basis point that was itself dropped voids the whole proposal, since the hull
        // that counts is that of the kept points.
        if (b < first_input || b >= first_input + m ||
            is_kept[static_cast<std::size_t>(b - first_input)] == 0)
          return 0;
        proposed[static_cast<std::size_t>(s++)] = &input_points(1, b);
      }
      return s;
    };
    const std::size_t support_start = rebuilt.size();
    bool lp_ready = false;
    for (int j = first_input; j < first_input + m; ++j) {
      const std::int32_t* p = &input_points(1, j);
      bool take = is_kept[static_cast<std::size_t>(j - first_input)] != 0;
      if (!take && marking_dropped(j) != 0) {
        if (control != nullptr) control->poll_idle();
        ++tally.checked;
        const int s = proposal(j);
        if (s > 0 && exact_convex_combination(n, s, proposed.data(), p)) {
          ++tally.marking_basis;
        } else {
          // Set up at most once per support, and only when a basis did not settle a point. It
          // holds the filter's kept points alone, so points put back do not alter later hull
          // tests.
          if (!lp_ready) {
            lp.set_points(n, kept, kept_block);
            lp_ready = true;
          }
          bool cheap = false;
          if (in_convex_hull_certified(n, kept, kept_block, p, lp, &cheap)) {
            ++(cheap ? tally.combination : tally.complete);
          } else {
            // Outside the kept points' hull: a vertex, unless it repeats
            // one put back before it.
            bool repeated = false;
            // The scan also passes kept points, but p lies outside their hull and cannot equal
            // one, so a match is a copy put back earlier.
            for (std::size_t q = support_start; q < rebuilt.size() && !repeated;
                 q += n)
              repeated = same(p, &rebuilt[q]);
            if (repeated) {
              ++tally.repeated;
            } else {
              ++(cheap ? tally.separated : tally.kept_complete);
              take = true;
              changed = true;
            }
          }
        }
      }
      if (take) {
        rebuilt.insert(rebuilt.end(), p, p + n);
        ++new_counts[static_cast<std::size_t>(k) - 1];
      }
    }
    label += kept;
    first_input += m;
  }
  if (counts != nullptr) *counts = tally;
  if (!changed) return false;
  // Each input column enters rebuilt at most once, so the result fits a matrix with room for the
  // whole input.
  std::copy(rebuilt.begin(), rebuilt.end(), point_matrix.p);
  point_count = 0;
  for (int k = 1; k <= n; ++k) {
    vertex_counts(k) = new_counts[static_cast<std::size_t>(k) - 1];
    point_count += vertex_counts(k);
  }
  return true;
}

}  // namespace brevanto
