// brevanto-mpi: the program over the processes of an MPI job.
#pragma once

#include "api/run_data.hpp"

namespace brevanto {

// Process 0 reads the input, prepares the supports and their lifting and
// broadcasts them; every process opens the same pieces of the homotopy
// search; process 0 hands them out one at a time to the others as they ask,
// appends the cells that come back in piece order, and writes the console
// report and the cell file of the one-process program (the running time is
// the CPU time of the search summed over the processes). Alone, or when the
// lifting leaves only the reference search, process 0 runs the program as
// brevanto does. Returns the exit status (0); fatal stops end the process
// as in brevanto. Calls MPI_Init and MPI_Finalize. `settings` as for
// run_program.
int run_program_mpi(int& argc, char**& argv,
                    const RunSettings& settings = RunSettings{});

}  // namespace brevanto
