#include "preprocess/filter_vertices.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/constants.hpp"
#include "common/table.hpp"
#include "preprocess/mark_hull_vertices.hpp"
#include "preprocess/screen_interior_points.hpp"

namespace brevanto {
namespace {

// drop_later_copies: of the points numbered by numbers[0..count-1] (columns
// of `support`, n rows, in increasing order), every point that repeats the
// coordinates of one of smaller number gets keep(number) = 0, so the first
// copy of each stays. One pass over an open-addressing table of the point
// numbers kept so far, hashed by coordinates: linear in the points.
void drop_later_copies(int n, CIMat support, int count,
                       const std::int32_t* numbers, IVec keep) {
  if (count < 2) return;
  std::size_t slots = 4;
  while (slots < 2 * static_cast<std::size_t>(count)) slots *= 2;
  std::vector<std::int32_t> table(slots, 0);  // 0: empty
  const auto hash = [&](std::int32_t j) {
    std::uint64_t h = 0x9E3779B97F4A7C15ull;
    for (int i = 1; i <= n; ++i) {
      h ^= static_cast<std::uint32_t>(support(i, j));
      h *= 0xFF51AFD7ED558CCDull;
      h ^= h >> 32;
    }
    return static_cast<std::size_t>(h);
  };
  const auto same = [&](std::int32_t a, std::int32_t b) {
    for (int i = 1; i <= n; ++i) {
      if (support(i, a) != support(i, b)) return false;
    }
    return true;
  };
  for (int t = 0; t < count; ++t) {
    const std::int32_t j = numbers[t];
    std::size_t at = hash(j) & (slots - 1);
    while (table[at] != 0 && !same(table[at], j)) at = (at + 1) & (slots - 1);
    if (table[at] != 0) {
      keep(j) = 0;
    } else {
      table[at] = j;
    }
  }
}

// The screen chosen for one support: keep(1..m) = 0 for the points it
// drops. Returns whether its hull is exact (the kept points are the copies
// of the vertices).
bool screen_support(int n, int m, CIMat support, InteriorScreen screen,
                    IVec keep, SearchControl* control) {
  bool exact = false;
  if (screen == InteriorScreen::kOn) {
    screen_interior_points(n, m, support, keep, exact, control);
  } else if (screen == InteriorScreen::kVolume) {
    const std::size_t points = static_cast<std::size_t>(m);
    ScreenBudget budget;
    budget.chunk = std::max<std::size_t>(kVolumeScreenChunkPerPoint * points,
                                         kVolumeScreenChunkFloor);
    budget.min_drop_percent = kVolumeScreenMinDropPercent;
    budget.cap = kVolumeScreenCapPerPoint * points + budget.chunk;
    screen_interior_points(n, m, support, keep, exact, control, budget);
  } else if (screen == InteriorScreen::kFirstSimplex) {
    screen_first_simplex(n, m, support, keep);
  } else {
    for (int j = 1; j <= m; ++j) keep(j) = 1;
  }
  return exact;
}

// Copies the points j of the support with keep(j) = 1, in input order, to
// point_matrix after column point_count; returns how many.
int append_kept_points(int n, int m, CIMat support, CIVec keep,
                       IMat point_matrix, int point_count) {
  int kept = 0;
  for (int j = 1; j <= m; ++j) {
    if (keep(j) == 0) continue;
    ++kept;
    const int to = point_count + kept;
    for (int i = 1; i <= n; ++i) point_matrix(i, to) = support(i, j);
  }
  return kept;
}

// The marking's columns A(1..n, j) = point survivor(j) as reals and its
// heights c_j = sqrt(sum_i (p_j(i) - r(i))^2), squares added in coordinate
// order.
void lift_survivors(int n, int marked, CIMat support, CIVec survivor, CDVec r,
                    DMat A, DVec c, DVec diff) {
  for (int j = 1; j <= marked; ++j) {
    for (int i = 1; i <= n; ++i) {
      A(i, j) = static_cast<double>(support(i, survivor(j)));
    }
  }
  for (int j = 1; j <= marked; ++j) {
    for (int i = 1; i <= n; ++i) diff(i) = A(i, j) - r(i);
    double sum = 0.0;
    for (int i = 1; i <= n; ++i) sum += diff(i) * diff(i);
    c(j) = std::sqrt(sum);
  }
}

// The walk ends of the dropped marking columns j (in column j of walk_ends,
// marking columns in their entries) move to their points' columns
// survivor(j), as input columns (start - 1 + survivor), from the last one
// down: survivor(j) >= j, so no column is overwritten before it is read.
void move_walk_ends(int N, int marked, CIVec hull, CIVec survivor, int start,
                    IMat walk_ends) {
  for (int j = marked; j >= 1; --j) {
    if ((hull(j) & 1) != 0) continue;
    for (int i = 1; i <= N; ++i) {
      const std::int32_t b = walk_ends(i, j);
      walk_ends(i, survivor(j)) = b == 0 ? 0 : start - 1 + survivor(b);
    }
  }
}

// keep(1..m) = 1 for the points the marking kept, 0 otherwise; the dropped
// ones flagged in marking_dropped (input columns; may be null); their
// numbers in copies(1..). Returns how many it kept.
int keep_marked_points(int m, int marked, CIVec hull, CIVec survivor, int start,
                       IVec keep, IVec copies, IVec marking_dropped) {
  int marked_kept = 0;
  for (int j = 1; j <= m; ++j) keep(j) = 0;
  for (int j = 1; j <= marked; ++j) {
    if ((hull(j) & 1) == 0) {
      if (marking_dropped.p != nullptr)
        marking_dropped(start - 1 + survivor(j)) = 1;
      continue;
    }
    keep(survivor(j)) = 1;
    copies(++marked_kept) = survivor(j);
  }
  return marked_kept;
}

}  // namespace

// For each support the marking sees the points lifted by their Euclidean
// distance from one reference point r in (0,1)^n. That height is strictly
// convex along every line that misses r, so the upper hull of the lifted
// support has exactly the hull vertices as its vertices, each distinct one
// once.
//
// Work data (allocated once, sized by input_total, reused per support):
//   reference r(1..n); constraint matrix (n+1) x input_total, column j =
//   (p_j as reals, -1.0); heights(1..m); hull flags(1..m); difference(1..n);
//   the marking's vertex state and kernel scratch; keep flags(1..m) of the
//   screen; survivors(1..m): the support's point number of the marking's
//   column j.
//
// With the screen on, the marking sees only the points the screen keeps, in
// input order. The points it drops are not hull vertices, so the vertex
// set, the vertex of greatest height and the input order of the vertices
// are those of the whole support. When the screen's hull is exact (it holds
// every point and decided every boundary point) the kept points are the
// copies of the hull vertices: the first copy of each, in input order, is
// the answer, and the marking is not run. The copies are found in a hash
// table of coordinates (drop_later_copies).
void filter_vertices(int n, int input_total, std::int32_t& point_count,
                     CIMat input_points, IMat point_matrix, CIVec input_counts,
                     IVec vertex_counts, RandomState& random) {
  filter_vertices(n, input_total, point_count, input_points, point_matrix,
                  input_counts, vertex_counts, random, InteriorScreen::kOn,
                  IVec{nullptr});
}

void filter_vertices(int n, int input_total, std::int32_t& point_count,
                     CIMat input_points, IMat point_matrix, CIVec input_counts,
                     IVec vertex_counts, RandomState& random,
                     InteriorScreen screen) {
  filter_vertices(n, input_total, point_count, input_points, point_matrix,
                  input_counts, vertex_counts, random, screen, IVec{nullptr});
}

void filter_vertices(int n, int input_total, std::int32_t& point_count,
                     CIMat input_points, IMat point_matrix, CIVec input_counts,
                     IVec vertex_counts, RandomState& random,
                     InteriorScreen screen, IVec marking_dropped,
                     IMat marking_bases, SearchControl* control) {
  const int N = n + 1;
  const std::size_t total =
      input_total > 0 ? static_cast<std::size_t>(input_total) : 0;
  Table<double> reference(static_cast<std::size_t>(n));
  Table<double> constraints(static_cast<std::size_t>(N) * total);
  Table<double> heights(total);
  Table<std::int32_t> flags(total);
  Table<double> difference(static_cast<std::size_t>(n));
  const VertexStateStorage hull_state(N, input_total > 0 ? input_total : 0);
  const WalkWorkStorage hull_work(N, input_total > 0 ? input_total : 0);
  // The marking's walks take the floating decisions: the marking only
  // proposes, every point it drops is confirmed exactly afterwards
  // (certify_vertices), and a point it keeps wrongly cannot change a mixed
  // volume. Certified decisions here cost a third of the filter's time on
  // large supports of large coordinates and would decide nothing the check
  // does not.
  WalkWork marking_walks = hull_work.view();
  marking_walks.certificate = nullptr;
  const HullWork work{hull_state.view(), marking_walks, control};
  Table<std::int32_t> keep_flags(total), survivor_table(total),
      copy_table(total);
  const DVec r = reference.vec();
  const DMat A = constraints.mat(N);
  const DVec c = heights.vec();
  const IVec hull = flags.vec();
  const DVec diff = difference.vec();
  const IVec keep = keep_flags.vec();
  const IVec survivor = survivor_table.vec();
  const IVec copies = copy_table.vec();

  // The reference point: n draws, coordinate 1 first.
  for (int i = 1; i <= n; ++i) r(i) = next_random(random);

  for (int j = 1; j <= input_total; ++j) A(N, j) = -1.0;
  if (marking_dropped.p != nullptr) {
    for (int j = 1; j <= input_total; ++j) marking_dropped(j) = 0;
  }

  point_count = 0;
  int start = 1;  // input column of the first point of support k
  for (int k = 1; k <= n; ++k) {
    const int m = input_counts(k) > 0 ? input_counts(k) : 0;
    int kept = 0;
    if (m > 0) {
      const CIMat support{&input_points(1, start), n};
      const bool exact = screen_support(n, m, support, screen, keep, control);
      int marked = 0;  // columns of the marking
      for (int j = 1; j <= m; ++j) {
        if (keep(j) != 0) survivor(++marked) = j;
      }
      if (exact || (screen == InteriorScreen::kVolume &&
                    marked > kVolumeMarkingPoints)) {
        drop_later_copies(n, support, marked, &survivor(1), keep);
      } else {
        lift_survivors(n, marked, support, survivor, r, A, c, diff);
        // The walk ends land in the support's own columns of marking_bases
        // (marking column j in input column start - 1 + j).
        const IMat walk_ends = marking_bases.p == nullptr
                                   ? IMat{}
                                   : IMat{&marking_bases(1, start), N};
        mark_hull_vertices(N, marked, A, c, hull, work, walk_ends);
        if (walk_ends.p != nullptr) {
          move_walk_ends(N, marked, hull, survivor, start, walk_ends);
        }
        // The marking's floating walks may keep more than one copy of a
        // repeated point (ties of far-off, nearly equal heights): of the
        // points it kept, the first copy of each stays.
        const int marked_kept = keep_marked_points(
            m, marked, hull, survivor, start, keep, copies, marking_dropped);
        drop_later_copies(n, support, marked_kept, &copies(1), keep);
      }
      kept = append_kept_points(n, m, support, keep, point_matrix, point_count);
    }
    vertex_counts(k) = kept;
    point_count += kept;
    start += m;
  }
}

}  // namespace brevanto
