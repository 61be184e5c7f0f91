// Cancellation and progress of library calls (brevanto::Options): a call
// whose flag is set ends with error 69 and nothing else; the progress
// reports grow and end on the result's own figures.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "api/compute_cells.hpp"
#include "api/run_data.hpp"
#include "api_checks.hpp"
#include "brevanto/brevanto.hpp"
#include "support/expect_error.hpp"
#include "support/pipeline_systems.hpp"

namespace brevanto_test {
namespace {

using brevanto::MixedCells;
using brevanto::Options;
using brevanto::Progress;
using brevanto::Volume;
using Clock = std::chrono::steady_clock;

// A caller's lifting that is no draw of the random source (the reference
// search takes it): small distinct reals.
brevanto::Lifting spread_lifting(const brevanto::Supports& supports) {
  brevanto::Lifting lifting;
  std::uint32_t state = 12345;
  for (const brevanto::Support& support : supports) {
    lifting.emplace_back();
    for (std::size_t j = 0; j < support.size(); ++j) {
      state = state * 1103515245u + 12345u;
      lifting.back().push_back(0.25 + (state >> 8) / 33554432.0);
    }
  }
  return lifting;
}

// One call of each kind under `options`.
struct CallCase {
  std::string name;
  brevanto::Supports supports;
  std::function<MixedCells(const brevanto::Supports&, const Options&)> call;
};

// cyclic-n with every coordinate times `factor`: the search runs on the
// reduced images, whose volumes are those of cyclic-n.
brevanto::Supports scaled_cyclic(int n, int factor) {
  brevanto::Supports supports = cyclic_system(n);
  for (brevanto::Support& support : supports) {
    for (brevanto::Point& p : support) {
      for (std::int32_t& a : p) a *= factor;
    }
  }
  return supports;
}

std::vector<CallCase> call_cases() {
  std::vector<CallCase> cases;
  cases.push_back({"mixed_volume, cyclic-9", cyclic_system(9),
                   [](const brevanto::Supports& s, const Options& o) {
                     MixedCells r;
                     r.mixed_volume = brevanto::mixed_volume(s, o);
                     return r;
                   }});
  cases.push_back({"mixed_cells(seed), cyclic-9", cyclic_system(9),
                   [](const brevanto::Supports& s, const Options& o) {
                     return brevanto::mixed_cells(s, 31u, o);
                   }});
  cases.push_back(
      {"mixed_cells(seed), cyclic-8, reference search", cyclic_system(8),
       [](const brevanto::Supports& s, const Options& o) {
         brevanto::CellsRequest request;
         request.seed = 31;
         request.options = &o;
         request.settings.engine = brevanto::SearchEngine::kReference;
         brevanto::RunData run;
         return brevanto::compute_cells(s, request, run);
       }});
  cases.push_back({"mixed_cells(seed), cyclic-8 times 1000",
                   scaled_cyclic(8, 1000),
                   [](const brevanto::Supports& s, const Options& o) {
                     return brevanto::mixed_cells(s, 31u, o);
                   }});
  cases.push_back({"mixed_cells(lifting), cyclic-8", cyclic_system(8),
                   [](const brevanto::Supports& s, const Options& o) {
                     return brevanto::mixed_cells(s, spread_lifting(s), o);
                   }});
  return cases;
}

// Every report: counts and volumes never decrease, the clock runs forward,
// each volume is the sum of the result's first `cells` cells (they come in
// search order), and the last report is the result itself.
TEST(LibraryControl, ProgressGrowsAndEndsOnTheResult) {
  for (const CallCase& c : call_cases()) {
    SCOPED_TRACE(c.name);
    std::vector<Progress> seen;
    Options options;
    options.progress_interval = std::chrono::milliseconds(1);
    options.progress = [&seen](const Progress& p) { seen.push_back(p); };
    const MixedCells result = c.call(c.supports, options);
    const MixedCells plain = c.call(c.supports, Options{});
    EXPECT_EQ(result.mixed_volume, plain.mixed_volume);
    if (!plain.cells.empty()) {
      EXPECT_EQ(compare_results(result, plain), "");
    }

    ASSERT_GE(seen.size(), 2u) << "a report while searching and the last";
    for (std::size_t r = 1; r < seen.size(); ++r) {
      EXPECT_LE(seen[r - 1].cells, seen[r].cells) << "report " << r;
      EXPECT_FALSE(seen[r].volume < seen[r - 1].volume) << "report " << r;
      EXPECT_LE(seen[r - 1].seconds, seen[r].seconds) << "report " << r;
    }
    EXPECT_EQ(seen.back().volume, plain.mixed_volume);
    if (!plain.cells.empty()) {
      EXPECT_EQ(seen.back().cells,
                static_cast<std::int64_t>(plain.cells.size()));
      for (const Progress& p : seen) {
        Volume prefix;
        for (std::int64_t k = 0; k < p.cells; ++k) {
          prefix += plain.cells[static_cast<std::size_t>(k)].volume;
        }
        EXPECT_EQ(prefix, p.volume) << p.cells << " cells";
      }
    }
    // Some report came before the end.
    EXPECT_LT(seen.front().cells, seen.back().cells);
  }
}

// The flag set before the call, from the progress callback, or from another
// thread: error 69 "cancelled", and no report after the one that set it.
TEST(LibraryControl, ACancelledCallStopsWithItsError) {
  for (const CallCase& c : call_cases()) {
    SCOPED_TRACE(c.name);
    {
      std::atomic<bool> cancel{true};
      Options options;
      options.cancel = &cancel;
      int reports = 0;
      options.progress = [&reports](const Progress&) { ++reports; };
      EXPECT_ERROR(c.call(c.supports, options), 69, "cancelled");
      EXPECT_EQ(reports, 0);
    }
    {
      std::atomic<bool> cancel{false};
      Options options;
      options.cancel = &cancel;
      options.progress_interval = std::chrono::milliseconds(1);
      int reports_after = 0;
      std::int64_t cells_at_stop = -1;
      options.progress = [&](const Progress& p) {
        if (cancel.load()) ++reports_after;
        if (p.cells > 0 && !cancel.load()) {
          cells_at_stop = p.cells;
          cancel.store(true);
        }
      };
      EXPECT_ERROR(c.call(c.supports, options), 69, "cancelled");
      EXPECT_GT(cells_at_stop, 0);
      EXPECT_EQ(reports_after, 0);
    }
  }
}

// A flag set from another thread ends a long call long before its end.
TEST(LibraryControl, AFlagFromAnotherThreadEndsALongCall) {
  const brevanto::Supports cyclic = cyclic_system(10);
  const Clock::time_point whole_start = Clock::now();
  const Volume whole = brevanto::mixed_volume(cyclic);
  const double whole_seconds =
      std::chrono::duration<double>(Clock::now() - whole_start).count();
  ASSERT_EQ(whole, Volume(35940));

  for (bool reference : {false, true}) {
    SCOPED_TRACE(reference ? "reference search" : "homotopy search");
    brevanto::RunSettings settings;
    if (reference) settings.engine = brevanto::SearchEngine::kReference;
    std::atomic<bool> cancel{false};
    std::atomic<bool> started{false};
    Options options;
    options.cancel = &cancel;
    options.progress_interval = std::chrono::milliseconds(1);
    options.progress = [&started](const Progress& p) {
      if (p.cells > 0) started.store(true);
    };
    Clock::time_point set_at;
    std::thread canceller([&] {
      while (!started.load()) std::this_thread::yield();
      set_at = Clock::now();
      cancel.store(true);
    });
    EXPECT_ERROR(brevanto::compute_mixed_volume(cyclic, options, settings), 69,
                 "cancelled");
    const Clock::time_point ended = Clock::now();
    canceller.join();
    const double latency =
        std::chrono::duration<double>(ended - set_at).count();
    RecordProperty(reference ? "reference_latency_ms" : "homotopy_latency_ms",
                   std::to_string(latency * 1000.0));
    // Within a few thousand nodes: far below the whole homotopy call (the
    // reference search is slower still).
    EXPECT_LT(latency, whole_seconds / 4);
  }
}

// A long vertex filter (one support of 2000 points in general position in
// dimension 8) reports and reads the flag too: mixed_volume, hull_vertices
// and stable_mixed_volume cancelled at their first report, before any
// cell, end far sooner than the filter alone would.
TEST(LibraryControl, TheVertexFilterStopsOnTheFlag) {
  const int n = 8;
  std::uint32_t state = 2024;
  brevanto::Supports supports(n);
  for (int j = 0; j < 2000; ++j) {
    brevanto::Point p(n);
    for (std::int32_t& a : p) {
      state = state * 1103515245u + 12345u;
      a = static_cast<std::int32_t>((state >> 8) % 2001) - 1000;
    }
    supports[0].push_back(p);
  }
  for (int k = 1; k < n; ++k) {
    supports[k].push_back(brevanto::Point(n, 0));
    for (int i = 0; i < n; ++i) {
      brevanto::Point e(n, 0);
      e[static_cast<std::size_t>(i)] = 1;
      supports[k].push_back(e);
    }
  }
  const Clock::time_point filter_start = Clock::now();
  brevanto::hull_vertices(supports);
  const double filter_seconds =
      std::chrono::duration<double>(Clock::now() - filter_start).count();

  // The same supports in N^n for the stable mixed volume.
  brevanto::Supports natural = supports;
  for (brevanto::Point& p : natural[0]) {
    for (std::int32_t& a : p) a += 1000;
  }
  const std::function<void(const Options&)> calls[] = {
      [&supports](const Options& o) { brevanto::mixed_volume(supports, o); },
      [&supports](const Options& o) { brevanto::hull_vertices(supports, o); },
      [&natural](const Options& o) {
        brevanto::stable_mixed_volume(natural, 1, o);
      },
  };
  for (const auto& call : calls) {
    std::atomic<bool> cancel{false};
    Options options;
    options.cancel = &cancel;
    options.progress_interval = std::chrono::milliseconds(1);
    std::vector<Progress> seen;
    options.progress = [&](const Progress& p) {
      seen.push_back(p);
      cancel.store(true);
    };
    const Clock::time_point start = Clock::now();
    EXPECT_ERROR(call(options), 69, "cancelled");
    const double seconds =
        std::chrono::duration<double>(Clock::now() - start).count();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].cells, 0);
    EXPECT_EQ(seen[0].volume, Volume(0));
    EXPECT_LT(seconds, filter_seconds / 4);
  }
}

// What the progress callback throws ends the call as it was thrown.
TEST(LibraryControl, AnExceptionOfTheCallbackEndsTheCall) {
  Options options;
  options.progress_interval = std::chrono::milliseconds(1);
  options.progress = [](const Progress& p) {
    if (p.cells > 0) throw std::out_of_range("enough");
  };
  EXPECT_THROW(brevanto::mixed_volume(cyclic_system(9), options),
               std::out_of_range);
}

}  // namespace
}  // namespace brevanto_test
