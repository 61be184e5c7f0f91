// golden_cells: the golden listing's tools, for scripts and for comparing
// another search engine by hand.
//   golden_cells set FILE        the normalized cells of a cell file, one
//                                line per cell (see cell_set.hpp), sorted
//   golden_cells digest FILE     "COUNT SET": the number of cells and the
//                                cell_set_digest of that set
//   golden_cells listing [PATH]  reruns every case of a listing (default
//                                tests/golden/listing.txt) with the golden
//                                program ($BREVANTO_GOLDEN_PROGRAM and
//                                $BREVANTO_GOLDEN_ARGS, see golden_listing.hpp)
//                                and prints the listing with the new values
// Exit status 0 on success, 1 when a file or a run cannot be judged, 2 on bad
// usage.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/cell_file.hpp"
#include "support/cell_set.hpp"
#include "support/golden_listing.hpp"
#include "support/run_binary.hpp"

namespace {

using namespace brevanto_test;

int normalized_file(const std::string& path, bool digest_only) {
  if (!path_exists(path)) {
    std::cerr << "golden_cells: cannot read " << path << "\n";
    return 1;
  }
  const std::string text = read_file(path);
  const int n = cell_file_dimension(text);
  CellFile file;
  std::string error = n == 0 ? "no label list" : parse_cell_file(text, n, file);
  std::vector<std::string> lines;
  if (error.empty()) error = normalize_cells(file, n, lines);
  if (!error.empty()) {
    std::cerr << "golden_cells: " << path << ": " << error << "\n";
    return 1;
  }
  if (digest_only) {
    std::cout << lines.size() << ' ' << cell_set_digest(lines) << "\n";
  } else {
    for (const std::string& line : lines) std::cout << line << "\n";
  }
  return 0;
}

int rerun_listing(const std::string& path) {
  const std::vector<GoldenCase> cases = read_golden_listing(path);
  const std::string program = golden_program();
  const std::vector<std::string> args = golden_program_args();
  if (!path_exists(program)) {
    std::cerr << "golden_cells: no program at " << program << "\n";
    return 1;
  }
  // Comments are carried over from the old listing.
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line) && (line.empty() || line[0] == '#'))
    std::cout << line << "\n";
  for (const GoldenCase& c : cases) {
    GoldenResult result;
    const std::string error = run_golden_case(c, program, args, result);
    if (!error.empty()) {
      std::cerr << "golden_cells: " << c.name << ": " << error << "\n";
      return 1;
    }
    std::cout << golden_record(c, result) << "\n";
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> a(argv + 1, argv + argc);
  try {
    if (a.size() == 2 && (a[0] == "set" || a[0] == "digest"))
      return normalized_file(a[1], a[0] == "digest");
    if (a.size() <= 2 && !a.empty() && a[0] == "listing")
      return rerun_listing(a.size() == 2 ? a[1] : golden_listing_path());
  } catch (const std::exception& e) {
    std::cerr << "golden_cells: " << e.what() << "\n";
    return 1;
  }
  std::cerr << "usage: golden_cells set FILE | digest FILE | listing [PATH]\n";
  return 2;
}
