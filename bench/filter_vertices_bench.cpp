// Vertex filter on four random supports of S points each in dimension 4,
// for S = 1,000, 5,000 and 20,000, to follow its growth with the support
// size. Two point clouds: uniform in a cube (few vertices, most points
// end their walk at once) and rounded to a sphere (nearly every point a
// vertex, the costly case). Each walk pivot passes over all free points,
// so the time grows roughly with the square of the support size.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "lifting/random_source.hpp"
#include "preprocess/filter_vertices.hpp"

namespace {

constexpr int kDimension = 4;

struct Input {
  std::vector<std::int32_t> points;  // kDimension x (kDimension * size)
  std::vector<std::int32_t> counts;  // kDimension
};

Input make_cube(int size) {
  std::mt19937 gen(12345);
  std::uniform_int_distribution<int> coord(-1000, 1000);
  Input in;
  in.counts.assign(kDimension, size);
  in.points.resize(static_cast<std::size_t>(kDimension) * kDimension * size);
  for (std::int32_t& v : in.points) v = coord(gen);
  return in;
}

Input make_sphere(int size) {
  std::mt19937 gen(54321);
  std::normal_distribution<double> normal(0.0, 1.0);
  Input in;
  in.counts.assign(kDimension, size);
  for (int j = 0; j < kDimension * size; ++j) {
    double x[kDimension];
    double norm = 0.0;
    for (double& v : x) {
      v = normal(gen);
      norm += v * v;
    }
    norm = std::sqrt(norm);
    for (double v : x) {
      in.points.push_back(
          static_cast<std::int32_t>(std::lround(100000.0 * v / norm)));
    }
  }
  return in;
}

void run_filter(benchmark::State& state, const Input& in) {
  using namespace brevanto;
  const int total = static_cast<int>(in.points.size()) / kDimension;
  std::vector<std::int32_t> out(in.points.size()), vertex_counts(kDimension);
  std::int32_t point_count = 0;
  for (auto _ : state) {
    RandomState random = kInitialRandomState;
    filter_vertices(kDimension, total, point_count,
                    CIMat{in.points.data(), kDimension},
                    IMat{out.data(), kDimension}, CIVec{in.counts.data()},
                    IVec{vertex_counts.data()}, random);
    benchmark::DoNotOptimize(point_count);
  }
  state.counters["vertices"] = point_count;
  state.counters["points"] = total;
}

void BM_FilterCube(benchmark::State& state) {
  const Input in = make_cube(static_cast<int>(state.range(0)));
  run_filter(state, in);
}

void BM_FilterSphere(benchmark::State& state) {
  const Input in = make_sphere(static_cast<int>(state.range(0)));
  run_filter(state, in);
}

}  // namespace

BENCHMARK(BM_FilterCube)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond);
// Every point a vertex: 20,000 points per support take minutes, so the
// sphere stops at 5,000.
BENCHMARK(BM_FilterSphere)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
