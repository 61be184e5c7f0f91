/*
 * Runs a program as a child process and returns its output, error text and exit status, with the
 * file helpers this needs. The child writes to files in a temporary directory instead of pipes, so
 * the parent can wait for it first and read afterwards without a full pipe blocking the child.
 */
#include "support/run_binary.hpp"

#include <fcntl.h>
#include <ftw.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace brevanto_test {

std::string binary_path(const std::string& name) {
  const char* dir = std::getenv("BREVANTO_BINARY_DIR");
  const std::string base = std::string(dir != nullptr ? dir : ".") + "/";
  // The program sits in the build directory, test executables in tests/.
  if (path_exists(base + name)) return base + name;
  // This path is not checked, so a name found in neither place shows up only when it is used.
  return base + "tests/" + name;
}

RunOutput run_binary(const std::string& exe,
                     const std::vector<std::string>& args,
                     const std::string& cwd,
                     const std::vector<std::string>& environment) {
  const std::string capture = make_scratch_dir();
  const std::string out_path = capture + "/stdout";
  const std::string err_path = capture + "/stderr";
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int out_fd =
        ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err_fd =
        ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The capture files are opened before chdir so that a relative temporary path still resolves.
    // A relative `exe` is looked up after it, from `cwd`. Setup failures leave through _exit,
    // which skips the parent's exit handlers and buffered output copied by fork.
    if (out_fd < 0 || err_fd < 0 || ::dup2(out_fd, 1) < 0 ||
        ::dup2(err_fd, 2) < 0 || ::chdir(cwd.c_str()) != 0) {
      ::_exit(127);
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(exe.c_str()));
    for (const std::string& a : args)
      argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // An allocation the system refuses must come back as null under the
    // sanitizers too, so that the program reports it.
    char asan_options[] = "ASAN_OPTIONS=allocator_may_return_null=1";
    // The child gets just the listed variables; nothing is inherited from the test process.
    std::vector<char*> envp;
    bool own_asan_options = false;
    for (const std::string& e : environment) {
      own_asan_options |= e.compare(0, 13, "ASAN_OPTIONS=") == 0;
      envp.push_back(const_cast<char*>(e.c_str()));
    }
    // A caller's own ASAN_OPTIONS replaces the default instead of being merged with it.
    if (!own_asan_options) envp.push_back(asan_options);
    envp.push_back(nullptr);
    ::execve(exe.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  int wstatus = 0;
  // A signal can interrupt the wait, so it is repeated.
  while (::waitpid(pid, &wstatus, 0) < 0) {
  }
  RunOutput result;
  result.out = read_file(out_path);
  result.err = read_file(err_path);
  if (WIFEXITED(wstatus)) {
    result.status = WEXITSTATUS(wstatus);
  } else if (WIFSIGNALED(wstatus)) {
    // Death by signal 11 is reported as 139, as a shell does.
    result.status = 128 + WTERMSIG(wstatus);
  }
  remove_tree(capture);
  return result;
}

std::string make_scratch_dir() {
  const char* tmp = std::getenv("TMPDIR");
  // mkdtemp overwrites the X characters in place, so the string returned holds the real name.
  std::string pattern =
      std::string(tmp != nullptr ? tmp : "/tmp") + "/brevanto_test_XXXXXX";
  if (::mkdtemp(&pattern[0]) == nullptr)
    throw std::runtime_error("mkdtemp failed");
  return pattern;
}

void remove_tree(const std::string& path) {
  ::nftw(
      path.c_str(),
      [](const char* p, const struct stat*, int, struct FTW*) {
        // FTW_DEPTH visits contents before their directory, which remove needs to be empty.
        // FTW_PHYS keeps the walk from following symbolic links out of the tree. A nonzero result
        // here stops the walk.
        return ::remove(p);
      },
      16, FTW_DEPTH | FTW_PHYS);
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << bytes;
}

std::string read_file(const std::string& path) {
  // A file that cannot be opened reads as an empty string; callers that must tell the difference
  // use path_exists.
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

bool path_exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace brevanto_test
