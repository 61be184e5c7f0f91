/*
 * Runs the MPI program and returns its status to the system.
 */
#include "mpi/run_program_mpi.hpp"

int main(int argc, char** argv) {
  return brevanto::run_program_mpi(argc, argv);
}
