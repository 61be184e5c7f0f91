// Roots in C^n: known counts, scalings that reach the wide arithmetic,
// the points that take part, threads and errors. (The randomized agreement
// with a brute force and with Singular is in tests/python/test_stable.py.)
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "brevanto/brevanto.hpp"
#include "support/expect_error.hpp"
#include "support/pipeline_systems.hpp"

namespace brevanto_test {
namespace {

using brevanto::Supports;
using brevanto::Volume;

// The supports of katsura-n (variables u_0 .. u_n).
Supports katsura(int n) {
  const int v = n + 1;
  const auto unit = [&](std::vector<int> idx) {
    brevanto::Point p(static_cast<std::size_t>(v), 0);
    for (int i : idx) ++p[static_cast<std::size_t>(i)];
    return p;
  };
  Supports eqs;
  for (int m = 0; m < n; ++m) {
    std::set<brevanto::Point> pts;
    for (int l = -n; l <= n; ++l) {
      const int a = l < 0 ? -l : l;
      const int b = m - l < 0 ? l - m : m - l;
      if (a <= n && b <= n) pts.insert(unit({a, b}));
    }
    pts.insert(unit({m}));
    eqs.emplace_back(pts.begin(), pts.end());
  }
  std::set<brevanto::Point> last = {unit({})};
  for (int i = 0; i < v; ++i) last.insert(unit({i}));
  eqs.emplace_back(last.begin(), last.end());
  return eqs;
}

// x_i^2 - x_i, i = 1..n: the roots are {0, 1}^n, one in the torus.
Supports squares_minus_linear(int n) {
  Supports s(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    brevanto::Point square(static_cast<std::size_t>(n), 0);
    brevanto::Point linear = square;
    square[static_cast<std::size_t>(i)] = 2;
    linear[static_cast<std::size_t>(i)] = 1;
    s[static_cast<std::size_t>(i)] = {square, linear};
  }
  return s;
}

struct CountCase {
  std::string name;
  Supports supports;
  std::uint64_t torus, affine, shifted;
};

std::vector<CountCase> count_cases() {
  std::vector<CountCase> cases = {
      {"published",
       {{{3, 5}, {0, 2}, {2, 1}}, {{1, 1}, {2, 0}, {0, 0}}},
       8,
       10,
       10},
      {"cubic_and_quadric",
       {{{3, 0}, {1, 0}}, {{0, 2}, {0, 1}, {1, 1}}},
       2,
       6,
       6},
      // (0, 1) is a vertex of the second support, no vertex with the origin
      {"inner_vertex",
       {{{0, 0}, {2, 0}, {2, 3}, {3, 2}}, {{0, 1}, {0, 3}}},
       6,
       8,
       9},
      {"katsura6", katsura(6), 54, 64, 64},
      {"katsura8", katsura(8), 240, 256, 256},
  };
  const std::uint64_t cyclic[] = {70, 156, 924, 2560};
  for (int n = 5; n <= 8; ++n) {
    cases.push_back({"cyclic" + std::to_string(n), cyclic_system(n),
                     cyclic[n - 5], cyclic[n - 5], cyclic[n - 5]});
  }
  for (int n = 1; n <= 7; ++n) {
    cases.push_back({"squares" + std::to_string(n), squares_minus_linear(n), 1,
                     std::uint64_t{1} << n, std::uint64_t{1} << n});
  }
  // Every support holds the origin: one coarse cell, g = 0.
  cases.push_back(
      {"simplices", scaled_simplex_system({2, 3, 1, 4}), 24, 24, 24});
  return cases;
}

TEST(StableMixedVolume, KnownCounts) {
  for (const CountCase& c : count_cases()) {
    SCOPED_TRACE(c.name);
    const brevanto::RootCounts counts = brevanto::root_counts(c.supports);
    EXPECT_EQ(counts.torus, Volume(c.torus));
    EXPECT_EQ(counts.affine, Volume(c.affine));
    EXPECT_EQ(counts.shifted, Volume(c.shifted));
    EXPECT_EQ(brevanto::stable_mixed_volume(c.supports), Volume(c.affine));
    const brevanto::StableCells cells = brevanto::stable_cells(c.supports, 5);
    EXPECT_EQ(cells.stable_mixed_volume, Volume(c.affine));
    EXPECT_EQ(cells.shifted_mixed_volume, Volume(c.shifted));
  }
}

// Scaling every exponent by k multiplies every count by k^n and divides
// every normal by k: the edges grow past 64 and 128 bits in the
// classification while the answers stay known.
TEST(StableMixedVolume, ScaledSupportsScaleTheCounts) {
  // Counts 33, 53 and 54 (the brute force of tests/python).
  const Supports base = {{{1, 1, 2}, {3, 0, 0}, {3, 2, 1}},
                         {{1, 3, 3}, {3, 1, 1}, {1, 3, 0}},
                         {{0, 1, 0}, {2, 0, 2}, {3, 3, 3}}};
  const brevanto::StableCells small = brevanto::stable_cells(base, 0);
  const brevanto::RootCounts counts = brevanto::root_counts(base);
  ASSERT_EQ(counts.torus, Volume(33));
  ASSERT_EQ(counts.affine, Volume(53));
  ASSERT_EQ(counts.shifted, Volume(54));
  for (const std::int64_t k : {std::int64_t{1} << 20, std::int64_t{1594323},
                               std::int64_t{700000000}}) {
    SCOPED_TRACE(k);
    Supports scaled = base;
    for (auto& support : scaled)
      for (auto& point : support)
        for (auto& c : point) c = static_cast<std::int32_t>(c * k);
    const brevanto::StableCells big = brevanto::stable_cells(scaled, 0);
    // k^3 v in 128 bits (below 2^127 here).
    const auto times_cube = [&](const Volume& v) {
      unsigned __int128 x = static_cast<unsigned __int128>(v.to_int64());
      x *= static_cast<unsigned __int128>(k);
      x *= static_cast<unsigned __int128>(k);
      x *= static_cast<unsigned __int128>(k);
      std::vector<std::uint32_t> limbs;
      for (int i = 0; i < 4; ++i, x >>= 32)
        limbs.push_back(static_cast<std::uint32_t>(x));
      return Volume::from_limbs(limbs);
    };
    EXPECT_EQ(big.stable_mixed_volume, times_cube(small.stable_mixed_volume));
    EXPECT_EQ(big.shifted_mixed_volume, times_cube(small.shifted_mixed_volume));
    // g of the scaled supports is g / k: the same zero coordinates, and
    // per zero pattern the same coarse cells, whose volumes add up to k^3
    // times the small ones' (the fine cells inside may differ).
    const auto by_zeros = [](const brevanto::StableCells& cells) {
      std::map<std::vector<bool>, Volume> sums;
      for (const auto& cell : cells.cells) {
        std::vector<bool> z;
        for (const Volume& v : cell.normal) z.push_back(v == Volume(0));
        sums[z] += cell.volume;
      }
      return sums;
    };
    std::map<std::vector<bool>, Volume> expected = by_zeros(small);
    for (auto& entry : expected) entry.second = times_cube(entry.second);
    EXPECT_EQ(by_zeros(big), expected);
    EXPECT_GE(expected.size(), 2u);  // g = 0, and roots with a zero
  }
}

// Points inside a support's hull and repeats change nothing, and the cells
// name the caller's points: the first of repeated points, -1 for an added
// origin, never a dropped point.
TEST(StableMixedVolume, OnlyHullVerticesAndTheAddedOriginTakePart) {
  const Supports plain = {{{0, 0}, {2, 0}, {2, 3}, {3, 2}}, {{0, 1}, {0, 3}}};
  const Supports padded = {{{1, 1}, {0, 0}, {2, 0}, {2, 3}, {3, 2}, {2, 1}},
                           {{0, 3}, {0, 2}, {0, 1}, {0, 3}}};
  const brevanto::RootCounts a = brevanto::root_counts(plain);
  const brevanto::RootCounts b = brevanto::root_counts(padded);
  EXPECT_EQ(a.affine, b.affine);
  EXPECT_EQ(a.shifted, b.shifted);
  EXPECT_EQ(a.torus, b.torus);
  const std::set<std::int64_t> allowed[2] = {{1, 2, 3, 4}, {-1, 0, 2}};
  bool origin_seen = false;
  for (const brevanto::StableCell& cell :
       brevanto::stable_cells(padded, 0).cells) {
    for (std::size_t i = 0; i < 2; ++i) {
      EXPECT_LT(cell.points[i][0], cell.points[i][1]);
      for (const std::int64_t p : cell.points[i]) {
        EXPECT_EQ(allowed[i].count(p), 1u) << "support " << i << " point " << p;
        origin_seen = origin_seen || p == brevanto::kAddedOrigin;
      }
    }
  }
  EXPECT_TRUE(origin_seen);  // the cell of the roots with y = 0
}

// Supports that all hold the origin (noon-5, and cyclic-6 with the origin
// added to every support, repeated and inner points among them): every
// cell is stable with g = 0, and they are mixed_cells's cells of the same
// seed, in its order.
TEST(StableMixedVolume, WithEveryOriginTheCellsAreMixedCells) {
  Supports noon;
  for (int i = 0; i < 5; ++i) {
    brevanto::Support s;
    for (int j = 0; j < 5; ++j) {
      if (j == i) continue;
      brevanto::Point p(5, 0);
      p[static_cast<std::size_t>(i)] = 1;
      p[static_cast<std::size_t>(j)] = 2;
      s.push_back(p);
    }
    brevanto::Point linear(5, 0);
    linear[static_cast<std::size_t>(i)] = 1;
    s.push_back(linear);
    s.push_back(brevanto::Point(5, 0));
    noon.push_back(s);
  }
  Supports padded = cyclic_system(6);
  for (brevanto::Support& s : padded) {
    s.insert(s.begin(), brevanto::Point(6, 0));
    s.push_back(s[1]);
  }
  for (const Supports& s : {noon, padded}) {
    for (const std::uint32_t seed : {0u, 7u}) {
      const brevanto::MixedCells mixed = brevanto::mixed_cells(s, seed);
      const brevanto::StableCells stable = brevanto::stable_cells(s, seed);
      ASSERT_EQ(stable.cells.size(), mixed.cells.size());
      for (std::size_t c = 0; c < mixed.cells.size(); ++c) {
        const brevanto::StableCell& cell = stable.cells[c];
        ASSERT_EQ(cell.points.size(), s.size());
        for (std::size_t i = 0; i < s.size(); ++i) {
          EXPECT_EQ(cell.points[i][0],
                    static_cast<std::int64_t>(mixed.cells[c].points[i][0]));
          EXPECT_EQ(cell.points[i][1],
                    static_cast<std::int64_t>(mixed.cells[c].points[i][1]));
        }
        EXPECT_EQ(cell.volume, mixed.cells[c].volume);
        EXPECT_EQ(cell.normal, std::vector<Volume>(s.size()));
        EXPECT_EQ(cell.denominator, Volume(1));
      }
      EXPECT_EQ(stable.stable_mixed_volume, mixed.mixed_volume);
      EXPECT_EQ(stable.shifted_mixed_volume, mixed.mixed_volume);
    }
  }
}

TEST(StableMixedVolume, ThreadsGiveTheSameCells) {
  const Supports s = katsura(7);
  const brevanto::StableCells one = brevanto::stable_cells(s, 11, 1);
  for (const int threads : {0, 4}) {
    const brevanto::StableCells many = brevanto::stable_cells(s, 11, threads);
    ASSERT_EQ(one.cells.size(), many.cells.size());
    for (std::size_t c = 0; c < one.cells.size(); ++c) {
      EXPECT_EQ(one.cells[c].points, many.cells[c].points);
      EXPECT_EQ(one.cells[c].volume, many.cells[c].volume);
      EXPECT_EQ(one.cells[c].normal, many.cells[c].normal);
      EXPECT_EQ(one.cells[c].denominator, many.cells[c].denominator);
    }
    EXPECT_EQ(brevanto::stable_mixed_volume(s, threads), Volume(128));
    EXPECT_EQ(brevanto::root_counts(cyclic_system(8), threads).affine,
              Volume(2560));
  }
}

TEST(StableMixedVolume, Errors) {
  EXPECT_ERROR(brevanto::stable_mixed_volume(
                   {{{0, 0}, {1, 0}}, {{1, -2}, {0, 1}, {-1, 3}}}),
               95,
               "point 1 of support 2 has the negative exponent -2: roots in "
               "C^n have no count");
  EXPECT_ERROR(brevanto::stable_cells({{{0, 0}, {1, 0}}, {}}, 0), 95,
               "count 0 of support 2 leaves the support empty");
  EXPECT_ERROR(brevanto::root_counts({{{0, 0}, {1, 0}}, {{0, 1}}}, 1025), 95,
               "threads 1025 is not a thread count (0 for all processors, or "
               "1 to 1024)");
  // A support that is the origin alone: no root in C^n for generic
  // coefficients (a nonzero constant), and none in the torus.
  const brevanto::RootCounts c =
      brevanto::root_counts({{{0, 0}}, {{0, 1}, {1, 0}}});
  EXPECT_EQ(c.affine, Volume(0));
  EXPECT_EQ(c.shifted, Volume(0));
}

// The three calls under Options, each reduced to its stable count.
struct OptionsCall {
  std::string name;
  std::function<Volume(const Supports&, const brevanto::Options&)> call;
};

std::vector<OptionsCall> options_calls() {
  return {
      {"stable_mixed_volume",
       [](const Supports& s, const brevanto::Options& o) {
         return brevanto::stable_mixed_volume(s, 1, o);
       }},
      {"root_counts",
       [](const Supports& s, const brevanto::Options& o) {
         return brevanto::root_counts(s, 1, o).affine;
       }},
      {"stable_cells",
       [](const Supports& s, const brevanto::Options& o) {
         return brevanto::stable_cells(s, 3, 1, o).stable_mixed_volume;
       }},
  };
}

// Reports never decrease and end on the count; on two threads too; the
// reports of stable_cells are prefixes of its cells in their order.
TEST(StableMixedVolume, ProgressGrowsAndEndsOnTheCount) {
  const Supports s = katsura(12);  // 2^12 roots in C^13
  for (const OptionsCall& c : options_calls()) {
    SCOPED_TRACE(c.name);
    std::vector<brevanto::Progress> seen;
    brevanto::Options options;
    options.progress_interval = std::chrono::milliseconds(0);
    options.progress = [&seen](const brevanto::Progress& p) {
      seen.push_back(p);
    };
    EXPECT_EQ(c.call(s, options), Volume(4096));
    ASSERT_GE(seen.size(), 3u);
    EXPECT_LT(seen.front().cells, seen.back().cells) << "a report before";
    EXPECT_EQ(seen.back().volume, Volume(4096));
    for (std::size_t r = 1; r < seen.size(); ++r) {
      EXPECT_LE(seen[r - 1].cells, seen[r].cells) << "report " << r;
      EXPECT_FALSE(seen[r].volume < seen[r - 1].volume) << "report " << r;
    }
  }
  const brevanto::StableCells plain = brevanto::stable_cells(s, 3);
  for (int threads : {1, 2}) {
    std::vector<brevanto::Progress> seen;
    brevanto::Options options;
    options.progress_interval = std::chrono::milliseconds(0);
    options.progress = [&seen](const brevanto::Progress& p) {
      seen.push_back(p);
    };
    const brevanto::StableCells watched =
        brevanto::stable_cells(s, 3, threads, options);
    ASSERT_EQ(watched.cells.size(), plain.cells.size());
    for (std::size_t k = 0; k < plain.cells.size(); ++k) {
      EXPECT_EQ(watched.cells[k].points, plain.cells[k].points);
    }
    EXPECT_EQ(seen.back().cells, static_cast<std::int64_t>(plain.cells.size()));
    for (const brevanto::Progress& p : seen) {
      Volume prefix;
      for (std::int64_t k = 0; k < p.cells; ++k) {
        prefix += plain.cells[static_cast<std::size_t>(k)].volume;
      }
      EXPECT_EQ(prefix, p.volume) << p.cells << " cells";
    }
  }
}

// The flag set before the call, from the callback once cells come, or
// from another thread during a long call: error 69, nothing reported after.
TEST(StableMixedVolume, ACancelledCallStopsWithItsError) {
  for (const OptionsCall& c : options_calls()) {
    SCOPED_TRACE(c.name);
    {
      std::atomic<bool> cancel{true};
      brevanto::Options options;
      options.cancel = &cancel;
      int reports = 0;
      options.progress = [&reports](const brevanto::Progress&) { ++reports; };
      EXPECT_ERROR(c.call(katsura(12), options), 69, "cancelled");
      EXPECT_EQ(reports, 0);
    }
    {
      std::atomic<bool> cancel{false};
      brevanto::Options options;
      options.cancel = &cancel;
      options.progress_interval = std::chrono::milliseconds(0);
      int reports_after = 0;
      options.progress = [&](const brevanto::Progress& p) {
        if (cancel.load()) ++reports_after;
        if (p.cells > 0) cancel.store(true);
      };
      EXPECT_ERROR(c.call(katsura(12), options), 69, "cancelled");
      EXPECT_TRUE(cancel.load());
      EXPECT_EQ(reports_after, 0);
    }
    {
      // cyclic-11 takes far longer than the few nodes between two reads.
      std::atomic<bool> cancel{false};
      std::atomic<bool> started{false};
      brevanto::Options options;
      options.cancel = &cancel;
      options.progress_interval = std::chrono::milliseconds(1);
      options.progress = [&started](const brevanto::Progress& p) {
        if (p.cells > 0) started.store(true);
      };
      std::thread canceller([&] {
        while (!started.load()) std::this_thread::yield();
        cancel.store(true);
      });
      const auto start = std::chrono::steady_clock::now();
      EXPECT_ERROR(c.call(cyclic_system(11), options), 69, "cancelled");
      canceller.join();
      const double seconds = std::chrono::duration<double>(
                                 std::chrono::steady_clock::now() - start)
                                 .count();
      EXPECT_LT(seconds, 0.25);
    }
  }
}

}  // namespace
}  // namespace brevanto_test
