#include "parallel/splitting_pieces.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <thread>
#include <vector>

namespace brevanto {
namespace {

// An uneven implicit tree: node v has hash-decided 0..3 children (fewer
// deeper down). A depth-first traversal with an explicit stack lists the
// leaves; a piece is a set of stack entries, the bottom one given away when
// the pool asks.
std::uint64_t mix(std::uint64_t z) {
  z += 0x9E3779B97F4A7C15u;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return z ^ (z >> 31);
}

struct Node {
  std::uint64_t id = 0;
  int depth = 0;
};

// Of the ten values of h, 0 and 1 give no child, 2 gives one, 3 to 8 give two and 9 gives three:
// 1.6 on average, so trees tend to grow. The depth limit of 18 is what guarantees an end.
int child_count(const Node& v) {
  if (v.depth >= 18) return 0;
  const std::uint64_t h = mix(v.id) % 10;
  return h < 2 ? 0 : h < 3 ? 1 : h < 9 ? 2 : 3;
}

// Pushes the children so that the first child is on top.
void expand(const Node& v, std::vector<Node>& stack) {
  const int c = child_count(v);
  for (int k = c; k-- > 0;)
    stack.push_back(Node{mix(v.id * 8 + k), v.depth + 1});
}

std::vector<std::uint64_t> leaves_in_order(const std::vector<Node>& roots) {
  std::vector<std::uint64_t> out;
  for (const Node& r : roots) {
    std::vector<Node> stack{r};
    while (!stack.empty()) {
      const Node v = stack.back();
      stack.pop_back();
      if (child_count(v) == 0) out.push_back(v.id);
      expand(v, stack);
    }
  }
  return out;
}

struct Worker {
  std::vector<Node> stack;
  std::int64_t gifts = 0;
};

using Leaves = std::vector<std::uint64_t>;

std::vector<std::uint64_t> run_pool(int threads, std::vector<Node> roots,
                                    std::int64_t& gifts) {
  std::vector<Worker> workers(static_cast<std::size_t>(threads));
  std::vector<std::uint64_t> out;
  run_splitting_pieces<Node, Leaves>(
      workers, roots,
      [](Worker& w, Node& item, Leaves& leaves, Split<Node, Leaves>& split) {
        w.stack.assign(1, item);
        while (!w.stack.empty()) {
          // The bottom entry holds the leaves that come last in depth-first order, so giving it
          // away can keep the order: with the stack C, B, A and A on top, C's leaves follow those
          // of A and B. Requiring two entries leaves the worker a node for the back() below.
          if (w.stack.size() >= 2 && split.wanted()) {
            split.give(Node(w.stack.front()));
            w.stack.erase(w.stack.begin());
            ++w.gifts;
          }
          const Node v = w.stack.back();
          w.stack.pop_back();
          if (child_count(v) == 0) leaves.push_back(v.id);
          expand(v, w.stack);
        }
      },
      [&out](Leaves& leaves) {
        // No lock guards out, so commits must come one at a time and in piece order.
        out.insert(out.end(), leaves.begin(), leaves.end());
      });
  gifts = 0;
  for (const Worker& w : workers) gifts += w.gifts;
  return out;
}

TEST(SplittingPieces, KeepsTheDepthFirstOrderForEveryThreadCount) {
  std::vector<Node> roots;
  for (std::uint64_t r = 0; r < 5; ++r) roots.push_back(Node{mix(r), 0});
  const std::vector<std::uint64_t> expected = leaves_in_order(roots);
  ASSERT_GT(expected.size(), 1000u);
  for (int threads : {1, 2, 7, 15}) {
    for (int repeat = 0; repeat < 3; ++repeat) {
      std::int64_t gifts = 0;
      EXPECT_EQ(run_pool(threads, roots, gifts), expected)
          << threads << " threads";
      if (threads == 1) {
        EXPECT_EQ(gifts, 0);
      }
    }
  }
}

// One root: all parallel work comes from parts given away.
TEST(SplittingPieces, SplitsASingleRootAndKeepsItsOrder) {
  const std::vector<Node> roots{Node{mix(77), 0}};
  const std::vector<std::uint64_t> expected = leaves_in_order(roots);
  ASSERT_GT(expected.size(), 1000u);
  std::int64_t gifts = 0;
  EXPECT_EQ(run_pool(7, roots, gifts), expected);
}

// A piece that waits until a worker is idle (with two workers and one root
// the other worker has nothing to do, so it is asked for work) gives a part
// away: splitting happens whatever the scheduling, and the order is kept.
TEST(SplittingPieces, AnIdleWorkerIsGivenAPart) {
  const std::vector<Node> roots{Node{mix(77), 0}};
  const std::vector<std::uint64_t> expected = leaves_in_order(roots);
  for (int threads : {2, 4}) {
    std::vector<Worker> workers(static_cast<std::size_t>(threads));
    std::vector<Node> items = roots;
    std::vector<std::uint64_t> out;
    std::atomic<bool> asked{false};
    run_splitting_pieces<Node, Leaves>(
        workers, items,
        [&asked](Worker& w, Node& item, Leaves& leaves,
                 Split<Node, Leaves>& split) {
          w.stack.assign(1, item);
          // The first piece holds on until some worker is idle (a bound
          // keeps a pool that never asks from hanging the test).
          if (!asked.exchange(true)) {
            const auto limit =
                std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!split.wanted() && std::chrono::steady_clock::now() < limit)
              std::this_thread::yield();
          }
          while (!w.stack.empty()) {
            if (w.stack.size() >= 2 && split.wanted()) {
              split.give(Node(w.stack.front()));
              w.stack.erase(w.stack.begin());
              ++w.gifts;
            }
            const Node v = w.stack.back();
            w.stack.pop_back();
            if (child_count(v) == 0) leaves.push_back(v.id);
            expand(v, w.stack);
          }
        },
        [&out](Leaves& leaves) {
          out.insert(out.end(), leaves.begin(), leaves.end());
        });
    std::int64_t gifts = 0;
    for (const Worker& w : workers) gifts += w.gifts;
    EXPECT_GT(gifts, 0) << threads << " threads";
    EXPECT_EQ(out, expected) << threads << " threads";
  }
}

// Threads the system cannot make (every start refused, or all but a few):
// the pool goes on with those it has, on the calling thread when it has
// none, and keeps the order.
TEST(SplittingPieces, GoesOnWithTheThreadsItCanMake) {
  std::vector<Node> roots;
  for (std::uint64_t r = 0; r < 5; ++r) roots.push_back(Node{mix(r), 0});
  const std::vector<std::uint64_t> expected = leaves_in_order(roots);
  for (int allowed : {0, 1, 2, 6}) {
    platform_refuse_threads_after(allowed);
    std::int64_t gifts = 0;
    const std::vector<std::uint64_t> leaves = run_pool(15, roots, gifts);
    platform_refuse_threads_after(-1);
    EXPECT_EQ(leaves, expected) << allowed << " threads made";
    if (allowed == 0) {
      EXPECT_EQ(gifts, 0);
    }
  }
  // A failure on the calling thread is rethrown as from the pool.
  platform_refuse_threads_after(0);
  std::vector<Worker> workers(4);
  std::vector<int> items = {1, 2, 3};
  std::vector<int> committed;
  const auto run = [&]() {
    run_splitting_pieces<int, int>(
        workers, items,
        [](Worker&, int& item, int& out, Split<int, int>&) {
          if (item == 3) throw std::runtime_error("3");
          out = item;
        },
        [&committed](int& v) { committed.push_back(v); });
  };
  EXPECT_THROW(run(), std::runtime_error);
  platform_refuse_threads_after(-1);
  EXPECT_EQ(committed, (std::vector<int>{1, 2}));
}

TEST(SplittingPieces, RethrowsAFailureAndStops) {
  for (int threads : {1, 2, 7, 15}) {
    std::vector<Worker> workers(static_cast<std::size_t>(threads));
    std::vector<int> items(300);
    for (int k = 0; k < 300; ++k) items[k] = k;
    std::vector<int> committed;
    try {
      run_splitting_pieces<int, int>(
          workers, items,
          [](Worker&, int& item, int& out, Split<int, int>&) {
            // With several threads item 250 may throw before 120, yet 120 must be the one
            // rethrown, as a sequential loop would meet it first.
            if (item == 120 || item == 250) {
              throw std::runtime_error(std::to_string(item));
            }
            out = item;
          },
          [&committed](int& v) { committed.push_back(v); });
      ADD_FAILURE() << "no exception with " << threads << " threads";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "120") << threads << " threads";
    }
    // Items 0 to 119 are the most that can precede the failure; fewer commits are accepted, but
    // they must form a prefix without gaps.
    ASSERT_LE(committed.size(), 120u);
    for (std::size_t k = 0; k < committed.size(); ++k) {
      EXPECT_EQ(committed[k], static_cast<int>(k));
    }
  }
}

}  // namespace
}  // namespace brevanto
