// Vertex filter on one large support (the other supports are single points)
// in dimensions 3 to 6, for 1,000 to 1,000,000 points, in three clouds:
//   box:        uniform integer points in [0, 1000]^n (few vertices);
//   ball:       uniform integer points in the ball of radius 1000;
//   paraboloid: (x, |x|^2) for distinct uniform integer x in [0, 3000]^(n-1),
//               so that every point is a hull vertex (the costly case).
// Arguments: cloud (0 box, 1 ball, 2 paraboloid), dimension, points,
// screen (1 on, 0 off). The time is the program's filter: filter_vertices
// and the exact check of the points its marking dropped (certify_vertices).
// Counters: points, vertices, the points the screen keeps for the marking
// (0 when the screen's exact hull is the answer and the marking is
// skipped), how the checked points were decided (certified_*) and the
// time of that check (certify_ms).
//
// BM_FilterPathsAgree runs the filter with and without its interior screen
// on the program input named by BREVANTO_FILTER_INPUT (the format of
// bin/input.num) and reports identical = 1 when both keep the same points,
// with the time of each path.
//
// With BREVANTO_DUMP_POINTS=DIR set, each case first writes its support to
// DIR/<cloud>-d<n>-<points>.txt in qhull's input format (dimension, count,
// one point per line) and exits the case untimed, for
// bench/filter_scaling_vs_qhull.sh.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "lifting/random_source.hpp"
#include "preprocess/certify_vertices.hpp"
#include "preprocess/filter_vertices.hpp"
#include "preprocess/screen_interior_points.hpp"

namespace {

const char* const kCloudNames[] = {"box", "ball", "paraboloid"};

// Support 1 of the case, n x size, column-major.
std::vector<std::int32_t> make_support(int cloud, int n, int size) {
  std::mt19937_64 gen(1000003u * static_cast<unsigned>(cloud) +
                      7919u * static_cast<unsigned>(n) +
                      static_cast<unsigned>(size));
  std::vector<std::int32_t> p;
  p.reserve(static_cast<std::size_t>(n) * size);
  if (cloud == 0) {
    std::uniform_int_distribution<int> coord(0, 1000);
    for (int j = 0; j < size * n; ++j) p.push_back(coord(gen));
  } else if (cloud == 1) {
    const double radius = 1000.0;
    std::uniform_int_distribution<int> coord(-1000, 1000);
    std::vector<std::int32_t> x(static_cast<std::size_t>(n));
    while (static_cast<int>(p.size()) < size * n) {
      double norm = 0.0;
      for (std::int32_t& v : x) {
        v = coord(gen);
        norm += static_cast<double>(v) * v;
      }
      if (norm > radius * radius) continue;
      p.insert(p.end(), x.begin(), x.end());
    }
  } else {
    std::uniform_int_distribution<int> coord(0, 3000);
    std::set<std::vector<std::int32_t>> seen;
    std::vector<std::int32_t> x(static_cast<std::size_t>(n));
    while (static_cast<int>(p.size()) < size * n) {
      std::int64_t square = 0;
      for (int i = 0; i + 1 < n; ++i) {
        x[i] = coord(gen);
        square += static_cast<std::int64_t>(x[i]) * x[i];
      }
      x[n - 1] = static_cast<std::int32_t>(square);
      if (!seen.insert(x).second) continue;
      p.insert(p.end(), x.begin(), x.end());
    }
  }
  return p;
}

void BM_FilterScaling(benchmark::State& state) {
  using namespace brevanto;
  const int cloud = static_cast<int>(state.range(0));
  const int n = static_cast<int>(state.range(1));
  const int size = static_cast<int>(state.range(2));
  const bool screen = state.range(3) != 0;
  std::vector<std::int32_t> points = make_support(cloud, n, size);
  if (const char* dir = std::getenv("BREVANTO_DUMP_POINTS")) {
    const std::string path = std::string(dir) + "/" + kCloudNames[cloud] +
                             "-d" + std::to_string(n) + "-" +
                             std::to_string(size) + ".txt";
    if (FILE* f = std::fopen(path.c_str(), "w")) {
      std::fprintf(f, "%d\n%d\n", n, size);
      for (int j = 0; j < size; ++j) {
        for (int i = 0; i < n; ++i) {
          std::fprintf(f, i + 1 < n ? "%d " : "%d\n", points[j * n + i]);
        }
      }
      std::fclose(f);
    }
    for (auto _ : state) {
    }
    return;
  }
  // Supports 2..n: one point each.
  std::vector<std::int32_t> counts(n, 1);
  counts[0] = size;
  points.resize(points.size() + static_cast<std::size_t>(n) * (n - 1), 0);
  const int total = size + n - 1;
  std::vector<std::int32_t> out(points.size()), vertex_counts(n);
  std::vector<std::int32_t> keep(static_cast<std::size_t>(size));
  std::vector<std::int32_t> dropped(static_cast<std::size_t>(total));
  std::vector<std::int32_t> bases(static_cast<std::size_t>(n + 1) * total);
  std::int32_t point_count = 0;
  VertexCertification certified;
  double certify_ms = 0.0;
  for (auto _ : state) {
    RandomState random = kInitialRandomState;
    filter_vertices(n, total, point_count, CIMat{points.data(), n},
                    IMat{out.data(), n}, CIVec{counts.data()},
                    IVec{vertex_counts.data()}, random,
                    screen ? InteriorScreen::kOn : InteriorScreen::kOff,
                    IVec{dropped.data()}, IMat{bases.data(), n + 1});
    const auto c0 = std::chrono::steady_clock::now();
    certify_vertices(n, CIMat{points.data(), n}, CIVec{counts.data()},
                     CIVec{dropped.data()}, CIMat{bases.data(), n + 1},
                     IMat{out.data(), n}, IVec{vertex_counts.data()},
                     point_count, &certified);
    certify_ms = std::chrono::duration<double, std::milli>(
                     std::chrono::steady_clock::now() - c0)
                     .count();
    benchmark::DoNotOptimize(point_count);
  }
  // Named to sort before "marked": bench/filter_scaling_vs_qhull.sh reads
  // the last four columns.
  state.counters["certified_basis"] =
      static_cast<double>(certified.marking_basis);
  state.counters["certified_combination"] =
      static_cast<double>(certified.combination);
  state.counters["certified_complete"] =
      static_cast<double>(certified.complete);
  state.counters["certified_kept"] =
      static_cast<double>(certified.separated + certified.kept_complete);
  state.counters["certified_separated"] =
      static_cast<double>(certified.separated);
  state.counters["certify_ms"] = certify_ms;
  state.counters["points"] = size;
  state.counters["vertices"] = vertex_counts[0];
  const auto t0 = std::chrono::steady_clock::now();
  bool exact = false;
  const std::int32_t survivors =
      screen ? screen_interior_points(n, size, CIMat{points.data(), n},
                                      IVec{keep.data()}, exact)
             : size;
  state.counters["marked"] = exact ? 0 : survivors;
  state.counters["screen_ms"] = std::chrono::duration<double, std::milli>(
                                    std::chrono::steady_clock::now() - t0)
                                    .count();
  state.SetLabel(std::string(kCloudNames[cloud]) + "-d" + std::to_string(n) +
                 "-" + std::to_string(size));
}

void BM_FilterPathsAgree(benchmark::State& state) {
  using namespace brevanto;
  const char* path = std::getenv("BREVANTO_FILTER_INPUT");
  FILE* f = path ? std::fopen(path, "r") : nullptr;
  if (f == nullptr) {
    state.SkipWithError("set BREVANTO_FILTER_INPUT to an input file");
    for (auto _ : state) {
    }
    return;
  }
  int n = 0;
  std::vector<std::int32_t> counts, points;
  bool ok = std::fscanf(f, "%d", &n) == 1 && n > 0;
  long total = 0;
  for (int k = 0; ok && k < n; ++k) {
    int c = 0;
    ok = std::fscanf(f, "%d", &c) == 1;
    counts.push_back(c);
    total += c;
  }
  for (long j = 0; ok && j < total * n; ++j) {
    int v = 0;
    ok = std::fscanf(f, "%d", &v) == 1;
    points.push_back(v);
  }
  std::fclose(f);
  if (!ok) {
    state.SkipWithError("unreadable input file");
    for (auto _ : state) {
    }
    return;
  }
  std::vector<std::int32_t> screened(points.size()), whole(points.size());
  std::vector<std::int32_t> counts_screened(n), counts_whole(n);
  std::int32_t count_screened = 0, count_whole = 0;
  double seconds_screened = 0.0, seconds_whole = 0.0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    RandomState random_screened = kInitialRandomState;
    filter_vertices(n, static_cast<int>(total), count_screened,
                    CIMat{points.data(), n}, IMat{screened.data(), n},
                    CIVec{counts.data()}, IVec{counts_screened.data()},
                    random_screened, InteriorScreen::kOn);
    const auto t1 = std::chrono::steady_clock::now();
    RandomState random_whole = kInitialRandomState;
    filter_vertices(n, static_cast<int>(total), count_whole,
                    CIMat{points.data(), n}, IMat{whole.data(), n},
                    CIVec{counts.data()}, IVec{counts_whole.data()},
                    random_whole, InteriorScreen::kOff);
    const auto t2 = std::chrono::steady_clock::now();
    seconds_screened = std::chrono::duration<double>(t1 - t0).count();
    seconds_whole = std::chrono::duration<double>(t2 - t1).count();
  }
  screened.resize(static_cast<std::size_t>(count_screened) * n);
  whole.resize(static_cast<std::size_t>(count_whole) * n);
  state.counters["identical"] =
      counts_screened == counts_whole && screened == whole ? 1 : 0;
  state.counters["kept"] = count_screened;
  state.counters["screened_s"] = seconds_screened;
  state.counters["whole_s"] = seconds_whole;
}

// Every case runs once: the large ones take seconds to minutes.
void Cases(benchmark::internal::Benchmark* b) {
  for (int cloud = 0; cloud <= 2; ++cloud) {
    for (int n = 3; n <= 6; ++n) {
      for (int size : {1000, 10000, 100000, 1000000}) {
        b->Args({cloud, n, size, 1});
      }
    }
  }
}

}  // namespace

BENCHMARK(BM_FilterPathsAgree)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_FilterScaling)
    ->Apply(Cases)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
