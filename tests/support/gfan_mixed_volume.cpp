/*
 * Computes mixed volumes by running gfan as a child process and reading the number it prints last.
 * Systems are handled in batches: each one is written to its own temporary file, all processes of
 * the batch are started, and then their results are collected in order. A volume stays -1 unless
 * its process ends with status 0 and its last line is a number.
 */
#include "gfan_mixed_volume.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

namespace brevanto_test {

std::string gfan_vector_input(const System& system) {
  std::ostringstream text;
  text << "{";
  for (std::size_t k = 0; k < system.size(); ++k) {
    text << (k ? "," : "") << "{";
    for (std::size_t q = 0; q < system[k].size(); ++q) {
      text << (q ? "," : "") << "(";
      for (std::size_t a = 0; a < system[k][q].size(); ++a) {
        text << (a ? "," : "") << system[k][q][a];
      }
      text << ")";
    }
    text << "}";
  }
  text << "}";
  return text.str();
}

namespace {

// The last non-empty line of the process's output as a number, or -1.
long long read_last_number(FILE* pipe) {
  std::string all;
  char buffer[4096];
  std::size_t got = 0;
  // Reads to the end before pclose, so the child is not left blocked on a full pipe.
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
    all.append(buffer, got);
  const int status = pclose(pipe);
  if (status != 0) return -1;
  // Trailing blank lines are skipped: output ending in "\n12\n\n" gives the line "12".
  std::size_t end = all.find_last_not_of(" \r\n\t");
  if (end == std::string::npos) return -1;
  std::size_t begin = all.find_last_of('\n', end);
  begin = begin == std::string::npos ? 0 : begin + 1;
  const std::string line = all.substr(begin, end - begin + 1);
  char* stop = nullptr;
  const long long value = std::strtoll(line.c_str(), &stop, 10);
  // The whole line must be a number, so "12 cells" gives -1.
  if (stop == line.c_str() || *stop != '\0') return -1;
  return value;
}

}  // namespace

std::vector<long long> gfan_mixed_volumes(const std::vector<System>& systems,
                                          int parallel) {
  std::vector<long long> volumes(systems.size(), -1);
  // The batch size is also the loop step, so parallel must be at least 1.
  for (std::size_t from = 0; from < systems.size();
       from += static_cast<std::size_t>(parallel)) {
    std::vector<FILE*> pipes;
    std::vector<std::string> inputs;
    const std::size_t to =
        std::min(systems.size(), from + static_cast<std::size_t>(parallel));
    for (std::size_t k = from; k < to; ++k) {
      // The input goes through a file: a large system does not fit in one
      // argument of a command line. Its name holds only safe characters.
      std::string name = "/tmp/brevanto-gfan-XXXXXX";
      // mkstemp replaces the X characters inside name, which then holds the real path.
      const int fd = mkstemp(name.data());
      FILE* file = fd < 0 ? nullptr : fdopen(fd, "w");
      const std::string text = gfan_vector_input(systems[k]);
      const bool written =
          file != nullptr &&
          std::fwrite(text.data(), 1, text.size(), file) == text.size();
      // Closing flushes the buffered text, which must be in the file before gfan opens it.
      if (file != nullptr) std::fclose(file);
      // An empty name marks a system for which no file was created, so there is none to remove.
      inputs.push_back(fd < 0 ? std::string() : name);
      const std::string command =
          "gfan _mixedvolume --vectorinput < " + name + " 2>/dev/null";
      pipes.push_back(written ? popen(command.c_str(), "r") : nullptr);
    }
    // Collecting in a second loop is what makes the processes overlap; reading right after each
    // popen would run them one by one. A file is removed after its process has been waited for.
    for (std::size_t k = from; k < to; ++k) {
      FILE* pipe = pipes[k - from];
      if (pipe != nullptr) volumes[k] = read_last_number(pipe);
      if (!inputs[k - from].empty()) std::remove(inputs[k - from].c_str());
    }
  }
  return volumes;
}

}  // namespace brevanto_test
