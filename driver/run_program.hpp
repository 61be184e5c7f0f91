// The whole run, from reading the input file to the last console record.
#pragma once

#include "api/run_data.hpp"
#include "io/write_cell_file.hpp"

namespace brevanto {

// Reads bin/input.num into the run: n, the input counts, their sum and the
// points; the file is closed on return.
void read_run_input(RunData& run);

// After the search: the report head, the cell file (the streamed one
// finished, else the run's cells written whole; committed only now), the
// report's tail.
void write_run_results(RunData& run, bool streaming, CellFileStream& file);

// Runs every phase once, in order, and returns the exit status: 0, or the
// error number of a fatal error after its diagnostic line (report_fatal).
// First makes the standard streams safe (platform_prepare_console) and turns
// every allocation failure, of a table or of operator new, into the fatal
// out-of-memory stop (kErrorNoMemory): no exception leaves the run. The
// run searches under `settings` (the program's own choices by default).
int run_program(const RunSettings& settings = RunSettings{});

}  // namespace brevanto
