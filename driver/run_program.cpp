#include "driver/run_program.hpp"

#include <new>
#include <stdexcept>

#include "api/run_data.hpp"
#include "api/stream_cells.hpp"
#include "common/fatal.hpp"
#include "common/platform.hpp"
#include "io/read_input_file.hpp"
#include "io/write_cell_file.hpp"
#include "io/write_report.hpp"
#include "parallel/thread_setting.hpp"

namespace brevanto {

void read_run_input(RunData& run) {
  InputValues input;
  input.counts = &run.input_counts;
  input.points = &run.input_points;
  read_input_file(input);
  run.n = input.n;
  run.input_total = input.total;
}
namespace {

// An allocation by operator new that cannot be satisfied: the fatal
// out-of-memory stop, as for the tables.
void out_of_memory() { fatal_stop_no_memory(); }

// The run's arrays live as long as the process: the driver never releases
// them, and the process ends soon after run_program returns.
int run_phases_and_report(const RunSettings& settings) {
  static RunData run;
  run.settings = settings;

  // The one setting: the number of worker threads (a refused value stops
  // the run before anything is read).
  run.threads = read_thread_setting();

  // Input: n, the counts, their sum and the points; the file is closed.
  read_run_input(run);

  // The cell file's records go into its replacement (or a scratch file
  // until the end, where the replacement cannot be made now) as the search
  // finds the cells; where not even a scratch file can be made, the cells
  // stay in memory and the file is written whole after the report head.
  CellFileStream file;
  const bool streaming = file.open();
  RunCellStream stream(run, &file);

  // Filter, lifting, order, cell store, timed enumeration, volume sum.
  run_phases(run, streaming ? &stream : nullptr);

  // Report head, the cell file (committed only now), the report's tail.
  write_run_results(run, streaming, file);
  return 0;
}

}  // namespace

void write_run_results(RunData& run, bool streaming, CellFileStream& file) {
  write_report_head(run.cell_count, run.mixed_volume, running_time(run));
  if (streaming) {
    file.finish(run.n, run.cell_count, run.mixed_volume, run.point_count,
                run.points.mat(run.n));
  } else {
    write_cell_file(run.n, run.cell_count, run.mixed_volume,
                    cell_store_view(run.cells), run.point_count,
                    run.points.mat(run.n), run.threads);
  }
  write_report_tail();
}

int run_program(const RunSettings& settings) {
  platform_prepare_console();
  std::set_new_handler(out_of_memory);
  try {
    return run_phases_and_report(settings);
  } catch (const Error& error) {
    return report_fatal(error);
  } catch (const std::bad_alloc&) {
    fatal_stop_no_memory();
  } catch (const std::length_error&) {
    // A container asked for more than it can ever hold.
    fatal_stop_no_memory();
  }
}

}  // namespace brevanto
