// The whole run, from reading the input file to the last console record.
#pragma once

namespace brevanto {

// Runs every phase once, in order, and returns the exit status (0); fatal
// errors end the process from inside with their error number.
int run_program();

}  // namespace brevanto
