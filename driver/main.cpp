// Program entry. Without arguments: the program as specified (bin/input.num
// in, the report and MixedCell.dat out); with any argument: the command
// line (brevanto [OPTIONS] FILE).
#include <string>
#include <vector>

#include "driver/run_command_line.hpp"
#include "driver/run_program.hpp"

int main(int argc, char** argv) {
  if (argc <= 1) return brevanto::run_program();
  return brevanto::run_command_line(
      std::vector<std::string>(argv + 1, argv + argc));
}
