#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "api/cell_normal.hpp"
#include "api/compute_cells.hpp"
#include "api/exact_volume.hpp"
#include "api/guard_call.hpp"
#include "api/load_supports.hpp"
#include "api/run_control.hpp"
#include "api/run_data.hpp"
#include "api/stream_cells.hpp"
#include "api/trace_labels.hpp"
#include "brevanto/brevanto.hpp"
#include "common/fatal.hpp"
#include "exact/exact_lifting.hpp"
#include "homotopy/track_mixed_cells.hpp"
#include "parallel/for_blocks.hpp"

namespace brevanto {

namespace {

// The cells of the run's cell store in the caller's terms (`origin`: the
// caller's point of every search label), their exact normals and volumes.
// False, with `result` incomplete, when a cell is not lowest under the
// lifting `w`.
bool collect_cells(RunData& run, const std::vector<LabelOrigin>& origin,
                   const ExactLifting& w, MixedCells& result) {
  const int n = run.n;
  const CIMat cells = cell_store_view(run.cells);
  CellNormalWork work;
  MixedVolume sum;
  MixedVolume volume;
  bool generic = true;
  std::vector<bool> seen(static_cast<std::size_t>(n));  // supports of a cell
  result.cells.assign(static_cast<std::size_t>(run.cell_count), Cell{});
  for (int k = 1; k <= run.cell_count; ++k) {
    Cell& cell = result.cells[static_cast<std::size_t>(k - 1)];
    cell.points.resize(static_cast<std::size_t>(n));
    // Every support owns one row of the cell.
    seen.assign(seen.size(), false);
    for (int L = 1; L <= n; ++L) {
      const LabelOrigin& a =
          origin[static_cast<std::size_t>(cells(L, 2 * k - 1) - 1)];
      const LabelOrigin& b =
          origin[static_cast<std::size_t>(cells(L, 2 * k) - 1)];
      if (a.support != b.support || seen[a.support]) {
        fatal_internal("a cell row does not belong to one support of its own");
      }
      seen[a.support] = true;
      cell.points[a.support] = {std::min(a.index, b.index),
                                std::max(a.index, b.index)};
    }
    run_cell_volume(run, k, volume);
    cell.volume = to_volume(volume);
    sum.add(volume);
    const CellFit fit = cell_normal(run, k, w, work, cell.normal);
    if (fit == CellFit::kNotLowest) return false;
    if (fit == CellFit::kTied) generic = false;
  }
  result.mixed_volume = to_volume(sum);
  result.generic = generic;
  run.mixed_volume = sum;
  return true;
}

// The cells of a streaming computation as the search hands them on: each
// checked as collect_cells checks it (on the user's points), then passed on
// to the run's volume sum and the caller's sink.
class CheckedCells : public CellSink {
 public:
  CheckedCells(RunData& run, const ExactLifting& w, CellSink* next,
               const std::vector<LabelOrigin>& origin, CellReceiver* receiver)
      : run_(run),
        w_(w),
        volumes_(run, next),
        origin_(origin),
        receiver_(receiver) {
    make_cell_check_table(run_, w_, table_);
    work_.table = &table_;
  }
  // On the worker that found the block: its volumes and checks.
  void prepare(CIMat cells, std::int32_t count,
               PreparedCells& out) const override {
    volumes_.prepare(cells, count, out);
    CellNormalWork work;
    work.table = &table_;
    std::vector<double> normal;
    check(cells, count, work, normal, out);
  }
  void take(CIMat cells, std::int64_t first, std::int32_t count,
            const PreparedCells* prepared) override {
    if (prepared != nullptr && prepared->ready) {
      lowest_ = lowest_ && prepared->lowest;
      generic_ = generic_ && prepared->generic;
    } else {
      PreparedCells here;
      check(cells, count, work_, normal_, here);
      lowest_ = lowest_ && here.lowest;
      generic_ = generic_ && here.generic;
    }
    if (receiver_ != nullptr) receive(cells, count);
    volumes_.take(cells, first, count, prepared);
  }
  void restart() override {
    lowest_ = true;
    generic_ = true;
    volumes_.restart();
    if (receiver_ != nullptr) receiver_->restart();
  }
  CellSpill* spill() override { return volumes_.spill(); }
  // Whether every cell so far is lowest under the lifting; generic there.
  bool lowest() const { return lowest_; }
  bool generic() const { return generic_; }

 private:
  // Working data of one thread that makes cells.
  struct MakeWork {
    CellNormalWork normal;
    std::vector<std::int64_t> wide;
    std::vector<Int128> wider;
    MixedVolume volume;
  };

  // Cell c of `cells` in the caller's terms, as collect_cells makes it.
  void make(CIMat cells, int c, MakeWork& work, Cell& cell) const {
    const int n = run_.n;
    const CIMat points =
        run_.reduced ? run_.user_points.mat(n) : run_.points.mat(n);
    cell.points.resize(static_cast<std::size_t>(n));
    for (int L = 1; L <= n; ++L) {
      const LabelOrigin& a =
          origin_[static_cast<std::size_t>(cells(L, 2 * c - 1) - 1)];
      const LabelOrigin& b =
          origin_[static_cast<std::size_t>(cells(L, 2 * c) - 1)];
      cell.points[a.support] = {std::min(a.index, b.index),
                                std::max(a.index, b.index)};
    }
    work.wide.resize(static_cast<std::size_t>(n) * n);
    work.wider.resize(static_cast<std::size_t>(n) * n);
    const CellVolumeWork volume_work{Mat<std::int64_t>{work.wide.data(), n},
                                     Mat<Int128>{work.wider.data(), n}};
    cell_volume(n, points, cells, c, volume_work, work.volume);
    cell.volume = to_volume(work.volume);
    cell_normal(run_, points, cells, c, w_, work.normal, cell.normal);
  }

  // The block's cells to the receiver, in order; made on the run's threads
  // when there are many (the exact normals are the cost).
  void receive(CIMat cells, std::int32_t count) {
    constexpr std::int32_t kThreadedCells = 256;
    constexpr std::int64_t kBlock = 32;
    const int threads = count >= kThreadedCells ? run_.threads : 1;
    if (made_.size() < static_cast<std::size_t>(count)) made_.resize(count);
    if (works_.size() < static_cast<std::size_t>(threads)) {
      works_.resize(static_cast<std::size_t>(threads));
      for (MakeWork& work : works_) work.normal.table = &table_;
    }
    for_blocks(threads, count, kBlock,
               [&](int w, std::int64_t first, std::int64_t last) {
                 for (std::int64_t c = first; c <= last; ++c) {
                   make(cells, static_cast<int>(c),
                        works_[static_cast<std::size_t>(w)],
                        made_[static_cast<std::size_t>(c - 1)]);
                 }
               });
    for (std::int32_t c = 0; c < count; ++c) {
      receiver_->cell(made_[static_cast<std::size_t>(c)]);
    }
  }
  void check(CIMat cells, std::int32_t count, CellNormalWork& work,
             std::vector<double>& normal, PreparedCells& out) const {
    const CIMat points =
        run_.reduced ? run_.user_points.mat(run_.n) : run_.points.mat(run_.n);
    for (int c = 1; c <= count; ++c) {
      const CellFit fit = cell_normal(run_, points, cells, c, w_, work, normal);
      if (fit == CellFit::kNotLowest) out.lowest = false;
      if (fit == CellFit::kTied) out.generic = false;
    }
  }

  RunData& run_;
  const ExactLifting& w_;
  RunCellStream volumes_;
  const std::vector<LabelOrigin>& origin_;
  CellReceiver* receiver_;
  CellCheckTable table_;  // shared by the threads' checks
  CellNormalWork work_;
  std::vector<double> normal_;
  std::vector<Cell> made_;       // a block's cells for the receiver
  std::vector<MakeWork> works_;  // per thread that makes them
  bool lowest_ = true;
  bool generic_ = true;
};

// compute_cells with request.stream, from the search on: as compute_cells
// decides, on the cells as they pass.
void stream_cells(RunData& run, const ExactLifting& exact, bool draws,
                  const CellsRequest& request,
                  const std::vector<LabelOrigin>& origin, RunControl& control,
                  MixedCells& result) {
  CheckedCells checked(run, exact, request.sink, origin, request.receiver);
  run.cells.sink = &checked;
  bool stand = false;  // the draws' cells stand
  if (draws) {
    enumerate_run_cells(run);
    stand = checked.lowest() && checked.generic();
  }
  if (!stand) {
    enumerate_run_cells_weighted(run, exact.weights);
    if (!checked.lowest()) {
      fatal_internal("a mixed cell is not lowest under its lifting");
    }
  }
  result.generic = checked.generic();
  result.mixed_volume = to_volume(run.mixed_volume);
  control.finish();
  run.cells.sink = nullptr;
}

}  // namespace

// A lifting of draws of the random source (a seed's, or a caller's that
// repeats one) is searched first as the program searches it, on the integer
// draws; those cells stand when the doubles are generic at them. Every other
// lifting, and a lifting of draws whose rounded doubles tie (or, in a near
// tie, order the points otherwise) at a cell of the draws, is searched
// exactly: its doubles as the dyadic rationals they are.
MixedCells compute_cells(const Supports& supports, const CellsRequest& request,
                         RunData& run) {
  const Options none;
  RunControl control(run, request.options != nullptr ? *request.options : none);
  control.check();
  load_supports(supports, run);
  run.settings = request.settings;
  run.threads = request.threads;
  if (request.given != nullptr) check_lifting(supports, *request.given);
  filter_run_supports(run, request.volume_only);
  control.check();
  const std::vector<LabelOrigin> filtered = trace_filtered_labels(run);
  if (request.given != nullptr) {
    run.lifting.allocate(filtered.size());
    for (std::size_t j = 0; j < filtered.size(); ++j) {
      const LabelOrigin& o = filtered[j];
      run.lifting.vec()(static_cast<int>(j) + 1) =
          (*request.given)[o.support][o.index];
    }
  } else {
    lift_from_seed(run, request.seed);
  }
  const std::vector<std::size_t> before = trace_search_order(run);
  order_run_supports(run);
  create_run_cell_store(run);
  ExactLifting exact;
  exact_lifting(run.n, run.first_labels.vec(), run.last_labels.vec(),
                run.point_count, run.lifting.vec(), exact);
  bool draws = true;
  for (int j = 1; j <= run.point_count && draws; ++j) {
    draws = lifting_integer(run.lifting.vec()(j)) != 0;
  }

  // origin[j - 1]: the caller's point of search label j.
  std::vector<LabelOrigin> origin(before.size());
  for (std::size_t j = 0; j < before.size(); ++j) {
    origin[j] = filtered[before[j] - 1];
  }

  MixedCells result;
  result.lifting.resize(supports.size());
  for (std::size_t k = 0; k < supports.size(); ++k) {
    result.lifting[k].assign(supports[k].size(),
                             std::numeric_limits<double>::quiet_NaN());
  }
  for (std::size_t j = 0; j < origin.size(); ++j) {
    result.lifting[origin[j].support][origin[j].index] =
        run.lifting.vec()(static_cast<int>(j) + 1);
  }
  if (request.stream) {
    stream_cells(run, exact, draws, request, origin, control, result);
    return result;
  }
  if (draws) {
    enumerate_run_cells(run);
    if (collect_cells(run, origin, exact, result) && result.generic) {
      control.finish();
      return result;
    }
  }
  enumerate_run_cells_weighted(run, exact.weights);
  if (!collect_cells(run, origin, exact, result)) {
    fatal_internal("a mixed cell is not lowest under its lifting");
  }
  control.finish();
  return result;
}

MixedCells mixed_cells(const Supports& supports, std::uint32_t seed) {
  return mixed_cells(supports, seed, Options{});
}

MixedCells mixed_cells(const Supports& supports, const Lifting& lifting) {
  return mixed_cells(supports, lifting, Options{});
}

MixedCells mixed_cells(const Supports& supports, std::uint32_t seed,
                       const Options& options) {
  return guard_call([&] {
    CellsRequest request;
    request.seed = static_cast<std::int32_t>(seed);
    request.options = &options;
    RunData run;
    return compute_cells(supports, request, run);
  });
}

MixedCells mixed_cells(const Supports& supports, const Lifting& lifting,
                       const Options& options) {
  return guard_call([&] {
    CellsRequest request;
    request.given = &lifting;
    request.options = &options;
    RunData run;
    return compute_cells(supports, request, run);
  });
}

}  // namespace brevanto
