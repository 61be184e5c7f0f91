#include <gmpxx.h>

#include <cmath>
#include <cstdint>

#include "common/constants.hpp"
#include "common/fatal.hpp"
#include "enumeration/search_data.hpp"
#include "enumeration/search_exact.hpp"
#include "simplex/basis_error.hpp"
#include "simplex/certify_gathered.hpp"
#include "simplex/decisions.hpp"
#include "simplex/pivot_row.hpp"
#include "simplex/ratio_test.hpp"

namespace brevanto {

namespace {

// The pricing decision of the probe made certain: q is the place that
// first_negative_cost found over the movable rows (0 = none). Each cost
// g . W(:, rho) of places 1..q (all places when q = 0) is formed again in
// row order (the same value) and checked against its bound, the full one
// when the carried one leaves a cost uncertain; when one is still
// uncertain, every place is decided again in list order, the uncertain ones
// on the exact cost g . W*(:, rho) < -kSignTolerance, and the first
// negative one returned.
int certify_pricing(SearchData& s, const double* g, double g_inf, int q) {
  const int N = s.N;
  const CDMat W = s.inverse.mat(N);
  const IVec movable = s.movable.vec();
  const int count = s.movable_count;
  const auto uncertain = [&](const BasisError& error, int place) {
    const double* w = &W(1, movable(place));
    double cost = 0.0;
    double w_one = 0.0;
    for (int k = 0; k < N; ++k) {
      cost += g[k] * w[k];
      w_one += std::fabs(w[k]);
    }
    return near_threshold(
        cost, -kSignTolerance,
        search_direction_error(error, s.exact.gamma, g_inf, bound_up(w_one)));
  };
  const int limit = q == 0 ? count : q;
  // A screen first: the bound of every cost from ||W||_1 of the state (at
  // least the 1-norm of each column, summed in the same order), so that a
  // cost far from the threshold costs its product alone; the per-column
  // bound only where the screen leaves a cost uncertain.
  const auto certain = [&](const BasisError& error) {
    if (!error.valid) return false;
    const double screen =
        search_direction_error(error, s.exact.gamma, g_inf, s.exact.w_one);
    for (int place = 1; place <= limit; ++place) {
      const double* w = &W(1, movable(place));
      double cost = 0.0;
      for (int k = 0; k < N; ++k) cost += g[k] * w[k];
      if (near_threshold(cost, -kSignTolerance, screen) &&
          uncertain(error, place))
        return false;
    }
    return true;
  };
  if (certain(search_basis_error(s))) return q;
  if (!s.exact.full && certain(search_full_basis_error(s))) return q;
  const BasisError& error = s.exact.error;
  const ExactBasis* exact = search_exact_basis(s);
  if (exact == nullptr) {
    trace_search_exact("probe-pricing singular", false);
    return q;
  }
  const mpq_class threshold(-kSignTolerance);
  mpq_class cost;
  int found = 0;
  for (int place = 1; place <= count && found == 0; ++place) {
    const int rho = movable(place);
    bool negative = false;
    if (error.valid && !uncertain(error, place)) {
      double v = 0.0;
      for (int k = 1; k <= N; ++k) v += g[k - 1] * W(k, rho);
      negative = is_negative(v);
    } else {
      exact->direction_product(g, rho, cost);
      negative = cost < threshold;
    }
    if (negative) found = place;
  }
  trace_search_exact("probe-pricing", found != q);
  return found;
}

}  // namespace

// Walk from vertex to vertex minimising g . x (g = the probe column), where
// every move frees one movable row rho along +W(:, rho): it lowers g . x at
// rate g . W(:, rho) and keeps every other basis point tight. The pivot on
// row rho with the entering point e:
//   W(:, rho) := W(:, rho) / (c_e . W(:, rho)),
//   W(:, kappa) := W(:, kappa) - (c_e . W(:, kappa)) W(:, rho)  (kappa != rho,
//   products taken with column kappa before it changes).
void probe_candidate(SearchData& s, int L, CDVec probe) {
  const int N = s.N;
  const int first = s.level_first.vec()(L);
  const int last = s.level_last.vec()(L);
  const IntColumns A = search_columns(s);
  const VertexState state = search_vertex(s);
  const DMat W = state.inverse;
  const IVec basis = state.basis;
  const IVec movable = s.movable.vec();
  const PairTable pending = pair_table(s);
  const double* g = probe.p;
  const int movable_count = s.movable_count;
  const std::int64_t cap =
      kProbePivotCapBase +
      kProbePivotCapFactor * static_cast<std::int64_t>(N) * s.T;
  const ProbeWork& scratch = s.probe_work;
  const GatherWork work{scratch.available.data(), scratch.deltas.data(),
                        scratch.blockers.data(), scratch.slacks.data()};

  double g_inf = 0.0;
  for (int a = 0; a < N; ++a)
    g_inf = std::fabs(g[a]) > g_inf ? std::fabs(g[a]) : g_inf;
  const double a_inf = s.exact.column_inf;
  const double a_one = s.exact.column_one;

  // The bounds of each vertex state of the walk are formed before its first
  // product (search_basis_error may refresh W and x); a pivot carries the
  // residual bound over to the next state.
  std::int64_t pivots = 0;
  for (;;) {
    search_basis_error(s);

    // Pricing: the first movable row (list order) with a negative reduced
    // cost.
    double cost = 0.0;
    int q = first_negative_cost(
        N, movable_count, [&](int place) { return movable(place); }, W, g,
        cost);
    q = certify_pricing(s, g, g_inf, q);
    if (q == 0) return;
    const int rho = movable(q);

    // Ratio test over the available points of levels 1..L, in label order.
    double lambda = 0.0;
    GatherOutcome outcome;
    int e = choose_entering_gathered(N, last, A, s.rhs.vec(), state, rho,
                                     kWalkThreshold, lambda, work, &outcome);
    // The vertex part of the bounds only when ratios are compared.
    const auto bounds = [&]() -> const BasisError& {
      return outcome.blocking_count >= 2 ? search_vertex_error(s)
                                         : s.exact.error;
    };
    bool certain = gathered_is_certain(N, state, rho, kWalkThreshold, work,
                                       outcome, bounds(), a_inf, a_one);
    if (!certain && !s.exact.full) {
      search_full_basis_error(s);
      certain = gathered_is_certain(N, state, rho, kWalkThreshold, work,
                                    outcome, bounds(), a_inf, a_one);
    }
    if (!certain) {
      search_vertex_error(s);
      const ExactBasis* exact = search_exact_basis(s);
      const int floating = e;
      if (exact != nullptr) {
        e = exact_entering_gathered(
            N, A, s.rhs.vec(), state, rho, kWalkThreshold, work, outcome,
            s.exact.error, a_inf, a_one, *exact, e, lambda);
      }
      trace_search_exact(
          exact != nullptr ? "probe-ratio" : "probe-ratio singular",
          e != floating);
    }
    // No point blocks the move: end as at an optimal vertex.
    if (e == 0) return;
    if (++pivots > cap)
      fatal_internal("pivot cap of the candidate probe reached");

    // Exchange, move, pivot.
    pivot_row(N, A, state, rho, e, lambda, s.pivot_work.product.vec());
    track_search_pivot(s, rho, s.pivot_work.product.vec());

    // Recording: untested pairs of e with the points of the other movable
    // rows become pending under one new node number for this vertex.
    if (e < first) continue;
    std::int32_t node = 0;
    for (int place = 1; place <= movable_count; ++place) {
      if (place == q) continue;
      const int other = basis(movable(place));
      if (other <= 0) continue;
      std::int32_t* entry = nullptr;
      if (pending(e, other) == -1) {
        entry = &pending(e, other);
      } else if (pending(other, e) == -1) {
        entry = &pending(other, e);
      }
      if (entry == nullptr) continue;
      // The first untested pair takes a new number for this vertex and saves
      // it; every later pair of the vertex shares that number and slot.
      if (node == 0) {
        node = ++s.node_counter;
        save_node(s, L, node);
      }
      *entry = node;
    }
  }
}

}  // namespace brevanto
