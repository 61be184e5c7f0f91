#include <cstdint>

#include "enumeration/search_data.hpp"
#include "simplex/certified_decisions.hpp"
#include "simplex/complete_start_basis.hpp"

namespace brevanto {

// Row-by-row completion of the basis on entering level L + 1 (search labels
// first .. last of that level), rows in ascending order, each by the
// kernel's one-row completion with full products (certified decisions): for
// an empty row rho the move along +-W(:, rho) changes no filled row and
// changes c_t . x at rate +-d_t, so the first point of the new support to
// become tight enters.
std::int32_t complete_basis(SearchData& s, int L) {
  const int N = s.N;
  const int first = s.level_first.vec()(L + 1);
  const int last = s.level_last.vec()(L + 1);
  const IntColumns A = search_columns(s);
  const VertexState state = search_vertex(s);
  const WalkWork work = search_work(s);
  const IVec movable = s.movable.vec();

  std::int32_t pivots = 0;
  if (s.filled_row_count != N) {
    // The state comes from anywhere in the search (a restored node may hold
    // the basis list and point of a cached one with another inverse).
    invalidate_certificate(*work.certificate);
    for (int rho = 1; rho <= N; ++rho) {
      if (state.basis(rho) != 0) continue;
      const double w_one = s.exact.has_residual ? search_inverse_norm(s) : 0.0;
      if (!complete_row(N, first, last, A, s.rhs.vec(), state, rho,
                        StartProducts::kFull, work)) {
        continue;
      }
      // The fill is a pivot on the empty row rho (products in
      // work.products): the residual bound of W is carried over.
      track_search_pivot(s, rho, work.products, w_one);
      ++s.filled_row_count;
      ++s.movable_count;
      movable(s.movable_count) = rho;
      ++pivots;
    }
  }
  s.level_filled.vec()(L + 1) = s.filled_row_count;
  // The vertex moved; the residual bound (if any) stays with W.
  forget_search_vertex(s);
  return pivots;
}

}  // namespace brevanto
