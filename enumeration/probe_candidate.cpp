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
  const IMat c = s.columns.mat(N);
  const DVec r = s.rhs.vec();
  const IVec states = s.states.vec();
  const DMat W = s.inverse.mat(N);
  const DVec x = s.x.vec();
  const IVec basis = s.basis.vec();
  const IVec movable = s.movable.vec();
  const IMat pending = s.pending.mat(s.T);
  const std::int32_t* g = s.probe.data();
  const int movable_count = s.movable_count;
  const std::int64_t cap =
      kProbePivotCapBase + kProbePivotCapFactor * static_cast<std::int64_t>(N) * s.T;

  std::int64_t pivots = 0;
  for (;;) {
    // Pricing: the first movable row with a negative reduced cost.
    int q = 0;
    int rho = 0;
    for (int place = 1; place <= movable_count; ++place) {
      const int row = movable(place);
      if (column_dot(g, &W(1, row), N) < -kSignTolerance) {
        q = place;
        rho = row;
        break;
      }
    }
    if (q == 0) return;

    // Ratio test over the available points of levels 1..L.
    const double* w_rho = &W(1, rho);
    double lambda = kSearchStart;
    int e = 0;
    for (int t = 1; t <= last; ++t) {
      if (states(t) <= 0) continue;
      const std::int32_t* c_t = &c(1, t);
      const double delta = column_dot(c_t, w_rho, N);
      if (delta < -kSignTolerance) {
        const double ratio = (r(t) - column_dot(c_t, x.p, N)) / delta;
        if (ratio < lambda) {
          lambda = ratio;
          e = t;
        }
      }
    }
    // No point blocks the move: end as at an optimal vertex.
    if (e == 0) return;
    if (++pivots > cap) fatal_internal("pivot cap of the candidate probe reached");

    // Exchange, move, pivot.
    const int leaving = basis(rho);
    if (leaving > 0) states(leaving) = leaving;
    basis(rho) = e;
    states(e) = 0;
    for (int a = 1; a <= N; ++a) x(a) += lambda * W(a, rho);
    const std::int32_t* c_e = &c(1, e);
    const double pivot = column_dot(c_e, w_rho, N);
    for (int a = 1; a <= N; ++a) W(a, rho) /= pivot;
    for (int kappa = 1; kappa <= N; ++kappa) {
      if (kappa == rho) continue;
      const double f = column_dot(c_e, &W(1, kappa), N);
      for (int a = 1; a <= N; ++a) W(a, kappa) -= f * W(a, rho);
    }

    // Recording: untested pairs of e with the points of the other movable
    // rows become pending under one new node number for this vertex.
    if (e < first) continue;
    int from = 0;
    for (int place = 1; place <= movable_count; ++place) {
      if (place == q) continue;
      const int other = basis(movable(place));
      if (other <= 0) continue;
      if (pending(e, other) == -1 || pending(other, e) == -1) {
        from = place;
        break;
      }
    }
    if (from == 0) continue;
    const std::int32_t node = ++s.node_counter;
    bool saved = false;
    for (int place = from; place <= movable_count; ++place) {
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
      *entry = node;
      // Every pair of this vertex shares one slot: one copy is enough.
      if (!saved) {
        save_node(s, L, node);
        saved = true;
      }
    }
  }
}

}  // namespace brevanto
