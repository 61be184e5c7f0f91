#include "mpi/run_program_mpi.hpp"

#include <mpi.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include "api/run_data.hpp"
#include "api/search_engine.hpp"
#include "common/fatal.hpp"
#include "common/platform.hpp"
#include "driver/run_program.hpp"
#include "homotopy/track_mixed_cells.hpp"
#include "io/write_cell_file.hpp"
#include "io/write_report.hpp"
#include "parallel/piece_cells.hpp"
#include "parallel/thread_setting.hpp"

namespace brevanto {

namespace {

constexpr int kTagPiece = 1;   // process 0 -> worker: piece or final code
constexpr int kTagResult = 2;  // worker -> 0: piece, cell count, overflow
constexpr int kTagCells = 3;   // worker -> 0: the cells, in chunks
constexpr std::int64_t kDone = -1;
constexpr std::int64_t kRestartWider = -2;
constexpr std::int64_t kPiecesPerWorker = 256;
constexpr std::int64_t kChunk = std::int64_t{1} << 26;  // int32 per message

// Where process 0 is when a fatal error ends it.
enum class Phase { kSetup, kSearch, kAfter };
Phase g_phase = Phase::kSetup;

// After the diagnostic of a fatal error: before the broadcast the other
// processes wait for the problem, so process 0 sends them a stop header
// and they end with status 0 (the job ends with this process's status);
// during the search the job is stopped with the error number; after it the
// others have finished.
void end_job(int rank, int number) {
  if (rank == 0 && g_phase == Phase::kSetup) {
    std::int32_t header[4] = {-number, 0, 0, 0};
    MPI_Bcast(header, 4, MPI_INT32_T, 0, MPI_COMM_WORLD);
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

// Waits for a message without spinning on a processor (a blocking receive
// of Open MPI polls): probes, and sleeps a little between probes.
MPI_Status wait_for(int source, int tag) {
  MPI_Status status;
  for (;;) {
    int arrived = 0;
    MPI_Iprobe(source, tag, MPI_COMM_WORLD, &arrived, &status);
    if (arrived) return status;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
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

void receive_cells(PieceCells& cells, int n, std::int32_t count, int from) {
  start_piece_cells(cells, n);
  if (count <= 0) return;
  reserve_cell(cells.store, count);
  cells.count = count;
  std::int32_t* p = cells.store.data.data();
  std::int64_t left = static_cast<std::int64_t>(count) * 2 * n;
  while (left > 0) {
    const std::int64_t part = left < kChunk ? left : kChunk;
    MPI_Recv(p, static_cast<int>(part), MPI_INT32_T, from, kTagCells,
             MPI_COMM_WORLD, MPI_STATUS_IGNORE);
    p += part;
    left -= part;
  }
}

// Process 0: hands out the pieces, one at a time to whichever worker
// reports back, and appends their cells in piece order. Returns true when
// a piece overflowed the arithmetic (every process starts over in the next
// wider tier).
bool hand_out_pieces(const HomotopyPieces& pieces, int workers, RunData& run) {
  const std::int64_t count = homotopy_piece_count(pieces);
  std::int64_t next = 0;
  std::int64_t committed = 0;
  int outstanding = 0;
  bool overflow = false;
  std::map<std::int64_t, PieceCells> waiting;
  for (int w = 1; w <= workers && next < count; ++w) {
    MPI_Send(&next, 1, MPI_INT64_T, w, kTagPiece, MPI_COMM_WORLD);
    ++next;
    ++outstanding;
  }
  while (outstanding > 0) {
    std::int64_t result[3];
    MPI_Status status;
    MPI_Recv(result, 3, MPI_INT64_T, MPI_ANY_SOURCE, kTagResult, MPI_COMM_WORLD,
             &status);
    --outstanding;
    const int from = status.MPI_SOURCE;
    if (result[2] != 0) {
      overflow = true;
    } else {
      PieceCells& cells = waiting[result[0]];
      receive_cells(cells, run.n, static_cast<std::int32_t>(result[1]), from);
    }
    while (!overflow) {
      auto it = waiting.find(committed);
      if (it == waiting.end()) break;
      append_piece_cells(it->second, run.cells, run.cell_count);
      waiting.erase(it);
      ++committed;
    }
    if (!overflow && next < count) {
      MPI_Send(&next, 1, MPI_INT64_T, from, kTagPiece, MPI_COMM_WORLD);
      ++next;
      ++outstanding;
    }
  }
  const std::int64_t final_code = overflow ? kRestartWider : kDone;
  for (int w = 1; w <= workers; ++w) {
    MPI_Send(&final_code, 1, MPI_INT64_T, w, kTagPiece, MPI_COMM_WORLD);
  }
  return overflow;
}

// A worker: runs the pieces it is given until the final code, which it
// returns (true: start over in the next wider tier).
bool run_given_pieces(HomotopyPieces& pieces, int n) {
  for (;;) {
    std::int64_t piece = 0;
    wait_for(0, kTagPiece);
    MPI_Recv(&piece, 1, MPI_INT64_T, 0, kTagPiece, MPI_COMM_WORLD,
             MPI_STATUS_IGNORE);
    if (piece == kDone) return false;
    if (piece == kRestartWider) return true;
    PieceCells cells;
    const bool fits = run_homotopy_piece(pieces, piece, cells);
    std::int64_t result[3] = {piece, fits ? cells.count : 0, fits ? 0 : 1};
    MPI_Send(result, 3, MPI_INT64_T, 0, kTagResult, MPI_COMM_WORLD);
    if (fits) send_cells(cells, n);
  }
}

// The search over every process (process 0 collects; size >= 2), in 64-bit
// arithmetic, else 128-bit, else GMP integers (which never overflow); every
// process finds an overflow alike.
void search_over_processes(RunData& run, int rank, int size) {
  const int n = run.n;
  HomotopyInput input;
  make_homotopy_input(n, run.point_count, run.last_labels.vec(),
                      run.first_labels.vec(), run.points.mat(n),
                      run.lifting.vec(), StageOrder::kSearch, input);
  for (HomotopyTier tier :
       {HomotopyTier::kInt64, HomotopyTier::kInt128, HomotopyTier::kGmp}) {
    run.cell_count = 0;
    HomotopyPieces pieces;
    // Every process opens the same tree and overflows alike.
    if (!open_homotopy_pieces(input.problem, tier,
                              kPiecesPerWorker * (size - 1), pieces)) {
      continue;
    }
    const bool again = rank == 0 ? hand_out_pieces(pieces, size - 1, run)
                                 : run_given_pieces(pieces, n);
    if (!again) return;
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

// The job on this process; returns its exit status.
int run_job(int rank, int size, const RunSettings& settings) {
  static RunData run;
  run.settings = settings;

  // Process 0: the setting, the input and everything before the search.
  std::int32_t header[4] = {1, 0, 0, 0};  // go, n, point count, spread
  if (rank == 0) {
    run.threads = read_thread_setting();
    read_run_input(run);
    filter_run_supports(run);
    lift_from_clock(run);
    order_run_supports(run);
    create_run_cell_store(run);
    header[1] = run.n;
    header[2] = run.point_count;
    header[3] = size > 1 && homotopy_applies(run) ? 1 : 0;
  }
  MPI_Bcast(header, 4, MPI_INT32_T, 0, MPI_COMM_WORLD);
  if (rank == 0) g_phase = header[3] != 0 ? Phase::kSearch : Phase::kAfter;
  if (header[0] < 0 || (rank != 0 && header[3] == 0)) {
    MPI_Finalize();
    return 0;
  }

  const int n = header[1];
  const int T = header[2];
  if (header[3] == 0) {
    // Process 0 alone, as brevanto.
    run.cpu_first = platform_cpu_seconds();
    enumerate_run_cells(run);
    run.cpu_second = platform_cpu_seconds();
  } else {
    // The lifted supports in search order (in search coordinates), to
    // every process.
    if (rank == 0) enter_search_coordinates(run);
    if (rank != 0) {
      run.n = n;
      run.point_count = T;
      run.points.allocate(static_cast<std::size_t>(n) * T);
      run.lifting.allocate(static_cast<std::size_t>(T));
      run.first_labels.allocate(static_cast<std::size_t>(n));
      run.last_labels.allocate(static_cast<std::size_t>(n));
    }
    MPI_Bcast(run.points.data(), n * T, MPI_INT32_T, 0, MPI_COMM_WORLD);
    MPI_Bcast(run.lifting.data(), T, MPI_DOUBLE, 0, MPI_COMM_WORLD);
    MPI_Bcast(run.first_labels.data(), n, MPI_INT32_T, 0, MPI_COMM_WORLD);
    MPI_Bcast(run.last_labels.data(), n, MPI_INT32_T, 0, MPI_COMM_WORLD);

    const double cpu_start = platform_cpu_seconds();
    if (rank == 0) run.cpu_first = cpu_start;
    search_over_processes(run, rank, size);
    double own = rank == 0 ? 0.0 : platform_cpu_seconds() - cpu_start;
    double others = 0.0;
    MPI_Reduce(&own, &others, 1, MPI_DOUBLE, MPI_SUM, 0, MPI_COMM_WORLD);
    if (rank != 0) {
      MPI_Finalize();
      return 0;
    }
    g_phase = Phase::kAfter;
    run.cpu_second = platform_cpu_seconds() + others;
    leave_search_coordinates(run);
  }
  g_phase = Phase::kAfter;

  // Process 0: volumes (and the reference search's second lifting), the
  // report head, the cell file, the report's tail.
  sum_run_volumes(run);
  confirm_reference_volume(run);
  write_report_head(run.cell_count, run.mixed_volume, running_time(run));
  write_cell_file(run.n, run.cell_count, run.mixed_volume,
                  cell_store_view(run.cells), run.point_count,
                  run.points.mat(run.n), run.threads);
  write_report_tail();
  MPI_Finalize();
  return 0;
}

}  // namespace

int run_program_mpi(int& argc, char**& argv, const RunSettings& settings) {
  MPI_Init(&argc, &argv);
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
