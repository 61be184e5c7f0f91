// Program entry: no arguments, no options, no environment settings.
#include "driver/run_program.hpp"

int main() { return brevanto::run_program(); }
