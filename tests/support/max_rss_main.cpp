// max_rss: runs a program and writes its peak resident memory.
//
//   max_rss OUTFILE PROGRAM [ARGS...]
//
// Runs PROGRAM with ARGS (same environment and standard streams), waits for
// it and writes its peak resident set size in kilobytes (ru_maxrss) as
// decimal text into OUTFILE. Exits with the program's exit status, 128 plus
// the signal number when it was killed, 127 when it could not be started.
//
// A test process forks a copy of itself, and a child's peak memory counts
// the pages it shares with its parent before its exec: forked from this
// small process instead, the program's figure is its own.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 3) return 127;
  const pid_t pid = ::fork();
  if (pid < 0) return 127;
  if (pid == 0) {
    ::execv(argv[2], argv + 2);
    ::_exit(127);
  }
  int wstatus = 0;
  struct rusage usage {};
  while (::wait4(pid, &wstatus, 0, &usage) < 0) {
  }
  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) return 127;
  std::fprintf(out, "%ld\n", usage.ru_maxrss);
  std::fclose(out);
  if (WIFEXITED(wstatus)) return WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) return 128 + WTERMSIG(wstatus);
  return 127;
}
