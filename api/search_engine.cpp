#include "api/search_engine.hpp"

#include "enumeration/enumerate_mixed_cells.hpp"
#include "homotopy/track_mixed_cells.hpp"

namespace brevanto {

namespace {
SearchEngine g_engine = SearchEngine::kAutomatic;
bool g_lattice_reduction = true;
bool g_confirmation_loses_cell = false;
}  // namespace

void set_search_engine(SearchEngine engine) { g_engine = engine; }
SearchEngine search_engine() { return g_engine; }

void set_lattice_reduction(bool enabled) { g_lattice_reduction = enabled; }
bool lattice_reduction() { return g_lattice_reduction; }

void set_confirmation_loses_cell(bool lose) {
  g_confirmation_loses_cell = lose;
}
bool confirmation_loses_cell() { return g_confirmation_loses_cell; }

void search_mixed_cells(int n, int point_count, CIVec last_labels,
                        CIVec first_labels, CIVec vertex_counts, CIMat points,
                        CDVec lifting, CellStore& cells,
                        std::int32_t& cell_count, int threads,
                        SearchControl* control) {
  if (g_engine != SearchEngine::kReference &&
      track_mixed_cells(n, point_count, last_labels, first_labels,
                        vertex_counts, points, lifting, cells, cell_count,
                        nullptr, StageOrder::kSearch, threads, control)) {
    return;
  }
  enumerate_mixed_cells(n, point_count, last_labels, first_labels,
                        vertex_counts, points, lifting, cells, cell_count,
                        control);
}

}  // namespace brevanto
