#include <cstdint>

#include "common/constants.hpp"
#include "common/fatal.hpp"
#include "enumeration/search_data.hpp"

namespace brevanto {

// Walk from vertex to vertex minimising g . x (g = the probe column), where
// every move frees one movable row rho along +W(:, rho): it lowers g . x at
// rate g . W(:, rho) and keeps every other basis point tight. The pivot on
// row rho with the entering point e:
//   W(:, rho) := W(:, rho) / (c_e . W(:, rho)),
//   W(:, kappa) := W(:, kappa) - (c_e . W(:, kappa)) W(:, rho)  (kappa != rho,
//   products taken with column kappa before it changes).
void probe_candidate(SearchData& s, int L) {
  const int N = s.N;
  const int first = s.level_first.vec()(L);
  const int last = s.level_last.vec()(L);
  const DMat c = s.columns_real.mat(N);
  const DVec r = s.rhs.vec();
  const IVec states = s.states.vec();
  const DMat W = s.inverse.mat(N);
  const DVec x = s.x.vec();
  const IVec basis = s.basis.vec();
  const IVec movable = s.movable.vec();
  const PairTable pending = pair_table(s);
  // The probe column as reals (exact), so every product below is a pure
  // double sum equal to the integer-column one.
  double* g = s.probe_real.data();
  for (int a = 0; a < N; ++a) g[a] = static_cast<double>(s.probe.data()[a]);
  const int movable_count = s.movable_count;
  const std::int64_t cap =
      kProbePivotCapBase +
      kProbePivotCapFactor * static_cast<std::int64_t>(N) * s.T;

  std::int32_t* available = s.available.data();
  double* deltas = s.deltas.data();
  std::int32_t* blockers = s.blockers.data();
  double* slacks = s.slacks.data();
  double* products = s.product.data();

  std::int64_t pivots = 0;
  for (;;) {
    // Pricing: the first movable row with a negative reduced cost. The
    // costs are formed four rows at a time; the first qualifying row in
    // list order wins as in a row-by-row scan.
    int q = 0;
    int rho = 0;
    for (int place = 1; place <= movable_count && q == 0; place += 4) {
      const int lanes =
          movable_count - place + 1 < 4 ? movable_count - place + 1 : 4;
      const double* v[4];
      for (int k = 0; k < 4; ++k)
        v[k] = &W(1, movable(place + (k < lanes ? k : 0)));
      double costs[4];
      real_dot4(g, v, N, costs);
      for (int k = 0; k < lanes; ++k) {
        if (costs[k] < -kSignTolerance) {
          q = place + k;
          rho = movable(q);
          break;
        }
      }
    }
    if (q == 0) return;

    // Ratio test over the available points of levels 1..L, in label order.
    const double* w_rho = &W(1, rho);
    int count = 0;
    for (int t = 1; t <= last; ++t) {
      available[count] = t;
      count += states(t) > 0 ? 1 : 0;
    }
    // Products with W(:, rho), four points at a time (a short last group
    // repeats its first point).
    for (int k = 0; k < count; k += 4) {
      const int lanes = count - k < 4 ? count - k : 4;
      const double* cols[4];
      for (int lane = 0; lane < 4; ++lane)
        cols[lane] = &c(1, available[k + (lane < lanes ? lane : 0)]);
      double out[4];
      reals_dot4(cols, w_rho, N, out);
      for (int lane = 0; lane < lanes; ++lane) deltas[k + lane] = out[lane];
    }
    // The points that block the move, in label order, and their products
    // c_t . x, again four at a time (kept in slacks, then replaced by the
    // ratios).
    int blocking = 0;
    for (int k = 0; k < count; ++k) {
      blockers[blocking] = k;
      blocking += deltas[k] < -kSignTolerance ? 1 : 0;
    }
    for (int k = 0; k < blocking; k += 4) {
      const int lanes = blocking - k < 4 ? blocking - k : 4;
      const double* cols[4];
      for (int lane = 0; lane < 4; ++lane)
        cols[lane] = &c(1, available[blockers[k + (lane < lanes ? lane : 0)]]);
      double out[4];
      reals_dot4(cols, x.p, N, out);
      for (int lane = 0; lane < lanes; ++lane) slacks[k + lane] = out[lane];
    }
    // Ratios first (independent divisions), then the minimum scan: a ratio
    // replaces the best only when strictly smaller, so the lowest label
    // wins a tie.
    for (int k = 0; k < blocking; ++k) {
      const int place = blockers[k];
      slacks[k] = (r(available[place]) - slacks[k]) / deltas[place];
    }
    double lambda = kSearchStart;
    int best = -1;
    for (int k = 0; k < blocking; ++k) {
      const bool better = slacks[k] < lambda;
      lambda = better ? slacks[k] : lambda;
      best = better ? k : best;
    }
    int e = 0;
    double e_delta = 0.0;
    if (best >= 0) {
      e = available[blockers[best]];
      e_delta = deltas[blockers[best]];
    }
    // No point blocks the move: end as at an optimal vertex.
    if (e == 0) return;
    if (++pivots > cap)
      fatal_internal("pivot cap of the candidate probe reached");

    // Exchange, move, pivot. products(kappa) = c_e . W(:, kappa) with W
    // before the pivot; products(rho) is e's delta.
    const int leaving = basis(rho);
    if (leaving > 0) states(leaving) = leaving;
    basis(rho) = e;
    states(e) = 0;
    for (int a = 1; a <= N; ++a) x(a) += lambda * W(a, rho);
    real_times_inverse(&c(1, e), s.inverse.data(), N, products);
    pivot_inverse(W, N, rho, e_delta, products);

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
