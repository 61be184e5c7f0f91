// The GMP tier of the homotopy search, compiled apart from the
// machine-integer tiers (see homotopy/traversal.hpp). Its arithmetic
// allocates: it runs only where the 128-bit traversal has overflowed.
#include <cstdint>
#include <memory>

#include "homotopy/parallel_traversal.hpp"
#include "homotopy/process_share.hpp"
#include "homotopy/track_mixed_cells.hpp"

namespace brevanto {

void track_cells_gmp(const HomotopyProblem& problem, CellStore& cells,
                     std::int32_t& cell_count, HomotopyStats& stats,
                     HomotopyObserver observer, void* observer_context,
                     int threads, SearchControl* control) {
  cell_count = 0;
  stats = stats_of_tier<Big>();
  if (threads > 1 && observer == nullptr) {
    run_in_pieces<Big>(problem, threads, cells, cell_count, stats, control);
    return;
  }
  Traversal<Big> big_run(problem, cells, cell_count, stats, observer,
                         observer_context, control);
  big_run.run();
}

std::unique_ptr<PiecesBase> make_gmp_pieces(const HomotopyProblem& problem,
                                            std::size_t wanted) {
  return make_pieces<Big>(problem, wanted);
}

}  // namespace brevanto
