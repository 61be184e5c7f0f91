#include <cstdint>

#include "common/constants.hpp"
#include "common/fatal.hpp"
#include "enumeration/search_data.hpp"
#include "simplex/pivot_row.hpp"
#include "simplex/ratio_test.hpp"

namespace brevanto {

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

  std::int64_t pivots = 0;
  for (;;) {
    // Pricing: the first movable row (list order) with a negative reduced
    // cost.
    double cost = 0.0;
    const int q = first_negative_cost(
        N, movable_count, [&](int place) { return movable(place); }, W, g,
        cost);
    if (q == 0) return;
    const int rho = movable(q);

    // Ratio test over the available points of levels 1..L, in label order.
    double lambda = 0.0;
    const int e = choose_entering_gathered(N, last, A, s.rhs.vec(), state, rho,
                                           kWalkThreshold, lambda, work);
    // No point blocks the move: end as at an optimal vertex.
    if (e == 0) return;
    if (++pivots > cap)
      fatal_internal("pivot cap of the candidate probe reached");

    // Exchange, move, pivot.
    pivot_row(N, A, state, rho, e, lambda, s.pivot_work.product.vec());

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
