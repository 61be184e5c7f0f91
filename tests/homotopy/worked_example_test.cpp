// The two-dimensional examples of the method, node by node, and the
// smallest inputs (n = 1, a support of one point).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "homotopy_fixture.hpp"

namespace brevanto_test {
namespace {

struct SeenNode {
  int stage;
  std::vector<std::int32_t> pairs;
  std::int64_t determinant;
};

void remember(void* context, const brevanto::HomotopyNode& node) {
  auto* nodes = static_cast<std::vector<SeenNode>*>(context);
  const int n = 2;
  nodes->push_back({node.stage,
                    std::vector<std::int32_t>(node.pairs, node.pairs + 2 * n),
                    node.determinant});
}

// Example A: A_1 = {p1 (0,0), p2 (1,0), p3 (0,1)} with w = 1, 0, 2 (labels
// 1..3); A_2 = {q1 (0,0), q2 (2,0), q3 (0,1), q4 (1,1)} with w = 2, 1, 0, 0
// (labels 4..7); lambda_1 = (0, 0, 2), lambda_2 = (0, 3, 0). Corners and
// slot points appear as 0, -1, -2 (s0 / e_0, s1 / e_1, s2 / e_2).
TEST(HomotopyWorkedExample, ExampleANodeByNode) {
  const System system{{{0, 0}, {1, 0}, {0, 1}},
                      {{0, 0}, {2, 0}, {0, 1}, {1, 1}}};
  const FlatProblem f =
      flat_problem(system, {1, 0, 2, 2, 1, 0, 0}, {{0, 0, 2}, {0, 3, 0}});
  std::vector<SeenNode> nodes;
  brevanto::CellStore store;
  brevanto::create_cell_store(store, 2);
  std::int32_t count = -1;
  brevanto::HomotopyStats stats;
  brevanto::track_cells(f.view(), store, count, &stats, remember, &nodes);

  // Stage, then (a_1, b_1, a_2, b_2) of every node in the order analysed.
  const std::vector<std::pair<int, std::vector<std::int32_t>>> expected{
      {1, {0, -1, 0, -2}},  // 1: (s0, s1) / (0, e2); p2 enters, N/D = 0
      {1, {0, 2, 0, -2}},   // 2: (s0, p2); p1 enters, N/D = 1
      {1, {1, 2, 0, -2}},   // 3: (p1, p2): a cell of R_1
      {2, {1, 2, 0, -2}},   // 4: (s0, s2) of S_2; q3 enters, split
      {2, {1, 2, 0, 6}},    // 5: (s0, q3); q1 enters, N/D = 1
      {2, {1, 2, 4, 6}},    // 6: (q1, q3): cell
      {2, {1, 2, 6, -2}},   // 7: (q3, s2); p3 enters, N/D = 1
      {2, {3, 2, 6, -2}},   // 8: (p3, p2); q4 enters, N/D = 0
      {2, {3, 2, 6, 7}},    // 9: (q3, q4): cell
  };
  ASSERT_EQ(nodes.size(), expected.size());
  for (std::size_t k = 0; k < expected.size(); ++k) {
    EXPECT_EQ(nodes[k].stage, expected[k].first) << "node " << k + 1;
    EXPECT_EQ(nodes[k].pairs, expected[k].second) << "node " << k + 1;
  }
  // Node 4: rows p1 - p2 = (-1, 0) and s0 - s2 = (0, -2).
  EXPECT_EQ(nodes[3].determinant, 2);
  EXPECT_EQ(stats.splits, 1);
  EXPECT_EQ(stats.merges_followed + stats.merges_cut, 0);
  EXPECT_EQ(stats.diverged, 0);
  EXPECT_EQ(cell_set(2, store.data.data(), count),
            (CellSet{{{1, 2}, {4, 6}}, {{2, 3}, {6, 7}}}));
}

// Example B: the unit square with w = 1, 1, 2, 0 and A_2 of example A with
// w = 3, 0, 0, 1; lambda_1 = (0, 0, 4), lambda_2 = (0, 3, 0). One merge, met
// from both parents and followed once; one dropped path; one cell of
// volume 3 = the mixed volume.
TEST(HomotopyWorkedExample, ExampleBMergesOnceAndDropsOnePath) {
  const System system{{{0, 0}, {1, 0}, {0, 1}, {1, 1}},
                      {{0, 0}, {2, 0}, {0, 1}, {1, 1}}};
  const FlatProblem f =
      flat_problem(system, {1, 1, 2, 0, 3, 0, 0, 1}, {{0, 0, 4}, {0, 3, 0}});
  brevanto::HomotopyStats stats;
  const CellSet cells = homotopy_cells(f, &stats);
  EXPECT_EQ(stats.nodes, 14);
  EXPECT_EQ(stats.splits, 2);
  EXPECT_EQ(stats.merges_followed, 1);
  EXPECT_EQ(stats.merges_cut, 1);
  EXPECT_EQ(stats.diverged, 1);
  // {(1,1), (0,0)} + {(0,1), (2,0)}: labels 1, 4 and 6, 7.
  EXPECT_EQ(cells, (CellSet{{{1, 4}, {6, 7}}}));
}

// n = 1: the cells are the lower edges of the lifted segment set; with
// weights 5, 0, 0, 9 at 0, 1, 3, 7 the lower hull runs 0 - 1 - 3 - 7.
TEST(HomotopyWorkedExample, OneDimensionListsTheLowerEdges) {
  const FlatProblem f =
      flat_problem({{{0}, {1}, {3}, {7}}}, {5, 0, 0, 9}, {{0, 0}});
  EXPECT_EQ(homotopy_cells(f), (CellSet{{{1, 2}}, {{2, 3}}, {{3, 4}}}));
}

// A support of one point has no edge: no cell, whatever the others are.
TEST(HomotopyWorkedExample, SupportOfOnePointHasNoCell) {
  const FlatProblem f = flat_problem({{{0, 0}, {1, 0}, {0, 1}}, {{1, 1}}},
                                     {1, 2, 3, 4}, {{0, 0, 5}, {0, 7, 0}});
  brevanto::HomotopyStats stats;
  EXPECT_TRUE(homotopy_cells(f, &stats).empty());
  EXPECT_EQ(stats.nodes, 0);
  // The same point twice is still one point.
  const FlatProblem twice =
      flat_problem({{{0, 0}, {1, 0}, {0, 1}}, {{1, 1}, {1, 1}}},
                   {1, 2, 3, 4, 5}, {{0, 0, 5}, {0, 7, 0}});
  EXPECT_TRUE(homotopy_cells(twice, &stats).empty());
  EXPECT_EQ(stats.nodes, 0);
}

}  // namespace
}  // namespace brevanto_test
