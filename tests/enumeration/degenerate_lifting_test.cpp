// The search on liftings that the random source never produces: ties
// everywhere. Related pairs without an edge entry and pending pairs whose
// first point holds no basis row must be skipped cleanly (the sanitizer
// build checks for undefined behaviour); a probe that cycles must stop with
// the internal-error diagnostic.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "common/cell_store.hpp"
#include "enumeration/enumerate_mixed_cells.hpp"
#include "support/expect_error.hpp"

namespace brevanto {
namespace {

using System = std::vector<std::vector<std::vector<int>>>;

struct Flat {
  int n = 0;
  int T = 0;
  std::vector<std::int32_t> points, first, last, counts;
};

Flat flatten(const System& system) {
  Flat f;
  f.n = static_cast<int>(system.size());
  for (const auto& support : system) {
    f.first.push_back(f.T + 1);
    f.counts.push_back(static_cast<std::int32_t>(support.size()));
    for (const auto& p : support) {
      for (int a : p) f.points.push_back(a);
      ++f.T;
    }
    f.last.push_back(f.T);
  }
  return f;
}

std::int32_t enumerate(const Flat& f, const std::vector<double>& lifting,
                       CellStore& store) {
  create_cell_store(store, f.n);
  std::int32_t count = -1;
  enumerate_mixed_cells(f.n, f.T, CIVec{f.last.data()}, CIVec{f.first.data()},
                        CIVec{f.counts.data()}, CIMat{f.points.data(), f.n},
                        CDVec{lifting.data()}, store, count);
  return count;
}

// Lifting values 0, 0.75, 0.5, 0.25, 1, 0, ... (label t gets (7t mod 5)/4).
std::vector<double> tied_lifting(int T) {
  std::vector<double> lifting;
  for (int t = 0; t < T; ++t) lifting.push_back(((t * 7) % 5) * 0.25);
  return lifting;
}

TEST(DegenerateLifting, TiedValuesAreSearchedWithoutFault) {
  const System systems[] = {
      // The unit cube: pending pairs whose first point holds no row.
      {{{0, 0, 0},
        {1, 0, 0},
        {0, 1, 0},
        {1, 1, 0},
        {0, 0, 1},
        {1, 0, 1},
        {0, 1, 1},
        {1, 1, 1}},
       {{0, 0, 0},
        {1, 0, 0},
        {0, 1, 0},
        {1, 1, 0},
        {0, 0, 1},
        {1, 0, 1},
        {0, 1, 1},
        {1, 1, 1}},
       {{0, 0, 0},
        {1, 0, 0},
        {0, 1, 0},
        {1, 1, 0},
        {0, 0, 1},
        {1, 0, 1},
        {0, 1, 1},
        {1, 1, 1}}},
      // A point on the diagonal: related first-level pairs without an entry.
      {{{0, 0}, {2, 2}, {2, 0}, {1, 1}}, {{0, 0}, {2, 2}, {2, 0}, {1, 1}}},
  };
  for (const System& system : systems) {
    const Flat f = flatten(system);
    CellStore store;
    const std::int32_t count = enumerate(f, tied_lifting(f.T), store);
    ASSERT_GE(count, 1);
    // Every row of every cell: two distinct labels of one support.
    const IMat cells = cell_store_view(store);
    for (int c = 1; c <= count; ++c) {
      for (int L = 1; L <= f.n; ++L) {
        const int a = cells(L, 2 * c - 1);
        const int b = cells(L, 2 * c);
        ASSERT_LT(a, b) << "cell " << c << " row " << L;
        int k = 0;
        while (k < f.n && !(a >= f.first[k] && a <= f.last[k])) ++k;
        ASSERT_LT(k, f.n);
        EXPECT_LE(b, f.last[k]) << "cell " << c << " row " << L;
      }
    }
  }
}

TEST(DegenerateLifting, CyclingProbeStopsAtThePivotCap) {
  // With every lifting value 0 and a repeated point, a probe cycles.
  const Flat f = flatten(
      {{{1, 2, 1, 0, 2}, {2, 0, 0, 0, 2}, {2, 2, 2, 2, 2}, {2, 1, 0, 1, 1}},
       {{0, 2, 0, 0, 0}, {2, 0, 1, 1, 0}, {0, 2, 2, 1, 1}, {2, 1, 2, 1, 2}},
       {{0, 1, 2, 1, 0}, {2, 0, 1, 0, 1}, {2, 0, 0, 2, 2}, {1, 0, 0, 1, 0}},
       {{1, 2, 2, 2, 1}, {1, 0, 0, 0, 0}, {1, 0, 0, 0, 0}},
       {{-1, 0, 1, 1, 0},
        {2, -1, -1, 2, 2},
        {2, 0, 2, 2, 0},
        {0, 1, -1, -1, -1}}});
  const std::vector<double> zero(static_cast<std::size_t>(f.T), 0.0);
  CellStore store;
  EXPECT_ERROR(enumerate(f, zero, store), 99,
               "internal error: pivot cap of the candidate probe reached");
}

}  // namespace
}  // namespace brevanto
