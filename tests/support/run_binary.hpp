// Running the program's executables as subprocesses in scratch directories.
#pragma once

#include <string>
#include <vector>

namespace brevanto_test {

// What a finished subprocess left behind.
struct RunOutput {
  std::string out;  // standard output, byte for byte
  std::string err;  // standard error, byte for byte
  int status = -1;  // exit status; 128 + signal number when killed
};

// The executable `name` in $BREVANTO_BINARY_DIR (set by ctest; default the
// working directory) or in its tests/ subdirectory.
std::string binary_path(const std::string& name);

// Runs `exe` with `args` in working directory `cwd`, with an environment
// holding only ASAN_OPTIONS=allocator_may_return_null=1 (a refused
// allocation returns null under the sanitizers too) and the entries of
// `environment` ("NAME=value"; an ASAN_OPTIONS entry replaces the one
// above), and waits for it.
RunOutput run_binary(const std::string& exe,
                     const std::vector<std::string>& args,
                     const std::string& cwd,
                     const std::vector<std::string>& environment = {});

// A fresh empty directory under the system's temporary directory.
std::string make_scratch_dir();

// Removes `path` and everything below it.
void remove_tree(const std::string& path);

// Whole-file helpers; read_file gives "" for a missing file.
void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);
bool path_exists(const std::string& path);

}  // namespace brevanto_test
