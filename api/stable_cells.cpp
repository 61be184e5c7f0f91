#include "api/stable_cells.hpp"

#include <gmpxx.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "api/exact_volume.hpp"
#include "api/guard_call.hpp"
#include "api/load_supports.hpp"
#include "api/run_control.hpp"
#include "api/trace_labels.hpp"
#include "arithmetic/fraction_free.hpp"
#include "arithmetic/tiers.hpp"
#include "brevanto/brevanto.hpp"
#include "common/errors.hpp"
#include "common/fatal.hpp"
#include "common/search_control.hpp"
#include "exact/lattice_map.hpp"
#include "homotopy/track_mixed_cells.hpp"
#include "parallel/for_blocks.hpp"
#include "parallel/thread_setting.hpp"
#include "preprocess/order_supports.hpp"
#include "volume/cell_volume.hpp"

namespace brevanto {
namespace {

std::string number(std::int64_t value) { return std::to_string(value); }

[[noreturn]] void reject(const char* message_template,
                         std::initializer_list<std::string> values) {
  fatal_stop(kErrorInputRejected, fill_values(message_template, values));
}

// The first negative coordinate, in input order, is rejected.
void check_exponents(const Supports& supports) {
  for (std::size_t k = 0; k < supports.size(); ++k) {
    for (std::size_t j = 0; j < supports[k].size(); ++j) {
      for (const std::int32_t c : supports[k][j]) {
        if (c < 0) {
          reject(kMessageRejectNegativeExponent,
                 {number(static_cast<std::int64_t>(j) + 1),
                  number(static_cast<std::int64_t>(k) + 1), number(c)});
        }
      }
    }
  }
}

// The secondary lifting of a seed (splitmix64).
struct ShuffleSource {
  std::uint64_t state;
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }
};

// The supports in the search order of the mixed volume (order_supports),
// the labels' data carried along.
void search_order(AugmentedRun& a) {
  const int n = a.n;
  const std::size_t total = a.heights.size();
  a.caller_support.assign(total, 0);
  Table<std::int32_t> counts(static_cast<std::size_t>(n));
  for (int k = 1; k <= n; ++k) {
    counts.vec()(k) = a.last_labels.vec()(k) - a.first_labels.vec()(k) + 1;
    for (int t = a.first_labels.vec()(k); t <= a.last_labels.vec()(k); ++t) {
      a.caller_support[static_cast<std::size_t>(t - 1)] = k - 1;
    }
  }
  Table<double> carried(total);  // the label before ordering, exact
  for (std::size_t t = 0; t < total; ++t) {
    carried.data()[t] = static_cast<double>(t);
  }
  order_supports(n, a.point_count, counts.vec(), a.points.mat(n),
                 a.first_labels.vec(), a.last_labels.vec(), carried.vec());
  const std::vector<std::int64_t> heights = a.heights;
  const std::vector<std::int64_t> index = a.caller_index;
  const std::vector<int> support = a.caller_support;
  a.filter_label.assign(total, 0);
  for (std::size_t t = 0; t < total; ++t) {
    const std::size_t before = static_cast<std::size_t>(carried.data()[t]);
    a.heights[t] = heights[before];
    a.caller_index[t] = index[before];
    a.caller_support[t] = support[before];
    a.filter_label[t] = static_cast<int>(before) + 1;
  }
}

// The search's coordinates: the images of a lattice map of the augmented
// supports (exact/lattice_map.hpp) when it pays, else the points. The map
// keeps the cells, and the affine dependences of the supports' Cayley
// configuration, so the bound on their coefficients (engine_weights) may
// be taken on the images, which are integers too.
void map_augmented(AugmentedRun& a, SearchControl* control) {
  const int n = a.n;
  a.reduced = false;
  Table<std::int32_t> counts(static_cast<std::size_t>(n));
  for (int k = 1; k <= n; ++k) {
    counts.vec()(k) = a.last_labels.vec()(k) - a.first_labels.vec()(k) + 1;
  }
  const LatticeMap map =
      find_lattice_map(n, counts.vec(), a.points.mat(n), control);
  if (!lattice_map_pays(map)) return;
  a.images.allocate(static_cast<std::size_t>(n) * a.point_count);
  for (int k = 1; k <= n; ++k) {
    const std::ptrdiff_t shift =
        static_cast<std::ptrdiff_t>(a.first_labels.vec()(k) - 1) * n;
    if (!map_support(map, counts.vec()(k), CIMat{a.points.data() + shift, n},
                     IMat{a.images.data() + shift, n}))
      return;
  }
  a.reduced = true;
}

// The squared length of the longest difference within a support, at least
// 1; over the bounding box's diagonal for a support of many points.
constexpr int kPairwiseLimit = 2048;

Int128 longest_difference(const AugmentedRun& a) {
  const int n = a.n;
  const CIMat points = search_points(a);
  Int128 longest = 1;
  for (int k = 1; k <= n; ++k) {
    const int first = a.first_labels.vec()(k);
    const int last = a.last_labels.vec()(k);
    if (last - first < kPairwiseLimit) {
      for (int p = first; p <= last; ++p) {
        for (int q = p + 1; q <= last; ++q) {
          Int128 length = 0;
          for (int i = 1; i <= n; ++i) {
            const Int128 d = static_cast<Int128>(points(i, p)) - points(i, q);
            length += d * d;
          }
          longest = std::max(longest, length);
        }
      }
      continue;
    }
    Int128 diagonal = 0;
    for (int i = 1; i <= n; ++i) {
      std::int64_t low = points(i, first);
      std::int64_t high = low;
      for (int t = first; t <= last; ++t) {
        low = std::min<std::int64_t>(low, points(i, t));
        high = std::max<std::int64_t>(high, points(i, t));
      }
      diagonal += static_cast<Int128>(high - low) * (high - low);
    }
    longest = std::max(longest, diagonal);
  }
  return longest;
}

// The least integer K with K * K >= v (v >= 0).
Int128 ceiling_root(Int128 v) {
  Int128 k = static_cast<Int128>(std::sqrt(static_cast<long double>(v)));
  while (k > 0 && (k - 1) * (k - 1) >= v) --k;
  while (k * k < v) ++k;
  return k;
}

// Engine weights M w0 + r: w0 the heights (0, 1 at an added origin), r
// drawn from 0 .. R. The subdivision of w0 + t r is the same for every t in
// (0, t1), where t1 is the first t > 0 at which <lambda, w0 + t r> = 0 for
// an affine dependence lambda (a circuit) of the Cayley configuration of
// the supports; on that interval it refines the subdivision of w0. At such
// a t, |<lambda, w0>| >= 1 (integers) and |<lambda, r>| <= R |lambda|_1, so
// t = 1 / M with M = R L + 1 lies in the interval once L >= |lambda|_1 for
// every circuit. The differences of a circuit's points within their
// supports are a circuit of at most n + 1 vectors of R^n; Cramer's rule
// gives lambda as minors of these vectors, each at most N^n (Hadamard, N >=
// 1 the longest difference within a support), and the entries at the
// supports' reference points are minus the sums of the others: L = 2 (n +
// 1) N^n. The engine's symbolic perturbation breaks what ties remain, and
// keeps the refinement.
//
// The range R decides the engine's steps: a narrow one leaves many ties of
// r for the perturbation, whose refinement takes up to twice the steps of
// a generic one (cyclic-12: 2.0 million nodes at R = 100, 1.1 million from
// R = 10^4 on, about the mixed volume's). So R is the largest that keeps
// every weight within 2^62 / (n N^n) (the engine's products of a weight
// and an adjugate entry then stay in 64 bits), but at least kLeastRange
// where the weights stay within 2^62 (the adjugates met are far below the
// Hadamard bound; should a product pass 64 bits after all, the engine
// moves to 128-bit arithmetic, with the same cells). Where L passes 2^62
// the weights are GMP integers (wide_engine_weights). The slot
// liftings go far below r (kSlotShift, and below R / kSlotRangeShare):
// the traversal takes about half the steps on weights of this shape.
//
// Without an added origin w0 = 0 and the lifting is the mixed volume's:
// the random source's integer draws from the seed, label by label in the
// filter's order (as mixed_cells(supports, seed) draws them), so that the
// search is that of mixed_cells and lists its cells.
constexpr std::int64_t kDrawLimit = 2147483647;
constexpr std::int64_t kLeastRange = std::int64_t{1} << 20;
constexpr int kSlotShift = 20;
constexpr std::int64_t kSlotRangeShare = 16;
constexpr std::int64_t kWeightCeiling = std::int64_t{1} << 62;

// The weights past 2^62: M w0 + r in GMP integers, with the bound L taken
// exactly (2 (n + 1) ceil(N^n), N^2 = `longest`) and R = kLeastRange, for
// the engine's GMP tier. A traversal in GMP integers costs some 7 times one
// in 64 bits, the symbolic perturbation alone on w0 10 to 20 times (it
// ties at nearly every step). `weights` keeps w0, the coarse lifting that
// the cells refine.
void wide_engine_weights(AugmentedRun& a, Int128 longest,
                         ShuffleSource& source) {
  const int n = a.n;
  mpz_class length;
  const UInt128 squared = static_cast<UInt128>(longest);
  const std::uint64_t halves[2] = {static_cast<std::uint64_t>(squared),
                                   static_cast<std::uint64_t>(squared >> 64)};
  mpz_import(length.get_mpz_t(), 2, -1, sizeof(std::uint64_t), 0, 0, halves);
  mpz_class power, hadamard;
  mpz_pow_ui(power.get_mpz_t(), length.get_mpz_t(),
             static_cast<unsigned long>(n));
  mpz_sqrt(hadamard.get_mpz_t(), power.get_mpz_t());
  if (hadamard * hadamard < power) hadamard += 1;
  const mpz_class bound = 2 * (n + 1) * hadamard;   // L
  const mpz_class scale = bound * kLeastRange + 1;  // M
  a.range = kLeastRange;
  a.wide_weights.assign(a.heights.size(), mpz_class(0));
  for (std::size_t t = 0; t < a.heights.size(); ++t) {
    const unsigned long r = static_cast<unsigned long>(
        source.next() % static_cast<std::uint64_t>(kLeastRange + 1));
    a.wide_weights[t] = scale * static_cast<long>(a.heights[t]) + r;
    a.weights[t] = a.heights[t];
  }
}

void engine_weights(AugmentedRun& a, std::uint32_t seed, RunData& run) {
  const int n = a.n;
  bool added = false;
  for (const std::int64_t h : a.heights) added = added || h != 0;
  a.lifted = added;
  a.weights.assign(a.heights.size(), 0);
  if (!added) {
    // The labels are the filter's, permuted into the search order.
    lift_from_seed(run, static_cast<std::int32_t>(seed));
    for (std::size_t t = 0; t < a.weights.size(); ++t) {
      a.weights[t] = lifting_integer(run.lifting.vec()(a.filter_label[t]));
      if (a.weights[t] == 0) fatal_internal("a lifting value is no draw");
    }
    a.range = kDrawLimit - 1;
    return;
  }
  // ceil(N^n) = ceiling_root(N^2n), saturated at the ceiling.
  const Int128 ceiling = kWeightCeiling;
  const Int128 longest = longest_difference(a);
  Int128 power = 1;  // (N^2)^n, while below 2^124
  const Int128 cap = static_cast<Int128>(1) << 124;
  bool beyond = false;
  for (int e = 0; e < n && !beyond; ++e) {
    beyond = longest >= cap / power;
    if (!beyond) power *= longest;
  }
  const Int128 hadamard =
      beyond ? ceiling : std::min(ceiling, ceiling_root(power));
  const Int128 limit = std::max<Int128>(kDrawLimit, ceiling / (n * hadamard));
  const Int128 bound = 2 * static_cast<Int128>(n + 1) * hadamard;  // L
  // The largest R with R L + 1 + R <= w, for the weights' limit w.
  const auto widest = [&](Int128 w) -> Int128 {
    return bound >= w ? 0 : (w - 1) / (bound + 1);
  };
  Int128 range = widest(limit);
  if (range < kLeastRange) {
    range = std::min<Int128>(kLeastRange, widest(ceiling));
  }
  ShuffleSource source{0x5EED0000u ^ seed};
  if (range == 0) {
    wide_engine_weights(a, longest, source);
    return;
  }
  const std::int64_t scale = static_cast<std::int64_t>(range * bound + 1);
  a.range = static_cast<std::int64_t>(range);
  for (std::size_t t = 0; t < a.heights.size(); ++t) {
    const std::int64_t r = static_cast<std::int64_t>(
        source.next() % static_cast<std::uint64_t>(a.range + 1));
    a.weights[t] = scale * a.heights[t] + r;
  }
}

// Work space of one thread in one tier: the augmented edge matrix [E | dw]
// (n x (n + 1), column-major) and its pivot columns.
template <class T>
struct NormalWork {
  std::vector<T> m;
  std::vector<int> pivots;
  void size(int n) {
    m.assign(static_cast<std::size_t>(n) * (n + 1), T(0));
    pivots.assign(static_cast<std::size_t>(n), 0);
  }
  Mat<T> matrix(int n) { return Mat<T>{m.data(), n}; }
};

// Rows of cell k: E (row r = a_r - b_r) and the height difference
// w(b_r) - w(a_r) as column n + 1. False when every height difference is 0.
template <class T>
bool fill_cell(const AugmentedRun& a, CIMat cells, int k, NormalWork<T>& work) {
  const int n = a.n;
  const Mat<T> m = work.matrix(n);
  const CIMat points = a.points.mat(n);
  bool lifted = false;
  for (int r = 1; r <= n; ++r) {
    const int first = cells(r, 2 * k - 1);
    const int second = cells(r, 2 * k);
    for (int c = 1; c <= n; ++c) {
      m(r, c) = widen<T>(static_cast<std::int64_t>(points(c, first)) -
                         static_cast<std::int64_t>(points(c, second)));
    }
    const std::int64_t dw = a.heights[static_cast<std::size_t>(second - 1)] -
                            a.heights[static_cast<std::size_t>(first - 1)];
    m(r, n + 1) = widen<T>(dw);
    lifted = lifted || dw != 0;
  }
  return lifted;
}

// The filled [E | dw] solved by the fraction-free elimination: afterwards
// d = m(n, n) = +-det E and m(j, n + 1) = y(j) = d x(j) for the solution x
// of E x = dw. Throws ArithmeticOverflow when the tier does not hold it.
template <class T>
void solve_scaled(int n, NormalWork<T>& work) {
  if (fraction_free_solve(n, n + 1, n, work.matrix(n), work.pivots.data()) != n)
    fatal_internal("a mixed cell whose edges are dependent");
}

// Every coordinate of y is 0 or has the sign of d.
template <class T>
bool stable_signs(int n, NormalWork<T>& work) {
  const Mat<T> m = work.matrix(n);
  const int s = sign_of(m(n, n));
  for (int j = 1; j <= n; ++j) {
    const int t = sign_of(m(j, n + 1));
    if (t != 0 && t != s) return false;
  }
  return true;
}

UInt128 magnitude(std::int64_t v) {
  return v < 0 ? static_cast<UInt128>(-(v + 1)) + 1 : static_cast<UInt128>(v);
}

// One thread's working data for the classification.
struct ClassifyWork {
  NormalWork<std::int64_t> narrow;
  NormalWork<Wide> wide;
  NormalWork<Big> exact;
  NormalWork<std::int64_t>& in_tier(Tier<std::int64_t>) { return narrow; }
  NormalWork<Wide>& in_tier(Tier<Wide>) { return wide; }
  NormalWork<Big>& in_tier(Tier<Big>) { return exact; }
  std::vector<std::int64_t> volume_wide;
  std::vector<Int128> volume_wider;
  MixedVolume stable;
  MixedVolume all;
  std::int64_t stable_count = 0;
  void size(int n) {
    narrow.size(n);
    wide.size(n);
    exact.size(n);
    volume_wide.assign(static_cast<std::size_t>(n) * n, 0);
    volume_wider.assign(static_cast<std::size_t>(n) * n, 0);
  }
};

// The volume of cell k of `cells` and whether it is stable, on the
// narrowest tier that holds the computation.
void classify_cell(const AugmentedRun& a, CIMat cells, int k,
                   ClassifyWork& work) {
  const int n = a.n;
  MixedVolume volume;
  bool stable = true;
  bool have_volume = false;
  if (fill_cell(a, cells, k, work.narrow)) {
    stable = in_narrowest_tier([&](auto tier) {
      using T = typename decltype(tier)::Type;
      NormalWork<T>& w = work.in_tier(Tier<T>{});
      if constexpr (!std::is_same_v<T, std::int64_t>) fill_cell(a, cells, k, w);
      solve_scaled(n, w);
      if constexpr (std::is_same_v<T, std::int64_t>) {
        volume = magnitude(w.matrix(n)(n, n));
        have_volume = true;
      }
      return stable_signs(n, w);
    });
  }
  if (!have_volume) {
    const CellVolumeWork volume_work{
        Mat<std::int64_t>{work.volume_wide.data(), n},
        Mat<Int128>{work.volume_wider.data(), n}};
    cell_volume(n, a.points.mat(n), cells, k, volume_work, volume);
  }
  work.all.add(volume);
  if (stable) {
    work.stable.add(volume);
    ++work.stable_count;
  }
}

constexpr std::int64_t kClassifyBlock = 256;

// The stable and the whole sum of the augmented cells; `control` (may be
// null) is read once a block.
void sum_augmented(const AugmentedRun& a, int threads,
                   const SearchControl* control, MixedVolume& stable,
                   MixedVolume& all) {
  const int n = a.n;
  if (a.cell_count < 4 * kClassifyBlock) threads = 1;
  std::vector<ClassifyWork> works(static_cast<std::size_t>(threads));
  for (ClassifyWork& w : works) w.size(n);
  const CIMat cells = cell_store_view(a.cells);
  for_blocks(threads, a.cell_count, kClassifyBlock,
             [&](int worker, std::int64_t first, std::int64_t last) {
               if (control != nullptr) control->stop_if_cancelled();
               ClassifyWork& w = works[static_cast<std::size_t>(worker)];
               for (std::int64_t k = first; k <= last; ++k) {
                 classify_cell(a, cells, static_cast<int>(k), w);
               }
             });
  for (const ClassifyWork& w : works) {
    stable.add(w.stable);
    all.add(w.all);
  }
}

Volume volume_of(const mpz_class& v) {  // v >= 0
  std::vector<std::uint32_t> limbs((mpz_sizeinbase(v.get_mpz_t(), 2) + 31) /
                                   32);
  std::size_t count = 0;
  mpz_export(limbs.data(), &count, -1, sizeof(std::uint32_t), 0, 0,
             v.get_mpz_t());
  limbs.resize(count);
  return Volume::from_limbs(std::move(limbs));
}

// A caller's Options bound to one stable call: the SearchControl that its
// vertex filter and searches poll. Its reports give the stable cells found
// so far and the sum of their volumes (classified on the calling thread as
// the search lists them; a wider tier lists the same cells again, so a
// prefix once classified stays valid). Once the augmented search has ended
// (finish) the figures are final: the reports of a later search (the torus
// count of root_counts) repeat them.
class StableControl {
 public:
  explicit StableControl(const Options& options)
      : options_(options), start_(std::chrono::steady_clock::now()) {
    make_search_control(control_, options,
                        [this](const CellStore& cells, std::int32_t count) {
                          this->report(cells, count);
                        });
  }
  StableControl(const StableControl&) = delete;
  StableControl& operator=(const StableControl&) = delete;

  // Null when the options ask for nothing.
  SearchControl* control() { return control_ ? &*control_ : nullptr; }
  // Error kErrorCancelled once the flag is set (between phases).
  void check() const {
    if (control_) control_->stop_if_cancelled();
  }
  // The augmented run whose cells the reports classify (before its search).
  void bind(const AugmentedRun& a) {
    run_ = &a;
    work_.size(a.n);
  }
  // After the augmented search: the last cells classified and reported.
  // True when the reports have summed every cell (a progress callback):
  // then stable() and all() are the run's sums.
  bool finish() {
    if (!options_.progress) return false;
    report(run_->cells, run_->cell_count);
    final_ = true;
    return true;
  }
  // Once more at the end of a call that searched again after finish.
  void report_again() {
    if (options_.progress) report(run_->cells, run_->cell_count);
  }
  const MixedVolume& stable() const { return work_.stable; }
  const MixedVolume& all() const { return work_.all; }

 private:
  void report(const CellStore& cells, std::int32_t count) {
    if (run_ != nullptr && !final_) {
      const CIMat view = cell_store_view(cells);
      for (std::int32_t k = classified_ + 1; k <= count; ++k) {
        classify_cell(*run_, view, k, work_);
      }
      if (count > classified_) classified_ = count;
    }
    Progress progress;
    progress.cells = work_.stable_count;
    progress.volume = to_volume(work_.stable);
    progress.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_)
            .count();
    options_.progress(progress);
  }

  const Options& options_;
  std::chrono::steady_clock::time_point start_;
  std::optional<SearchControl> control_;
  const AugmentedRun* run_ = nullptr;
  ClassifyWork work_;
  std::int32_t classified_ = 0;
  bool final_ = false;
};

// The run behind stable_mixed_volume and root_counts.
struct AffineCounts {
  Volume affine;
  Volume shifted;
};

AffineCounts affine_counts(const Supports& supports, int threads,
                           StableControl& control, RunData& run) {
  AugmentedRun augmented;
  control.check();
  run.control = control.control();
  build_augmented_run(supports, 0, run, augmented);
  control.bind(augmented);
  control.check();
  enumerate_augmented_cells(augmented, threads, control.control());
  if (control.finish()) {
    return {to_volume(control.stable()), to_volume(control.all())};
  }
  MixedVolume stable, all;
  sum_augmented(augmented, threads, control.control(), stable, all);
  return {to_volume(stable), to_volume(all)};
}

}  // namespace

void affine_root_counts(const Supports& supports, int threads, Volume& affine,
                        Volume& shifted) {
  guard_call([&] {
    RunData run;
    const Options options;
    StableControl control(options);
    const AffineCounts counts =
        affine_counts(supports, resolve_threads(threads), control, run);
    affine = counts.affine;
    shifted = counts.shifted;
  });
}

int resolve_threads(int threads) {
  if (threads < 0 || threads > kMaxThreads) {
    reject(kMessageRejectThreads, {number(threads)});
  }
  if (threads == 0) return std::min(available_processors(), kMaxThreads);
  return threads;
}

void build_augmented_run(const Supports& supports, std::uint32_t seed,
                         RunData& run, AugmentedRun& a) {
  load_supports(supports, run);
  check_exponents(supports);
  filter_run_supports(run);
  const std::vector<LabelOrigin> kept = trace_filtered_labels(run);
  const int n = run.n;
  const CIMat points = run.points.mat(n);

  // Per support: its kept labels, and 0 for the origin it lacks.
  std::vector<std::vector<int>> members(static_cast<std::size_t>(n));
  int label = 0;
  for (int k = 1; k <= n; ++k) {
    std::vector<int>& m = members[static_cast<std::size_t>(k - 1)];
    bool has_origin = false;
    for (int v = 1; v <= run.vertex_counts.vec()(k); ++v) {
      ++label;
      m.push_back(label);
      bool zero = true;
      for (int i = 1; i <= n && zero; ++i) zero = points(i, label) == 0;
      has_origin = has_origin || zero;
    }
    if (!has_origin) m.push_back(0);
  }
  std::size_t total = 0;
  for (const std::vector<int>& m : members) total += m.size();
  a.n = n;
  a.point_count = static_cast<int>(total);
  a.points.allocate(static_cast<std::size_t>(n) * total);
  a.first_labels.allocate(static_cast<std::size_t>(n));
  a.last_labels.allocate(static_cast<std::size_t>(n));
  a.heights.assign(total, 0);
  a.caller_index.assign(total, kAddedOrigin);
  const IMat out = a.points.mat(n);
  int t = 0;
  for (int k = 1; k <= n; ++k) {
    a.first_labels.vec()(k) = t + 1;
    for (const int source : members[static_cast<std::size_t>(k - 1)]) {
      ++t;
      if (source == 0) {
        a.heights[static_cast<std::size_t>(t - 1)] = 1;
        for (int i = 1; i <= n; ++i) out(i, t) = 0;
      } else {
        a.caller_index[static_cast<std::size_t>(t - 1)] =
            static_cast<std::int64_t>(
                kept[static_cast<std::size_t>(source - 1)].index);
        for (int i = 1; i <= n; ++i) out(i, t) = points(i, source);
      }
    }
    a.last_labels.vec()(k) = t;
  }
  search_order(a);
  map_augmented(a, run.control);
  engine_weights(a, seed, run);
}

void enumerate_augmented_cells(AugmentedRun& a, int threads,
                               SearchControl* control) {
  create_cell_store(a.cells, a.n);
  a.cell_count = 0;
  HomotopyInput input;
  if (a.wide_weights.empty()) {
    make_weighted_homotopy_input(a.n, a.point_count, a.last_labels.vec(),
                                 a.first_labels.vec(), search_points(a),
                                 a.weights, StageOrder::kSearch, input);
  } else {
    make_wide_weighted_homotopy_input(
        a.n, a.point_count, a.last_labels.vec(), a.first_labels.vec(),
        search_points(a), a.wide_weights, StageOrder::kSearch, input);
  }
  // Slot liftings far below the weights: the traversal takes about half
  // the steps on weights of this shape (any positive slot liftings give
  // the same cells).
  if (a.lifted) {
    int shift = kSlotShift;
    while (shift < 31 && (kDrawLimit >> shift) > a.range / kSlotRangeShare) {
      ++shift;
    }
    for (std::int64_t& v : input.lambda) {
      if (v != 0) v = std::max<std::int64_t>(1, v >> shift);
    }
  }
  track_cells(input.problem, a.cells, a.cell_count, nullptr, nullptr, nullptr,
              threads, HomotopyTier::kInt64, control);
}

bool scaled_cell_normal(const AugmentedRun& a, int k, mpz_class& d,
                        std::vector<mpz_class>& y) {
  const int n = a.n;
  NormalWork<Big> work;
  work.size(n);
  if (!fill_cell(a, cell_store_view(a.cells), k, work)) return false;
  solve_scaled(n, work);
  const Mat<Big> m = work.matrix(n);
  d = m(n, n);
  y.resize(static_cast<std::size_t>(n));
  for (int j = 1; j <= n; ++j) y[static_cast<std::size_t>(j - 1)] = m(j, n + 1);
  return true;
}

Volume stable_mixed_volume(const Supports& supports, int threads) {
  return stable_mixed_volume(supports, threads, Options{});
}

Volume stable_mixed_volume(const Supports& supports, int threads,
                           const Options& options) {
  return guard_call([&] {
    const int t = resolve_threads(threads);
    RunData run;
    StableControl control(options);
    return affine_counts(supports, t, control, run).affine;
  });
}

RootCounts root_counts(const Supports& supports, int threads) {
  return root_counts(supports, threads, Options{});
}

RootCounts root_counts(const Supports& supports, int threads,
                       const Options& options) {
  return guard_call([&] {
    const int t = resolve_threads(threads);
    RunData run;
    StableControl control(options);
    const AffineCounts affine = affine_counts(supports, t, control, run);
    // The torus count on the same filtered run, as mixed_volume takes it.
    run.threads = t;
    run.control = control.control();
    lift_from_seed(run, 0);
    order_run_supports(run);
    create_run_cell_store(run);
    enumerate_run_cells(run);
    control.check();
    MixedVolume sum;
    MixedVolume volume;
    for (int k = 1; k <= run.cell_count; ++k) {
      run_cell_volume(run, k, volume);
      sum.add(volume);
    }
    control.report_again();
    RootCounts counts;
    counts.torus = to_volume(sum);
    counts.affine = affine.affine;
    counts.shifted = affine.shifted;
    return counts;
  });
}

StableCells stable_cells(const Supports& supports, std::uint32_t seed,
                         int threads) {
  return stable_cells(supports, seed, threads, Options{});
}

StableCells stable_cells(const Supports& supports, std::uint32_t seed,
                         int threads, const Options& options) {
  return guard_call([&] {
    const int t = resolve_threads(threads);
    RunData run;
    StableControl control(options);
    control.check();
    run.control = control.control();
    AugmentedRun a;
    build_augmented_run(supports, seed, run, a);
    control.bind(a);
    control.check();
    enumerate_augmented_cells(a, t, control.control());
    control.finish();
    const int n = a.n;
    const CIMat cells = cell_store_view(a.cells);
    const CIMat points = a.points.mat(n);
    std::vector<std::int64_t> wide(static_cast<std::size_t>(n) * n);
    std::vector<Int128> wider(static_cast<std::size_t>(n) * n);
    const CellVolumeWork volume_work{Mat<std::int64_t>{wide.data(), n},
                                     Mat<Int128>{wider.data(), n}};
    StableCells result;
    MixedVolume stable_sum, all_sum, volume;
    mpz_class d, common;
    std::vector<mpz_class> y;
    for (int k = 1; k <= a.cell_count; ++k) {
      if (k % kClassifyBlock == 0) control.check();
      cell_volume(n, points, cells, k, volume_work, volume);
      all_sum.add(volume);
      StableCell cell;
      cell.normal.assign(static_cast<std::size_t>(n), Volume());
      cell.denominator = 1;
      if (scaled_cell_normal(a, k, d, y)) {
        // g = y / d in lowest terms, the denominator positive.
        if (d < 0) {
          d = -d;
          for (mpz_class& v : y) v = -v;
        }
        bool stable = true;
        common = d;
        for (const mpz_class& v : y) {
          stable = stable && v >= 0;
          mpz_gcd(common.get_mpz_t(), common.get_mpz_t(), v.get_mpz_t());
        }
        if (!stable) continue;
        for (std::size_t j = 0; j < y.size(); ++j) {
          mpz_divexact(y[j].get_mpz_t(), y[j].get_mpz_t(), common.get_mpz_t());
          cell.normal[j] = volume_of(y[j]);
        }
        mpz_divexact(d.get_mpz_t(), d.get_mpz_t(), common.get_mpz_t());
        cell.denominator = volume_of(d);
      }
      stable_sum.add(volume);
      cell.volume = to_volume(volume);
      cell.points.resize(static_cast<std::size_t>(n));
      for (int r = 1; r <= n; ++r) {
        const std::size_t support = static_cast<std::size_t>(
            a.caller_support[static_cast<std::size_t>(cells(r, 2 * k) - 1)]);
        const std::int64_t p =
            a.caller_index[static_cast<std::size_t>(cells(r, 2 * k - 1) - 1)];
        const std::int64_t q =
            a.caller_index[static_cast<std::size_t>(cells(r, 2 * k) - 1)];
        cell.points[support] = {std::min(p, q), std::max(p, q)};
      }
      result.cells.push_back(std::move(cell));
    }
    result.stable_mixed_volume = to_volume(stable_sum);
    result.shifted_mixed_volume = to_volume(all_sum);
    return result;
  });
}

}  // namespace brevanto
