#include "driver/run_program.hpp"

namespace brevanto {

// Placeholder until the driver lands.
int run_program() { return 0; }

}  // namespace brevanto
