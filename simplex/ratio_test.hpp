// Pricing over a list of rows, and the ratio test over gathered columns.
#pragma once

#include <cstdint>

#include "common/arrays.hpp"
#include "common/constants.hpp"
#include "simplex/decisions.hpp"
#include "simplex/products.hpp"
#include "simplex/vertex_state.hpp"

namespace brevanto {

// first_negative_cost: the first place q = 1..count (in list order) whose
// row rho = row_at(q) has a negative reduced cost g . W(:, rho); 0 when there
// is none. reduced_cost receives the floating cost of that row. Each cost is
// a sum over rows 1..N in row order from 0.0; they are formed four rows at a
// time, which gives the same costs and the same first row as a row-by-row
// scan. Whether a cost is negative is negative(rho, cost), called for the
// rows in list order up to the first one it accepts: the plain floating test
// is_negative(cost) (the overload without it), or a certified decision that
// takes the exact cost where the floating one is not certain
// (simplex/certified_decisions.hpp: CertifiedCostSign).
//   W: N x N, ld N; g: N doubles; row_at(q): a row 1..N.
template <class RowAt, class IsNegative>
int first_negative_cost(int N, int count, RowAt&& row_at, CDMat W,
                        const double* g, double& reduced_cost,
                        IsNegative&& negative) {
  for (int place = 1; place <= count; place += 4) {
    const int lanes = count - place + 1 < 4 ? count - place + 1 : 4;
    const double* v[4];
    int rows[4];
    for (int k = 0; k < 4; ++k) {
      rows[k] = row_at(place + (k < lanes ? k : 0));
      v[k] = &W(1, rows[k]);
    }
    double costs[4];
    real_dot4(g, v, N, costs);
    for (int k = 0; k < lanes; ++k) {
      if (negative(rows[k], costs[k])) {
        reduced_cost = costs[k];
        return place + k;
      }
    }
  }
  return 0;
}

template <class RowAt>
int first_negative_cost(int N, int count, RowAt&& row_at, CDMat W,
                        const double* g, double& reduced_cost) {
  return first_negative_cost(
      N, count, row_at, W, g, reduced_cost,
      [](int, double cost) { return is_negative(cost); });
}

// Scratch of choose_entering_gathered, each at least as long as the number
// of points (0-based arrays).
struct GatherWork {
  std::int32_t* available;  // the free points, in label order
  double* deltas;           // their products with W(:, rho)
  std::int32_t* blockers;   // places (in `available`) of the blocking ones
  double* slacks;           // their products a_t . y, then their ratios
};

// What choose_entering_gathered leaves in its GatherWork, for the
// certification of its decisions (certify_gathered.hpp): the number of free
// points (available[0..free_count - 1], deltas by the same places), the
// number of blocking ones (blockers and ratios 0..blocking_count - 1) and
// the winner's index among them (-1 = none blocks).
struct GatherOutcome {
  int free_count = 0;
  int blocking_count = 0;
  int winner = -1;
};

// choose_entering_gathered: the ratio test for the move along +W(:, rho)
// over the free points t = 1..last (state > 0) of a constraint source whose
// columns change between calls (so no copy by rows is kept). A point blocks
// when delta_t = a_t . W(:, rho) blocks_move (threshold tau); among the
// blocking points, in label order, the least ratio_of(c_t, a_t . y, delta_t)
// wins (improves_ratio: strictly smaller; the search starts at
// kSearchStart, so the lowest label wins a tie). Returns the entering point
// (0 = none blocks) and its ratio in step. Every product is a sum over rows
// 1..N in row order from 0.0; they are formed four points at a time (a
// short last group repeats its first point), with the same values. When
// outcome is given it receives the counts and the winner's index.
template <class Columns>
int choose_entering_gathered(int N, int last, const Columns& A, CDVec c,
                             const VertexState& state, int rho, double tau,
                             double& step, const GatherWork& work,
                             GatherOutcome* outcome = nullptr) {
  const CIVec states = state.free_flags;
  const double* w_rho = &state.inverse(1, rho);
  const double* y = state.y.p;
  std::int32_t* const available = work.available;
  double* const deltas = work.deltas;
  std::int32_t* const blockers = work.blockers;
  double* const slacks = work.slacks;

  int count = 0;
  for (int t = 1; t <= last; ++t) {
    available[count] = t;
    count += states(t) > 0 ? 1 : 0;
  }
  for (int k = 0; k < count; k += 4) {
    const int lanes = count - k < 4 ? count - k : 4;
    const double* cols[4];
    for (int lane = 0; lane < 4; ++lane)
      cols[lane] = A.column(available[k + (lane < lanes ? lane : 0)]);
    double out[4];
    reals_dot4(cols, w_rho, N, out);
    for (int lane = 0; lane < lanes; ++lane) deltas[k + lane] = out[lane];
  }
  // The blocking points in label order, and their products a_t . y.
  int blocking = 0;
  for (int k = 0; k < count; ++k) {
    blockers[blocking] = k;
    blocking += blocks_move(deltas[k], tau) ? 1 : 0;
  }
  for (int k = 0; k < blocking; k += 4) {
    const int lanes = blocking - k < 4 ? blocking - k : 4;
    const double* cols[4];
    for (int lane = 0; lane < 4; ++lane)
      cols[lane] = A.column(available[blockers[k + (lane < lanes ? lane : 0)]]);
    double out[4];
    reals_dot4(cols, y, N, out);
    for (int lane = 0; lane < lanes; ++lane) slacks[k + lane] = out[lane];
  }
  // Ratios first (independent divisions), then the minimum scan.
  for (int k = 0; k < blocking; ++k) {
    const int place = blockers[k];
    slacks[k] = ratio_of(c(available[place]), slacks[k], deltas[place]);
  }
  double best = kSearchStart;
  int winner = -1;
  for (int k = 0; k < blocking; ++k) {
    const bool better = improves_ratio(slacks[k], best);
    best = better ? slacks[k] : best;
    winner = better ? k : winner;
  }
  step = best;
  if (outcome != nullptr) {
    outcome->free_count = count;
    outcome->blocking_count = blocking;
    outcome->winner = winner;
  }
  return winner >= 0 ? available[blockers[winner]] : 0;
}

}  // namespace brevanto
