#include "mpi/run_program_mpi.hpp"

#include <mpi.h>
#include <sched.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <iterator>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "api/run_data.hpp"
#include "api/search_engine.hpp"
#include "api/stream_cells.hpp"
#include "common/fatal.hpp"
#include "common/platform.hpp"
#include "driver/run_program.hpp"
#include "homotopy/track_mixed_cells.hpp"
#include "io/write_cell_file.hpp"
#include "io/write_report.hpp"
#include "parallel/piece_cells.hpp"
#include "parallel/start_thread.hpp"
#include "parallel/thread_setting.hpp"

namespace brevanto {

namespace {

constexpr int kTagOrder = 1;      // 0 -> process: an order
constexpr int kTagPartBytes = 2;  // 0 -> process: the bytes of a part
constexpr int kTagReport = 3;     // process -> 0: a report
constexpr int kTagCells = 4;      // process -> 0: cells, in chunks
constexpr int kTagGiven = 5;      // process -> 0: the bytes of a part
constexpr int kTagCpu = 6;        // process -> 0: its CPU seconds, at the end
constexpr std::int64_t kChunk = std::int64_t{1} << 26;  // int32 per message
// Pieces opened per worker thread of the job: enough that uneven subtrees
// even out before parts have to move.
constexpr std::int64_t kPiecesPerThread = 16;
// How often a process looks at its messages while its threads work.
constexpr auto kCollectorPeriod = std::chrono::microseconds(200);
constexpr auto kWorkerPeriod = std::chrono::microseconds(250);
// Parts process 0 keeps at hand for the processes that run out of work.
constexpr int kStash = 2;

// Orders, process 0 -> process: {order, id, size}.
constexpr std::int64_t kRequest = 1;  // give `id` more parts
constexpr std::int64_t kRun = 2;      // run part `id` (`size` bytes follow)
constexpr std::int64_t kFinish = 3;   // the search is done
constexpr std::int64_t kStop = 4;     // another process overflowed: stop
constexpr std::int64_t kRestart = 5;  // every process stopped: next tier
// Reports, process -> 0, in the order of the process's output:
// {report, a, b}.
constexpr std::int64_t kCells = 1;     // a cells follow
constexpr std::int64_t kPlace = 2;     // the place of part a
constexpr std::int64_t kGiven = 3;     // part a given, b bytes follow
constexpr std::int64_t kIdle = 4;      // the share or part is done
constexpr std::int64_t kOverflow = 5;  // the arithmetic overflowed
constexpr std::int64_t kStopped = 6;   // stopped on kStop

// Where process 0 is when a fatal error ends it.
enum class Phase { kSetup, kSearch, kAfter };
Phase g_phase = Phase::kSetup;

// go, n, point count, spread, threads, reduced coordinates, streaming
constexpr int kHeader = 7;

// After the diagnostic of a fatal error: before the broadcast the other
// processes wait for the problem, so process 0 sends them a stop header
// and they end with status 0 (the job ends with this process's status);
// during the search the job is stopped with the error number; after it the
// others have finished.
void end_job(int rank, int number) {
  if (rank == 0 && g_phase == Phase::kSetup) {
    std::int32_t header[kHeader] = {-number, 0, 0, 0, 0, 0, 0};
    MPI_Bcast(header, kHeader, MPI_INT32_T, 0, MPI_COMM_WORLD);
    MPI_Finalize();
  } else if (rank != 0 || g_phase == Phase::kSearch) {
    MPI_Abort(MPI_COMM_WORLD, number);
  } else {
    MPI_Finalize();
  }
}

// An allocation by operator new that cannot be satisfied: the fatal
// out-of-memory end, as in brevanto.
void out_of_memory() { fatal_stop_no_memory(); }

// Whether a message waits, without blocking.
bool arrived(int source, int tag, MPI_Status& status) {
  int flag = 0;
  MPI_Iprobe(source, tag, MPI_COMM_WORLD, &flag, &status);
  return flag != 0;
}

// Waits for a message without spinning on a processor (a blocking receive
// of Open MPI polls): probes, and sleeps a little between probes.
MPI_Status wait_for(int source, int tag) {
  MPI_Status status;
  while (!arrived(source, tag, status)) {
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  return status;
}

void send_cells(const PieceCells& cells, int n) {
  const std::int32_t* p = cells.store.data.data();
  std::int64_t left = static_cast<std::int64_t>(cells.count) * 2 * n;
  while (left > 0) {
    const std::int64_t part = left < kChunk ? left : kChunk;
    MPI_Send(p, static_cast<int>(part), MPI_INT32_T, 0, kTagCells,
             MPI_COMM_WORLD);
    p += part;
    left -= part;
  }
}

// The sum of the volumes of cells whose volumes were taken where they were
// found, after them: its 64-bit limbs.
void send_volume(const PreparedCells& prepared) {
  const std::vector<std::uint64_t> limbs = prepared.volume.limbs();
  MPI_Send(limbs.data(), static_cast<int>(limbs.size()), MPI_UINT64_T, 0,
           kTagCells, MPI_COMM_WORLD);
}

void receive_volume(PreparedCells& prepared, int from) {
  MPI_Status status;
  MPI_Probe(from, kTagCells, MPI_COMM_WORLD, &status);
  int count = 0;
  MPI_Get_count(&status, MPI_UINT64_T, &count);
  std::vector<std::uint64_t> limbs(static_cast<std::size_t>(count));
  MPI_Recv(limbs.data(), count, MPI_UINT64_T, from, kTagCells, MPI_COMM_WORLD,
           MPI_STATUS_IGNORE);
  prepared.volume = MixedVolume::from_limbs(limbs);
  prepared.ready = true;
}

// Where the cell file is written as the cells come in, the volumes of a
// piece's cells are taken on the process that found them, as the threads of
// one process take them: process 0 only adds them up.
void prepare_cells(const CellSink* volumes, PieceCells& cells) {
  if (volumes == nullptr || cells.count == 0) return;
  volumes->prepare(CIMat{cells.store.data.data(), cells.store.n}, cells.count,
                   cells.prepared);
}

void receive_cells(PieceCells& cells, int n, std::int64_t count, int from) {
  start_piece_cells(cells, n);
  if (count <= 0) return;
  reserve_cell(cells.store, count);
  cells.count = static_cast<std::int32_t>(count);
  std::int32_t* p = cells.store.data.data();
  std::int64_t left = count * 2 * n;
  while (left > 0) {
    const std::int64_t part = left < kChunk ? left : kChunk;
    MPI_Recv(p, static_cast<int>(part), MPI_INT32_T, from, kTagCells,
             MPI_COMM_WORLD, MPI_STATUS_IGNORE);
    p += part;
    left -= part;
  }
}

void receive_bytes(std::vector<unsigned char>& bytes, std::int64_t size,
                   int from, int tag) {
  bytes.resize(static_cast<std::size_t>(size));
  MPI_Recv(bytes.data(), static_cast<int>(size), MPI_UNSIGNED_CHAR, from, tag,
           MPI_COMM_WORLD, MPI_STATUS_IGNORE);
}

// Thrown by a process's tick when process 0 orders it to stop.
struct StopOrder {};

// What every process runs of one tier: its share of the pieces, then the
// parts it is given.
struct ShareSetting {
  int rank = 0;
  int size = 1;
  int n = 0;
  int threads = 1;
  std::int64_t count = 0;                         // pieces of the job
  std::vector<std::vector<std::int64_t>> shares;  // every process's pieces
  // Takes the volumes of the cells found (null: process 0 takes them).
  const CellSink* volumes = nullptr;
};

// A process other than 0. Returns true when the job starts over in the
// next wider tier.
bool run_worker_process(HomotopyPieces& pieces, const ShareSetting& setting) {
  const int n = setting.n;
  ShareGifts gifts;
  // Part ids after the pieces', distinct over the processes.
  gifts.id_step = setting.size;
  gifts.next_id = setting.count + setting.rank;
  const auto report = [](std::int64_t what, std::int64_t a, std::int64_t b) {
    std::int64_t message[3] = {what, a, b};
    MPI_Send(message, 3, MPI_INT64_T, 0, kTagReport, MPI_COMM_WORLD);
  };
  const auto send_given = [&] {
    std::vector<std::pair<std::int64_t, std::vector<unsigned char>>> given;
    {
      std::lock_guard<std::mutex> guard(gifts.lock);
      given.swap(gifts.given);
    }
    for (auto& g : given) {
      report(kGiven, g.first, static_cast<std::int64_t>(g.second.size()));
      MPI_Send(g.second.data(), static_cast<int>(g.second.size()),
               MPI_UNSIGNED_CHAR, 0, kTagGiven, MPI_COMM_WORLD);
    }
  };
  ShareRun share;
  share.threads = setting.threads;
  share.gifts = &gifts;
  share.period = kWorkerPeriod;
  share.commit = [&](ShareOutput& out) {
    if (out.part >= 0) {
      report(kPlace, out.part, out.piece);
    } else if (out.cells.count > 0) {
      prepare_cells(setting.volumes, out.cells);
      report(kCells, out.cells.count, out.piece);
      send_cells(out.cells, n);
      if (setting.volumes != nullptr) send_volume(out.cells.prepared);
    }
  };
  share.tick = [&] {
    send_given();
    MPI_Status status;
    while (arrived(0, kTagOrder, status)) {
      std::int64_t order[3];
      MPI_Recv(order, 3, MPI_INT64_T, 0, kTagOrder, MPI_COMM_WORLD,
               MPI_STATUS_IGNORE);
      if (order[0] == kRequest) {
        gifts.wanted.fetch_add(static_cast<int>(order[1]));
      }
      if (order[0] == kStop) throw StopOrder{};
    }
  };

  // Runs the share or a part; false when it stopped (overflow or order).
  const auto run = [&](const std::vector<unsigned char>* part) {
    share.part = part;
    share.pieces.clear();
    if (part == nullptr) {
      share.pieces = setting.shares[static_cast<std::size_t>(setting.rank)];
    }
    bool fits = true;
    try {
      fits = run_homotopy_share(pieces, share);
    } catch (const StopOrder&) {
      report(kStopped, 0, 0);
      return false;
    }
    gifts.wanted.store(0);
    send_given();
    if (!fits) {
      report(kOverflow, 0, 0);
      return false;
    }
    report(kIdle, 0, 0);
    return true;
  };

  bool going = run(nullptr);
  std::vector<unsigned char> bytes;
  for (;;) {
    wait_for(0, kTagOrder);
    std::int64_t order[3];
    MPI_Recv(order, 3, MPI_INT64_T, 0, kTagOrder, MPI_COMM_WORLD,
             MPI_STATUS_IGNORE);
    if (order[0] == kRun) {
      receive_bytes(bytes, order[2], 0, kTagPartBytes);
      if (going) going = run(&bytes);
    } else if (order[0] == kStop) {
      if (going) report(kStopped, 0, 0);
      going = false;
    } else if (order[0] == kFinish) {
      return false;
    } else if (order[0] == kRestart) {
      return true;
    }
    // kRequest while idle: process 0 has already dropped it.
  }
}

// Process 0: the cells of every process put together in output order. The
// output is a unit per piece and per part, each a list of segments (cells,
// or the place of a part given away, whose unit goes there); a unit is done
// when its process has finished it. Cells go on to the run's cell store as
// soon as everything before them has.
class CellOrder {
 public:
  struct Segment {
    PieceCells cells;
    std::int64_t part = -1;
  };
  struct Unit {
    std::deque<Segment> segments;
    bool done = false;
  };

  // Pieces 0 .. pieces - 1, in that order.
  CellOrder(RunData& run, std::int64_t pieces) : run_(run) {
    Unit& top = units_[kTop];
    for (std::int64_t k = 0; k < pieces; ++k) {
      units_[k];
      top.segments.emplace_back();
      top.segments.back().part = k;
    }
    top.done = true;
    order_.push_back(kTop);
  }

  // The unit of a piece or part (made when first named).
  Unit& unit(std::int64_t id) { return units_[id]; }

  // Appends to the run's cells whatever is complete in output order.
  void advance() {
    while (!order_.empty()) {
      auto it = units_.find(order_.back());
      Unit& u = it->second;
      if (!u.segments.empty()) {
        Segment s = std::move(u.segments.front());
        u.segments.pop_front();
        if (s.part >= 0) {
          order_.push_back(s.part);
        } else {
          append_piece_cells(s.cells, run_.cells, run_.cell_count);
        }
        continue;
      }
      if (!u.done) break;
      units_.erase(it);
      order_.pop_back();
    }
  }

  // Once every unit is done: the cells not yet appended.
  void finish() {
    advance();
    if (!order_.empty()) fatal_internal("the processes' cells are incomplete");
  }

 private:
  static constexpr std::int64_t kTop = -1;
  RunData& run_;
  std::map<std::int64_t, Unit> units_;
  std::vector<std::int64_t> order_;  // the units being put together
};

// Process 0: its own share and parts as every process's, and the job's
// bookkeeping: which process runs what and who waits for a part; the cells
// of every process go into a CellOrder. Once the last process has finished,
// the cells that waited for their turn stay there (take_output): they go on
// while MPI_Finalize waits for mpirun.
class Collector {
 public:
  Collector(HomotopyPieces& pieces, const ShareSetting& setting, RunData& run)
      : pieces_(pieces),
        setting_(setting),
        output_(new CellOrder(run, setting.count)),
        size_(setting.size),
        busy_(static_cast<std::size_t>(setting.size), true),
        requested_(static_cast<std::size_t>(setting.size), 0),
        stopped_(static_cast<std::size_t>(setting.size), false),
        current_(static_cast<std::size_t>(setting.size), kOwn),
        closed_(static_cast<std::size_t>(setting.size), 0) {
    gifts_.id_step = size_;
    gifts_.next_id = setting.count;
  }

  // Returns true when the job starts over in the next wider tier.
  bool run() {
    ShareRun share;
    share.threads = setting_.threads;
    share.gifts = &gifts_;
    share.period = kCollectorPeriod;
    share.commit = [this](ShareOutput& out) {
      prepare_cells(setting_.volumes, out.cells);
      add_output(0, std::move(out));
      output_->advance();
    };
    share.tick = [this] {
      poll();
      if (stopping_) throw StopOrder{};
    };
    share.pieces = setting_.shares[0];
    run_own(share);
    for (;;) {
      if (stopping_) {
        finish_stop();
        return true;
      }
      if (finished_) break;
      if (has_part_) {
        has_part_ = false;
        share.part = &part_;
        share.pieces.clear();
        run_own(share);
        continue;
      }
      if (!poll()) std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    for (int p = 1; p < size_; ++p) order(p, kFinish, 0, nullptr);
    complete_sends(true);
    return false;
  }

  // After run(): the cells, those that waited for their turn included.
  std::unique_ptr<CellOrder> take_output() { return std::move(output_); }

 private:
  static constexpr std::int64_t kOwn = -2;  // a process's own pieces
  struct Outgoing {
    std::int64_t order[3];
    std::vector<unsigned char> bytes;
    MPI_Request requests[2];
    int count = 1;
  };

  void run_own(ShareRun& share) {
    bool fits = true;
    try {
      fits = run_homotopy_share(pieces_, share);
    } catch (const StopOrder&) {
      return;
    }
    gifts_.wanted.store(0);
    take_own_gifts();
    if (!fits) {
      start_stop(0);
    } else if (!stopping_) {
      idle(0);
    }
  }

  // Process p's pieces before `piece` (all: -1) are done: it runs its
  // pieces in order.
  void close_pieces(int p, std::int64_t piece) {
    const std::vector<std::int64_t>& mine =
        setting_.shares[static_cast<std::size_t>(p)];
    std::size_t& k = closed_[static_cast<std::size_t>(p)];
    while (k < mine.size() && (piece < 0 || mine[k] < piece)) {
      output_->unit(mine[k]).done = true;
      ++k;
    }
  }

  void add_output(int p, ShareOutput&& out) {
    std::int64_t unit = current_[static_cast<std::size_t>(p)];
    if (unit == kOwn) {
      close_pieces(p, out.piece);
      unit = out.piece;
    }
    CellOrder::Unit& u = output_->unit(unit);
    if (out.part >= 0) {
      output_->unit(out.part);
      u.segments.emplace_back();
      u.segments.back().part = out.part;
    } else if (out.cells.count > 0) {
      u.segments.emplace_back();
      u.segments.back().cells = std::move(out.cells);
    }
  }

  void order(int p, std::int64_t what, std::int64_t id,
             std::vector<unsigned char>* bytes) {
    sends_.emplace_back();
    Outgoing& o = sends_.back();
    o.order[0] = what;
    o.order[1] = id;
    o.order[2] =
        bytes != nullptr ? static_cast<std::int64_t>(bytes->size()) : 0;
    MPI_Isend(o.order, 3, MPI_INT64_T, p, kTagOrder, MPI_COMM_WORLD,
              &o.requests[0]);
    if (bytes != nullptr) {
      o.bytes.swap(*bytes);
      MPI_Isend(o.bytes.data(), static_cast<int>(o.bytes.size()),
                MPI_UNSIGNED_CHAR, p, kTagPartBytes, MPI_COMM_WORLD,
                &o.requests[1]);
      o.count = 2;
    }
  }

  void complete_sends(bool wait) {
    for (auto it = sends_.begin(); it != sends_.end();) {
      int done = 0;
      if (wait) {
        MPI_Waitall(it->count, it->requests, MPI_STATUSES_IGNORE);
        done = 1;
      } else {
        MPI_Testall(it->count, it->requests, &done, MPI_STATUSES_IGNORE);
      }
      it = done ? sends_.erase(it) : std::next(it);
    }
  }

  // A part given by process p goes to the process that has waited longest,
  // or waits in the stash for the next process that runs out of work.
  void given(int p, std::int64_t id, std::vector<unsigned char>& bytes) {
    if (stopping_) return;
    if (requested_[static_cast<std::size_t>(p)] > 0) {
      --requested_[static_cast<std::size_t>(p)];
      --outstanding_;
    }
    output_->unit(id);
    stash_.emplace_back(id, std::move(bytes));
    balance();
  }

  void hand_out(int q, std::int64_t id, std::vector<unsigned char>& bytes) {
    busy_[static_cast<std::size_t>(q)] = true;
    current_[static_cast<std::size_t>(q)] = id;
    if (q == 0) {
      part_.swap(bytes);
      has_part_ = true;
    } else {
      order(q, kRun, id, &bytes);
    }
  }

  void idle(int p) {
    if (stopping_) return;
    if (current_[static_cast<std::size_t>(p)] == kOwn) {
      close_pieces(p, -1);
    } else {
      output_->unit(current_[static_cast<std::size_t>(p)]).done = true;
    }
    busy_[static_cast<std::size_t>(p)] = false;
    outstanding_ -= requested_[static_cast<std::size_t>(p)];
    requested_[static_cast<std::size_t>(p)] = 0;
    waiting_.push_back(p);
    tail_ = true;
    balance();
    if (!finished_) output_->advance();
  }

  // Parts in the stash go to the processes that wait; the busy processes
  // are asked, in turn, for as many parts as processes wait for one, and
  // once the first process has run out of its own pieces for kStash more,
  // so that the next one to run out finds a part at once.
  void balance() {
    while (!waiting_.empty() && !stash_.empty()) {
      const int q = waiting_.front();
      waiting_.pop_front();
      hand_out(q, stash_.front().first, stash_.front().second);
      stash_.pop_front();
    }
    const int want = static_cast<int>(waiting_.size()) + (tail_ ? kStash : 0) -
                     static_cast<int>(stash_.size());
    std::vector<int> more(static_cast<std::size_t>(size_), 0);
    bool any_busy = false;
    for (int p = 0; p < size_; ++p) {
      any_busy = any_busy || busy_[static_cast<std::size_t>(p)];
    }
    while (any_busy && outstanding_ < want) {
      const int p = next_asked_;
      next_asked_ = (next_asked_ + 1) % size_;
      if (!busy_[static_cast<std::size_t>(p)]) continue;
      ++more[static_cast<std::size_t>(p)];
      ++requested_[static_cast<std::size_t>(p)];
      ++outstanding_;
    }
    for (int p = 0; p < size_; ++p) {
      const int m = more[static_cast<std::size_t>(p)];
      if (m == 0) continue;
      if (p == 0) {
        gifts_.wanted.fetch_add(m);
      } else {
        order(p, kRequest, m, nullptr);
      }
    }
    if (static_cast<int>(waiting_.size()) == size_) finished_ = true;
  }

  void take_own_gifts() {
    std::vector<std::pair<std::int64_t, std::vector<unsigned char>>> mine;
    {
      std::lock_guard<std::mutex> guard(gifts_.lock);
      mine.swap(gifts_.given);
    }
    for (auto& g : mine) given(0, g.first, g.second);
  }

  // An overflow (of process p): every process stops, and the job starts
  // over in the next wider tier once each has said so.
  void start_stop(int p) {
    stopped_[static_cast<std::size_t>(p)] = true;
    if (stopping_) return;
    stopping_ = true;
    stopped_[0] = true;
    for (int q = 1; q < size_; ++q) {
      if (!stopped_[static_cast<std::size_t>(q)]) order(q, kStop, 0, nullptr);
    }
  }

  void finish_stop() {
    for (;;) {
      bool all = true;
      for (int q = 0; q < size_; ++q) {
        all = all && stopped_[static_cast<std::size_t>(q)];
      }
      if (all) break;
      if (!poll()) std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    for (int q = 1; q < size_; ++q) order(q, kRestart, 0, nullptr);
    complete_sends(true);
  }

  // Takes every waiting report; returns whether there was one.
  bool poll() {
    take_own_gifts();
    complete_sends(false);
    bool any = false;
    MPI_Status status;
    while (arrived(MPI_ANY_SOURCE, kTagReport, status)) {
      any = true;
      const int p = status.MPI_SOURCE;
      std::int64_t report[3];
      MPI_Recv(report, 3, MPI_INT64_T, p, kTagReport, MPI_COMM_WORLD,
               MPI_STATUS_IGNORE);
      switch (report[0]) {
        case kCells: {
          ShareOutput out;
          out.piece = report[2];
          receive_cells(out.cells, setting_.n, report[1], p);
          if (setting_.volumes != nullptr)
            receive_volume(out.cells.prepared, p);
          if (!stopping_) add_output(p, std::move(out));
          break;
        }
        case kPlace: {
          ShareOutput out;
          out.part = report[1];
          out.piece = report[2];
          if (!stopping_) add_output(p, std::move(out));
          break;
        }
        case kGiven: {
          std::vector<unsigned char> bytes;
          receive_bytes(bytes, report[2], p, kTagGiven);
          given(p, report[1], bytes);
          break;
        }
        case kIdle:
          idle(p);
          break;
        case kOverflow:
        case kStopped:
          start_stop(p);
          break;
        default:
          fatal_internal("an unknown report of a process");
      }
      if (!stopping_ && !finished_) output_->advance();
    }
    return any;
  }

  HomotopyPieces& pieces_;
  const ShareSetting& setting_;
  std::unique_ptr<CellOrder> output_;
  int size_;
  ShareGifts gifts_;
  std::vector<bool> busy_;
  std::vector<int> requested_;  // parts asked of each, not yet given
  std::vector<bool> stopped_;
  std::vector<std::int64_t> current_;  // the unit each process runs
  std::vector<std::size_t> closed_;    // its own pieces known done
  std::deque<int> waiting_;
  int outstanding_ = 0;  // requests not yet answered
  int next_asked_ = 0;
  bool finished_ = false;
  bool stopping_ = false;
  bool has_part_ = false;
  bool tail_ = false;  // a process has run out of its own pieces
  std::vector<unsigned char> part_;
  std::deque<std::pair<std::int64_t, std::vector<unsigned char>>> stash_;
  std::list<Outgoing> sends_;
};

// The search over every process (process 0 collects and works too; size
// >= 2), in 64-bit arithmetic, else 128-bit, else GMP integers (which never
// overflow); every process finds an overflow alike or is told to stop.
// Returns process 0's cells, those that wait for their turn not yet in the
// run's cell store (CellOrder::finish); null on the other processes.
std::unique_ptr<CellOrder> search_over_processes(
    RunData& run, int rank, int size, int threads,
    const std::vector<int>& all_threads, const CellSink* volumes) {
  const int n = run.n;
  HomotopyInput input;
  make_homotopy_input(n, run.point_count, run.last_labels.vec(),
                      run.first_labels.vec(), run.points.mat(n),
                      run.lifting.vec(), StageOrder::kSearch, input);
  // The pieces are dealt out in turn, a process taking as many in a round
  // as it has threads: neighbouring subtrees, often alike in size, go to
  // different processes.
  std::vector<int> deal;
  for (int p = 0; p < size; ++p) {
    for (int t = 0; t < all_threads[static_cast<std::size_t>(p)]; ++t) {
      deal.push_back(p);
    }
  }
  const std::int64_t total = static_cast<std::int64_t>(deal.size());
  for (HomotopyTier tier :
       {HomotopyTier::kInt64, HomotopyTier::kInt128, HomotopyTier::kGmp}) {
    run.cell_count = 0;
    HomotopyPieces pieces;
    // Every process opens the same tree and overflows alike.
    if (!open_homotopy_pieces(input.problem, tier, kPiecesPerThread * total,
                              pieces)) {
      continue;
    }
    const std::int64_t count = homotopy_piece_count(pieces);
    ShareSetting setting;
    setting.rank = rank;
    setting.size = size;
    setting.n = n;
    setting.threads = threads;
    setting.count = count;
    setting.volumes = volumes;
    setting.shares.resize(static_cast<std::size_t>(size));
    for (std::int64_t k = 0; k < count; ++k) {
      setting
          .shares[static_cast<std::size_t>(
              deal[static_cast<std::size_t>(k % total)])]
          .push_back(k);
    }
    if (rank == 0) {
      Collector collector(pieces, setting, run);
      if (!collector.run()) return collector.take_output();
    } else if (!run_worker_process(pieces, setting)) {
      return nullptr;
    }
  }
  fatal_internal("homotopy pieces overflow GMP arithmetic");
}

// Whether the homotopy search can take the run (else process 0 searches
// alone, as brevanto would).
bool homotopy_applies(const RunData& run) {
  if (run.settings.engine == SearchEngine::kReference) return false;
  if (run.n < 1 || run.point_count < 1) return false;
  for (int k = 1; k <= run.n; ++k) {
    if (run.last_labels.vec()(k) - run.first_labels.vec()(k) + 1 < 2) {
      return false;
    }
  }
  for (int j = 1; j <= run.point_count; ++j) {
    if (lifting_integer(run.lifting.vec()(j)) == 0) return false;
  }
  return true;
}

// Open MPI binds every process of a small job (one or two processes) to a
// core of its own unless the user chose a binding (--bind-to, --map-by
// ..:PE=): a default made for processes of one thread, under which all the
// threads of a process would share its one core. A process so bound by
// default that is to run more threads (`asked`; 0: one per processor) than
// it has processors may run on every processor of its machine instead.
void widen_default_binding(int asked) {
  const char* bound = std::getenv("OMPI_MCA_orte_bound_at_launch");
  if (bound == nullptr || std::strcmp(bound, "1") != 0) return;
  if (std::getenv("OMPI_MCA_hwloc_base_binding_policy") != nullptr) return;
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  const int wanted = asked > 0 ? asked : static_cast<int>(online);
  if (wanted <= 1 || available_processors() >= wanted) return;
  cpu_set_t all;
  CPU_ZERO(&all);
  for (int c = 0; c < CPU_SETSIZE && c < online; ++c) CPU_SET(c, &all);
  // Refused (a cpuset without those processors): the binding stays.
  sched_setaffinity(0, sizeof(all), &all);
}

// Every process's threads (for the shares of the pieces) and, on process
// 0, the threads of the processes on its machine (the same processor
// name), in one exchange.
struct JobThreads {
  std::vector<int> all;
  int first_machine = 0;
};

JobThreads gather_threads(int threads, int size) {
  struct Entry {
    int threads;
    char machine[MPI_MAX_PROCESSOR_NAME];
  };
  Entry mine{};
  mine.threads = threads;
  int length = 0;
  MPI_Get_processor_name(mine.machine, &length);
  std::vector<Entry> entries(static_cast<std::size_t>(size));
  MPI_Allgather(&mine, sizeof(Entry), MPI_BYTE, entries.data(), sizeof(Entry),
                MPI_BYTE, MPI_COMM_WORLD);
  JobThreads job;
  for (const Entry& e : entries) {
    job.all.push_back(e.threads);
    if (std::strncmp(e.machine, entries[0].machine, MPI_MAX_PROCESSOR_NAME) ==
        0) {
      job.first_machine += e.threads;
    }
  }
  return job;
}

// The arrays of `run` that every process searches (sized alike on every
// process), broadcast from process 0 in one message.
void broadcast_search_data(RunData& run) {
  const int n = run.n;
  const int T = run.point_count;
  const int count = run.reduced ? 5 : 4;
  int lengths[5] = {n * T, T, n, n, n * T};
  MPI_Aint places[5];
  MPI_Datatype types[5] = {MPI_INT32_T, MPI_DOUBLE, MPI_INT32_T, MPI_INT32_T,
                           MPI_INT32_T};
  MPI_Get_address(run.points.data(), &places[0]);
  MPI_Get_address(run.lifting.data(), &places[1]);
  MPI_Get_address(run.first_labels.data(), &places[2]);
  MPI_Get_address(run.last_labels.data(), &places[3]);
  if (run.reduced) MPI_Get_address(run.user_points.data(), &places[4]);
  MPI_Datatype all;
  MPI_Type_create_struct(count, lengths, places, types, &all);
  MPI_Type_commit(&all);
  MPI_Bcast(MPI_BOTTOM, 1, all, 0, MPI_COMM_WORLD);
  MPI_Type_free(&all);
}

// Process 0 after its last message: `rest` (the rest of its work, the cell
// file and the report) runs on a thread of its own while this thread is in
// MPI_Finalize, which waits some 0.05 s for mpirun, so that the two
// overlap. Returns the exit status: 0, or the error number of a fatal error
// of `rest` (its diagnostic written).
int finish_beside_finalize(const std::function<void()>& rest) {
  int status = 0;
  const auto body = [&rest, &status] {
    try {
      rest();
    } catch (const Error& error) {
      status = report_fatal(error);
    } catch (const std::bad_alloc&) {
      fatal_stop_no_memory();
    } catch (const std::length_error&) {
      fatal_stop_no_memory();
    }
  };
  std::vector<std::thread> beside;
  beside.reserve(1);
  if (!start_thread(beside, body)) {
    // No room for a thread: one after the other.
    body();
    MPI_Finalize();
    return status;
  }
  MPI_Finalize();
  beside[0].join();
  return status;
}

// The job on this process; returns its exit status.
int run_job(int rank, int size, const RunSettings& settings) {
  static RunData run;
  run.settings = settings;
  // Process 0: the cell file's records go into its replacement as the
  // cells come in, in order (as in brevanto); where it cannot be made, the
  // cells stay in memory and the file is written whole at the end.
  CellFileStream file;
  bool streaming = false;
  RunCellStream stream(run, &file);

  // Process 0: the setting, the input and everything before the search.
  std::int32_t header[kHeader] = {1, 0, 0, 0, 1, 0, 0};
  if (rank == 0) {
    run.threads = read_thread_setting();
    // "0" (every processor) stands for each process's own processors.
    int setting = 1;
    parse_thread_setting(std::getenv("BREVANTO_THREADS"), kMaxThreads + 1,
                         setting);
    header[4] = setting > kMaxThreads ? 0 : run.threads;
    read_run_input(run);
    streaming = file.open();
    filter_run_supports(run);
    lift_from_clock(run);
    order_run_supports(run);
    create_run_cell_store(run);
    if (streaming) run.cells.sink = &stream;
    header[1] = run.n;
    header[2] = run.point_count;
    header[3] = size > 1 && homotopy_applies(run) ? 1 : 0;
    // The search's coordinates (the images, when the lattice map pays).
    if (header[3] != 0) enter_search_coordinates(run);
    header[5] = run.reduced ? 1 : 0;
    header[6] = streaming ? 1 : 0;
  }
  MPI_Bcast(header, kHeader, MPI_INT32_T, 0, MPI_COMM_WORLD);
  if (rank == 0) g_phase = header[3] != 0 ? Phase::kSearch : Phase::kAfter;
  if (header[0] < 0 || (rank != 0 && header[3] == 0)) {
    MPI_Finalize();
    return 0;
  }

  // Process 0: volumes (and the reference search's second lifting), the
  // report head, the cell file, the report's tail.
  const auto write_results = [&] {
    sum_run_volumes(run);
    confirm_reference_volume(run);
    write_run_results(run, streaming, file);
  };
  if (header[3] == 0) {
    // Process 0 alone, as brevanto; the others have finished.
    return finish_beside_finalize([&] {
      run.cpu_first = platform_cpu_seconds();
      enumerate_run_cells(run);
      run.cpu_second = platform_cpu_seconds();
      write_results();
    });
  }

  // The lifted supports in search order (in search coordinates, and in the
  // user's for the volumes), to every process.
  const int n = header[1];
  const int T = header[2];
  if (rank != 0) {
    run.n = n;
    run.point_count = T;
    run.reduced = header[5] != 0;
    run.points.allocate(static_cast<std::size_t>(n) * T);
    if (run.reduced) run.user_points.allocate(static_cast<std::size_t>(n) * T);
    run.lifting.allocate(static_cast<std::size_t>(T));
    run.first_labels.allocate(static_cast<std::size_t>(n));
    run.last_labels.allocate(static_cast<std::size_t>(n));
  }
  broadcast_search_data(run);

  const double cpu_start = platform_cpu_seconds();
  if (rank == 0) run.cpu_first = cpu_start;
  widen_default_binding(header[4]);
  int threads = header[4] > 0 ? header[4] : available_processors();
  if (threads > kMaxThreads) threads = kMaxThreads;
  const JobThreads job = gather_threads(threads, size);
  // The volumes of the cells each process finds, where the cell file takes
  // the cells as they come.
  RunCellStream volumes(run, nullptr);
  std::unique_ptr<CellOrder> cells = search_over_processes(
      run, rank, size, threads, job.all, header[6] != 0 ? &volumes : nullptr);
  // The running time: the CPU time of the search summed over the
  // processes, each sending its own once told the search is done.
  if (rank != 0) {
    const double own = platform_cpu_seconds() - cpu_start;
    MPI_Send(&own, 1, MPI_DOUBLE, 0, kTagCpu, MPI_COMM_WORLD);
    MPI_Finalize();
    return 0;
  }
  double others = 0.0;
  for (int p = 1; p < size; ++p) {
    double cpu = 0.0;
    MPI_Recv(&cpu, 1, MPI_DOUBLE, p, kTagCpu, MPI_COMM_WORLD,
             MPI_STATUS_IGNORE);
    others += cpu;
  }
  g_phase = Phase::kAfter;
  // After the search only process 0 works: the volumes and the cell file
  // take the threads of every process on its machine.
  run.threads =
      job.first_machine < kMaxThreads ? job.first_machine : kMaxThreads;
  return finish_beside_finalize([&] {
    cells->finish();
    run.cpu_second = platform_cpu_seconds() + others;
    hand_on_cells(run.cells, run.cell_count);
    leave_search_coordinates(run);
    write_results();
  });
}

// Open MPI: a job whose processes all run on one machine talks through
// shared memory whichever messaging layer it picks, but the UCX layer takes
// a quarter of a second longer to start than ob1; unless the user chose a
// layer, such a job takes ob1. In MPI_Init each process also reads the
// machine's topology, PCI devices included; the kernel serialises reads of
// PCI configuration space, so eight processes queue for them (0.1 s of
// their start), and a job on one machine has no use for where its devices
// sit. Unless the user chose hwloc's components, the topology is read
// without the PCI devices; and unless the user chose which of hwloc's
// plugins to leave out, those of devices (PCI, OpenCL, OpenGL, and libxml2
// for XML, which hwloc reads without it too) are not loaded: together with
// the libraries they pull in (X11, ICU) they took 6 ms of every start.
void prefer_quick_start() {
  const char* size = std::getenv("OMPI_COMM_WORLD_SIZE");
  const char* local = std::getenv("OMPI_COMM_WORLD_LOCAL_SIZE");
  if (size == nullptr || local == nullptr || std::strcmp(size, local) != 0) {
    return;
  }
  setenv("OMPI_MCA_pml", "ob1", 0);
  setenv("HWLOC_COMPONENTS", "-pci,-linux:pci", 0);
  setenv("HWLOC_PLUGINS_BLACKLIST",
         "hwloc_pci,hwloc_opencl,hwloc_gl,hwloc_xml_libxml", 0);
}

}  // namespace

int run_program_mpi(int& argc, char**& argv, const RunSettings& settings) {
  prefer_quick_start();
  // Worker threads never call MPI: the messages go through the thread that
  // called MPI_Init.
  int provided = 0;
  MPI_Init_thread(&argc, &argv, MPI_THREAD_FUNNELED, &provided);
  int rank = 0;
  int size = 1;
  MPI_Comm_rank(MPI_COMM_WORLD, &rank);
  MPI_Comm_size(MPI_COMM_WORLD, &size);
  platform_prepare_console();
  std::set_new_handler(out_of_memory);
  try {
    return run_job(rank, size, settings);
  } catch (const Error& error) {
    const int number = report_fatal(error);
    end_job(rank, number);
    return number;
  } catch (const std::bad_alloc&) {
    fatal_stop_no_memory();
  } catch (const std::length_error&) {
    // A container asked for more than it can ever hold.
    fatal_stop_no_memory();
  }
}

}  // namespace brevanto
