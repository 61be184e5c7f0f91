// The search on liftings that the random source never produces: ties
// everywhere. Related pairs without an edge entry and pending pairs whose
// first point holds no basis row must be skipped cleanly (the sanitizer
// build checks for undefined behaviour); a probe that cycles must stop with
// the internal-error diagnostic, and so must a floating state that runs
// into an infinity or a NaN.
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

// Lifting values near +-1e308 next to 1e-300 on coordinates near 2^31 (two
// triangles): the floating states overflow, and the first exact decision
// that meets an infinity or a NaN stops with the internal error instead of
// GMP's SIGFPE in its conversion of the double.
TEST(DegenerateLifting, NonFiniteFloatingValuesStopWithTheInternalError) {
  struct Case {
    System system;
    std::vector<double> lifting;
  };
  const Case cases[] = {
      {{{{-1724522773, 1614192121},
         {-1203996151, 588751773},
         {25053297, 949725218}},
        {{651202775, 1886112007},
         {-2060633949, -985606488},
         {-1736861567, -1860512704}}},
       {0x1.1ccf385ebc8ap+1023, 0x1.56e1fc2f8f359p-997, -0x1.1ccf385ebc8ap+1023,
        0x1.1ccf385ebc8ap+1023, -0x1.7e43c8800759cp+996,
        0x1.56e1fc2f8f359p-997}},
      {{{{652894181, -1008237870},
         {2024782576, -653631213},
         {482835524, -34576146}},
        {{-253301698, -219717378},
         {-659760982, 2145381146},
         {797375616, 273709031},
         {1565597102, 552397196},
         {-954264537, 409227816}}},
       {-0x1.1ccf385ebc8ap+1023, 0x1.56e1fc2f8f359p-997, 0x1.1ccf385ebc8ap+1023,
        -0x1p+0, 0x1.7e43c8800759cp+996, -0x1p+0, 0x1.56e1fc2f8f359p-997,
        -0x1.7e43c8800759cp+996}},
      {{{{1832990222, -2100859342},
         {45872379, -1033106394},
         {1720613462, -90553850},
         {388125834, 516889518}},
        {{1122839303, -968341407},
         {250896084, 16858749},
         {450616772, -910077079},
         {713760954, -1749266311}}},
       {-0x1p+0, -0x1.1ccf385ebc8ap+1023, 0x1.1ccf385ebc8ap+1023,
        0x1.1ccf385ebc8ap+1023, -0x1.7e43c8800759cp+996, 0x1.56e1fc2f8f359p-997,
        -0x1.7e43c8800759cp+996, 0x1.56e1fc2f8f359p-997}},
  };
  for (const Case& c : cases) {
    const Flat f = flatten(c.system);
    CellStore store;
    EXPECT_ERROR(enumerate(f, c.lifting, store), 99,
                 "internal error: a floating value that is not finite "
                 "reached an exact decision");
  }
}

}  // namespace
}  // namespace brevanto
