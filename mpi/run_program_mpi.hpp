// brevanto-mpi: the program over the processes of an MPI job.
#pragma once

#include "api/run_data.hpp"

namespace brevanto {

// Process 0 reads the input, prepares the supports and their lifting and
// broadcasts them and its thread setting (BREVANTO_THREADS; "0" stands for
// each process's own processors); every process opens the same pieces of
// the homotopy search and runs its share of them on that many threads of
// its own, process 0 included. The pieces are dealt out in turn; a process
// that runs out of work gets a part of another's (the bottom slot of one of
// its threads' stacks), as the threads of one process share their work.
// Process 0 puts the cells together in the one-thread order and writes the
// console report and the cell file of the one-process program (the running
// time is the CPU time of the search summed over the processes). Alone, or
// when the lifting leaves only the reference search, process 0 runs the
// program as brevanto does. Returns the exit status (0); fatal stops end
// the process as in brevanto. Calls MPI_Init_thread (the thread that calls
// it does all the messaging) and MPI_Finalize; process 0 writes the cell
// file and the report on a thread of its own while MPI_Finalize waits for
// mpirun. `settings` as for run_program.
//
// Under Open MPI, mpirun binds each process of a job of one or two
// processes to one core unless the user chose a binding; a process so bound
// by default that is to run more threads than it has processors runs on
// every processor of its machine instead (a binding the user chose stays).
int run_program_mpi(int& argc, char**& argv,
                    const RunSettings& settings = RunSettings{});

}  // namespace brevanto
