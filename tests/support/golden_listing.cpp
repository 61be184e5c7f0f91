/*
 * Replays recorded program runs and reduces what each leaves behind to short tokens that fit on
 * one text line. A listing line becomes a case; the case's arguments drive a Python writer whose
 * output is the program's input, and the console text and cell file are then hashed into a result.
 * The formatter writes a case and a result in the field order the reader takes them.
 */
#include "golden_listing.hpp"

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "cell_file.hpp"
#include "cell_set.hpp"
#include "run_binary.hpp"

namespace brevanto_test {

namespace {

std::vector<std::string> split_blanks(const std::string& text) {
  std::istringstream fields(text);
  std::vector<std::string> words;
  std::string word;
  while (fields >> word) words.push_back(word);
  return words;
}

// The token after " The mixed volume =" in the console, "none" without one.
std::string printed_volume(const std::string& console) {
  const std::string head = " The mixed volume =";
  const std::size_t at = console.find(head);
  if (at == std::string::npos) return "none";
  std::istringstream fields(console.substr(at + head.size()));
  std::string token;
  fields >> token;
  // A heading followed only by blanks leaves the token empty, which counts as no volume.
  return token.empty() ? "none" : token;
}

}  // namespace

std::string golden_listing_path() {
  return std::string(BREVANTO_SOURCE_DIR) + "/tests/golden/listing.txt";
}

std::vector<GoldenCase> read_golden_listing(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::vector<GoldenCase> cases;
  std::string line;
  // The counter also advances on comments and empty lines, so an error names the line as an editor
  // shows it.
  for (int number = 1; std::getline(in, line); ++number) {
    if (line.empty() || line[0] == '#') continue;
    const std::size_t colon = line.find(" : ");
    // Without a separator `colon` is npos and substr takes the whole line; the test below must
    // therefore come before `colon + 3` is used.
    const std::vector<std::string> head = split_blanks(line.substr(0, colon));
    if (colon == std::string::npos || head.size() != 7)
      throw std::runtime_error(path + ":" + std::to_string(number) +
                               ": malformed record");
    GoldenCase c;
    c.name = head[0];
    c.wall = static_cast<std::int32_t>(std::stol(head[1]));
    c.expected.cells = head[2];
    c.expected.console = head[3];
    c.expected.set = head[4];
    c.expected.count = static_cast<std::int32_t>(std::stol(head[5]));
    c.expected.volume = head[6];
    c.args = split_blanks(line.substr(colon + 3));
    cases.push_back(c);
  }
  return cases;
}

std::string golden_record(const GoldenCase& c, const GoldenResult& result) {
  std::ostringstream text;
  text << c.name << ' ' << c.wall << ' ' << result.cells << ' '
       << result.console << ' ' << result.set << ' ' << result.count << ' '
       << result.volume << " :";
  for (const std::string& a : c.args) text << ' ' << a;
  return text.str();
}

std::string golden_program() {
  const char* chosen = std::getenv("BREVANTO_GOLDEN_PROGRAM");
  // A variable set to the empty string counts as unset.
  const std::string program = chosen != nullptr && *chosen != '\0'
                                  ? chosen
                                  : binary_path("brevanto_pinned");
  // The runs start in scratch directories: make a relative path absolute.
  char* absolute = ::realpath(program.c_str(), nullptr);
  // realpath fails when the file does not exist. The name is then passed on unchanged, and the run
  // itself ends with status 127 when the exec fails.
  if (absolute == nullptr) return program;
  const std::string path = absolute;
  std::free(absolute);
  return path;
}

std::vector<std::string> golden_program_args() {
  const char* args = std::getenv("BREVANTO_GOLDEN_ARGS");
  return args != nullptr ? split_blanks(args) : std::vector<std::string>{};
}

std::string mask_running_time(const std::string& console) {
  const std::string head = " The running time =  ";
  std::string masked = console;
  const std::size_t at = masked.find(head);
  if (at == std::string::npos) return masked;
  // At most 16 characters are overwritten and the line end is kept, so "12.5\n" after the heading
  // becomes "****\n". The length of the text stays the same, so a time printed with more
  // characters still changes the hash.
  for (std::size_t i = at + head.size();
       i < masked.size() && i < at + head.size() + 16; ++i) {
    if (masked[i] == '\r' || masked[i] == '\n') break;
    masked[i] = '*';
  }
  return masked;
}

std::string run_golden_case(const GoldenCase& c, const std::string& program,
                            const std::vector<std::string>& args,
                            GoldenResult& out) {
  // Starting from the defaults lets every early return leave "missing", "none" and -1 in the
  // fields it did not reach.
  out = GoldenResult{};
  const std::string dir = make_scratch_dir();
  std::vector<std::string> writer_args = {std::string(BREVANTO_SOURCE_DIR) +
                                          "/bench/systems.py"};
  writer_args.insert(writer_args.end(), c.args.begin(), c.args.end());
  const RunOutput input = run_binary(BREVANTO_PYTHON3, writer_args, dir);
  if (input.status != 0 || ::mkdir((dir + "/bin").c_str(), 0755) != 0) {
    remove_tree(dir);
    return "systems.py failed (status " + std::to_string(input.status) +
           "): " + input.err;
  }
  write_file(dir + "/bin/input.num", input.out);

  std::vector<std::string> run_args = {"--wall=" + std::to_string(c.wall),
                                       "--elapsed=0", "--cpu=0"};
  run_args.insert(run_args.end(), args.begin(), args.end());
  const RunOutput run = run_binary(program, run_args, dir);
  // Existence is tested separately because read_file gives an empty string for a missing file as
  // well as for an empty one. Both reads must come before the directory is removed.
  const bool has_cells = path_exists(dir + "/MixedCell.dat");
  const std::string text = read_file(dir + "/MixedCell.dat");
  remove_tree(dir);

  // The exit status is part of the hashed text, so a run that prints the same but ends differently
  // gets another digest.
  out.console = short_sha256(mask_running_time(run.out) + run.err + "status " +
                             std::to_string(run.status) + "\n");
  out.volume = printed_volume(run.out);
  out.status = run.status;
  out.err = run.err;
  // A run without a cell file is still a valid result: the listing can record it as "missing",
  // with set "none" and count -1.
  if (!has_cells) return "";
  out.cells = short_sha256(text);
  const int n = cell_file_dimension(text);
  CellFile file;
  const std::string parsed = parse_cell_file(text, n, file);
  // The hash of the raw file is already in `out` here, so a file that does not parse can still be
  // compared byte for byte.
  if (n == 0 || !parsed.empty())
    return "cell file does not parse: " + (n == 0 ? "no label list" : parsed);
  std::vector<std::string> lines;
  const std::string normalized = normalize_cells(file, n, lines);
  if (!normalized.empty()) return normalized;
  out.set = cell_set_digest(lines);
  out.count = file.listed_cells;
  return "";
}

}  // namespace brevanto_test
