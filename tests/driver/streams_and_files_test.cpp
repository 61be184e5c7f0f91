// The program as a subprocess on inputs that are pipes, FIFOs and huge
// files, with standard output on a full device, closed or broken, with
// allocations refused, and with the cell file replaced under concurrent,
// failing and killed runs.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "support/run_binary.hpp"

namespace {

using brevanto_test::binary_path;
using brevanto_test::make_scratch_dir;
using brevanto_test::path_exists;
using brevanto_test::read_file;
using brevanto_test::remove_tree;
using brevanto_test::RunOutput;
using brevanto_test::write_file;

const std::vector<std::string> kPins = {"--wall=1700000000", "--elapsed=250",
                                        "--cpu=2", "--cpu-step=0.125"};

const std::string kOldCellFile = "an older cell file\r\n";

// Where the child's standard output goes.
enum class Out { kCapture, kDevFull, kClosed, kBrokenPipe };

struct Finished {
  RunOutput run;
  long max_rss_kb = -1;  // peak resident memory of a measured run
};

// A started child: its pid and the directory holding its captured output.
struct Child {
  pid_t pid = -1;
  std::string capture;
};

void sleep_ms(long ms) {
  struct timespec t {};
  t.tv_sec = ms / 1000;
  t.tv_nsec = (ms % 1000) * 1000000L;
  ::nanosleep(&t, nullptr);
}

// Starts brevanto_pinned with kPins + `extra` in `cwd`; standard input is
// `stdin_fd` when >= 0 (else /dev/null), standard output as `out`. With
// `measure` the program runs under max_rss, which records its peak memory.
Child start(const std::string& cwd, const std::vector<std::string>& extra,
            Out out = Out::kCapture, int stdin_fd = -1, bool measure = false) {
  Child child;
  child.capture = make_scratch_dir();
  const std::string out_path = child.capture + "/stdout";
  const std::string err_path = child.capture + "/stderr";
  std::vector<std::string> args;
  std::string exe = binary_path("brevanto_pinned");
  if (measure) {
    args = {child.capture + "/max_rss", exe};
    exe = binary_path("max_rss");
  }
  args.insert(args.end(), kPins.begin(), kPins.end());
  args.insert(args.end(), extra.begin(), extra.end());
  int broken[2] = {-1, -1};
  if (out == Out::kBrokenPipe) {
    // A pipe without a reader: every write to it fails with EPIPE.
    if (::pipe(broken) != 0) return child;
    ::close(broken[0]);
  }
  child.pid = ::fork();
  if (child.pid == 0) {
    int out_fd = -1;
    switch (out) {
      case Out::kCapture:
        out_fd = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        break;
      case Out::kDevFull:
        out_fd = ::open("/dev/full", O_WRONLY);
        break;
      case Out::kBrokenPipe:
        out_fd = broken[1];
        break;
      case Out::kClosed:
        break;
    }
    const int err_fd =
        ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in_fd = stdin_fd >= 0 ? stdin_fd : ::open("/dev/null", O_RDONLY);
    if (err_fd < 0 || in_fd < 0 || ::dup2(err_fd, 2) < 0 ||
        ::dup2(in_fd, 0) < 0 || ::chdir(cwd.c_str()) != 0) {
      ::_exit(127);
    }
    if (out == Out::kClosed) {
      ::close(1);
    } else if (out_fd < 0 || ::dup2(out_fd, 1) < 0) {
      ::_exit(127);
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(exe.c_str()));
    for (const std::string& a : args)
      argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    char asan_options[] = "ASAN_OPTIONS=allocator_may_return_null=1";
    char* envp[] = {asan_options, nullptr};
    ::execve(exe.c_str(), argv.data(), envp);
    ::_exit(127);
  }
  if (broken[1] >= 0) ::close(broken[1]);
  return child;
}

// Waits for the child (killing it after two minutes: a run that hangs on
// its input is a failure, not a wait) and collects what it left.
Finished finish(const Child& child) {
  Finished f;
  int wstatus = 0;
  for (int waited_ms = 0;; waited_ms += 10) {
    const pid_t done = ::waitpid(child.pid, &wstatus, WNOHANG);
    if (done == child.pid) break;
    if (done < 0) return f;
    if (waited_ms == 120000) {
      ADD_FAILURE() << "the run did not end; killed";
      ::kill(child.pid, SIGKILL);
    }
    sleep_ms(10);
  }
  f.run.out = read_file(child.capture + "/stdout");
  f.run.err = read_file(child.capture + "/stderr");
  if (WIFEXITED(wstatus)) f.run.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) f.run.status = 128 + WTERMSIG(wstatus);
  const std::string rss = read_file(child.capture + "/max_rss");
  if (!rss.empty()) f.max_rss_kb = std::atol(rss.c_str());
  remove_tree(child.capture);
  return f;
}

// Writes `bytes` to `fd` in pieces of `piece` bytes; stops at the first
// failure (a reader that has gone).
void write_all(int fd, const std::string& bytes, std::size_t piece) {
  for (std::size_t done = 0; done < bytes.size();) {
    const std::size_t size = std::min(piece, bytes.size() - done);
    const ssize_t put = ::write(fd, bytes.data() + done, size);
    if (put <= 0) return;
    done += static_cast<std::size_t>(put);
  }
}

// The supports of cyclic-n in the input format (mixed volume: cyclic-5 70,
// cyclic-8 2560, cyclic-10 35940).
std::string cyclic_input(int n) {
  std::string s = std::to_string(n) + "\n";
  for (int k = 1; k < n; ++k) s += std::to_string(n) + "\n";
  s += "2\n";
  for (int k = 1; k < n; ++k) {
    for (int i = 0; i < n; ++i) {
      for (int c = 0; c < n; ++c) {
        const bool one = (c - i + n) % n < k;
        s += (one ? "1" : "0") + std::string(c + 1 < n ? " " : "\n");
      }
    }
  }
  for (int v = 1; v >= 0; --v) {
    for (int c = 0; c < n; ++c)
      s += std::to_string(v) + (c + 1 < n ? " " : "\n");
  }
  return s;
}

// The names in `dir` that start with "MixedCell.dat." (temporaries).
std::vector<std::string> temporaries(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return names;
  while (const struct dirent* e = ::readdir(d)) {
    if (std::strncmp(e->d_name, "MixedCell.dat.", 14) == 0)
      names.push_back(e->d_name);
  }
  ::closedir(d);
  return names;
}

bool running_as_root() { return ::geteuid() == 0; }

class StreamsAndFiles : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // A feeding thread whose reader has gone gets EPIPE, not a signal.
    ::signal(SIGPIPE, SIG_IGN);
  }
  void SetUp() override {
    dir_ = make_scratch_dir();
    char* resolved = ::realpath(dir_.c_str(), nullptr);
    abs_ = resolved;
    std::free(resolved);
    ASSERT_EQ(::mkdir(at("bin").c_str(), 0777), 0);
  }
  void TearDown() override {
    ::chmod(dir_.c_str(), 0777);
    remove_tree(dir_);
  }

  std::string at(const std::string& name) const { return dir_ + "/" + name; }
  std::string input_path() const { return abs_ + "/bin/input.num"; }
  std::string cell_path() const { return abs_ + "/MixedCell.dat"; }

  // A run on `input` as a regular file in a fresh directory: the reference
  // report and cell file.
  static Finished reference(const std::string& input,
                            const std::vector<std::string>& extra,
                            std::string& cell_file) {
    const std::string dir = make_scratch_dir();
    ::mkdir((dir + "/bin").c_str(), 0777);
    write_file(dir + "/bin/input.num", input);
    const Finished f = finish(start(dir, extra));
    cell_file = read_file(dir + "/MixedCell.dat");
    remove_tree(dir);
    return f;
  }

  std::string dir_;
  std::string abs_;
};

TEST_F(StreamsAndFiles, FifoAndPipeInputsGiveTheReportOfTheFile) {
  const std::string input = cyclic_input(8);
  std::string ref_cells;
  const Finished ref = reference(input, {}, ref_cells);
  ASSERT_EQ(ref.run.status, 0) << ref.run.err;
  ASSERT_NE(ref.run.out.find("  2560.\r\n"), std::string::npos);

  // A FIFO fed in small pieces by a thread that keeps it open until the run
  // has ended: the reader must stop after the last point, not at EOF.
  ASSERT_EQ(::mkfifo(at("bin/input.num").c_str(), 0644), 0);
  {
    std::promise<void> run_ended;
    std::thread feeder([&, ended = run_ended.get_future()]() mutable {
      const int fd = ::open(at("bin/input.num").c_str(), O_WRONLY);
      if (fd < 0) return;
      write_all(fd, input, 97);
      ended.wait();
      ::close(fd);
    });
    const Finished f = finish(start(dir_, {}));
    run_ended.set_value();
    feeder.join();
    EXPECT_EQ(f.run.status, 0) << f.run.err;
    EXPECT_EQ(f.run.err, "");
    EXPECT_EQ(f.run.out, ref.run.out);
    EXPECT_EQ(read_file(at("MixedCell.dat")), ref_cells);
    struct stat st {};
    ASSERT_EQ(::stat(at("bin/input.num").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO is left a FIFO";
  }

  // bin/input.num a symbolic link to /dev/stdin, standard input a pipe
  // that stays open after the input.
  ASSERT_EQ(::unlink(at("bin/input.num").c_str()), 0);
  ASSERT_EQ(::unlink(at("MixedCell.dat").c_str()), 0);
  ASSERT_EQ(::symlink("/dev/stdin", at("bin/input.num").c_str()), 0);
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  const Child child = start(dir_, {}, Out::kCapture, pipe_fds[0]);
  ::close(pipe_fds[0]);
  std::thread feeder([&]() { write_all(pipe_fds[1], input, 4096); });
  const Finished f = finish(child);
  feeder.join();
  ::close(pipe_fds[1]);
  EXPECT_EQ(f.run.status, 0) << f.run.err;
  EXPECT_EQ(f.run.out, ref.run.out);
  EXPECT_EQ(read_file(at("MixedCell.dat")), ref_cells);
}

TEST_F(StreamsAndFiles, TrailingTextCostsNoMemory) {
  const std::string input = cyclic_input(5);
  std::string ref_cells;
  const Finished ref = reference(input, {}, ref_cells);
  ASSERT_EQ(ref.run.status, 0) << ref.run.err;
  constexpr long kTrailingBytes = 256L << 20;
  constexpr long kMemoryBoundKb = 96L << 10;

  // 256 MB on the line of the last point, through a pipe: the reader passes
  // over the rest of that line without keeping it.
  std::string on_last_line = input;
  on_last_line.pop_back();  // the last point's line feed
  on_last_line += " and then";
  int pipe_fds[2];
  ASSERT_EQ(::symlink("/dev/stdin", at("bin/input.num").c_str()), 0);
  ASSERT_EQ(::pipe(pipe_fds), 0);
  const Child child = start(dir_, {}, Out::kCapture, pipe_fds[0], true);
  ::close(pipe_fds[0]);
  std::thread feeder([&]() {
    write_all(pipe_fds[1], on_last_line, 1 << 16);
    const std::string chunk(1 << 20, 'x');
    for (long done = 0; done < kTrailingBytes; done += 1 << 20)
      write_all(pipe_fds[1], chunk, chunk.size());
    write_all(pipe_fds[1], "\n", 1);
    ::close(pipe_fds[1]);
  });
  const Finished f = finish(child);
  feeder.join();
  EXPECT_EQ(f.run.status, 0) << f.run.err;
  EXPECT_EQ(f.run.out, ref.run.out);
  EXPECT_EQ(read_file(at("MixedCell.dat")), ref_cells);
  EXPECT_GT(f.max_rss_kb, 0);
  EXPECT_LT(f.max_rss_kb, kMemoryBoundKb);

  // 4 GB after the last point in a (sparse) regular file: never read.
  ASSERT_EQ(::unlink(at("bin/input.num").c_str()), 0);
  write_file(at("bin/input.num"), input);
  ASSERT_EQ(::truncate(at("bin/input.num").c_str(), 4L << 30), 0);
  const Finished g = finish(start(dir_, {}, Out::kCapture, -1, true));
  EXPECT_EQ(g.run.status, 0) << g.run.err;
  EXPECT_EQ(g.run.out, ref.run.out);
  EXPECT_GT(g.max_rss_kb, 0);
  EXPECT_LT(g.max_rss_kb, kMemoryBoundKb);
}

TEST_F(StreamsAndFiles, AClaimTheFileCannotHoldEndsAtEndOfFile) {
  write_file(at("bin/input.num"),
             "4\n500000000\n500000000\n500000000\n500000000\n0 0 0 0\n1 0 0 "
             "0\n");
  const Finished f = finish(start(dir_, {}, Out::kCapture, -1, true));
  EXPECT_EQ(f.run.status, 24);
  EXPECT_EQ(f.run.err, "severe (24): end-of-file during read, unit 12, file " +
                           input_path() + "\r\n");
  EXPECT_EQ(f.run.out, "");
  EXPECT_GT(f.max_rss_kb, 0);
  EXPECT_LT(f.max_rss_kb, 96L << 10);
}

TEST_F(StreamsAndFiles, RefusedAllocationsEndIn41) {
  // A value of 200000 digits: the reader's token outgrows 100000 bytes (its
  // window of 64 KiB does not).
  const std::string long_value = std::string(200000, '0') + "5";
  write_file(at("bin/input.num"), "1\n2\n" + long_value + "\n7\n");
  ASSERT_EQ(finish(start(dir_, {})).run.status, 0);
  write_file(at("MixedCell.dat"), kOldCellFile);

  struct Case {
    const char* name;
    std::string input;
    std::string fault;
  };
  const std::vector<Case> cases = {
      {"operator new refused in the reader", "1\n2\n" + long_value + "\n7\n",
       "--fault=new:100000"},
      {"table refused: the cell store", cyclic_input(5),
       "--fault=alloc:1000000"},
      {"table refused: the reader's counts", cyclic_input(5),
       "--fault=alloc:100"},
  };
  const std::string line = "severe (41): insufficient virtual memory\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(at("bin/input.num"), c.input);
    const Finished f = finish(start(dir_, {c.fault}));
    EXPECT_EQ(f.run.status, 41);
    // A sanitizer build may report the refusal on lines of its own first.
    ASSERT_GE(f.run.err.size(), line.size()) << f.run.err;
    EXPECT_EQ(f.run.err.substr(f.run.err.size() - line.size()), line);
    EXPECT_EQ(f.run.out, "");
    EXPECT_EQ(read_file(at("MixedCell.dat")), kOldCellFile);
  }
}

TEST_F(StreamsAndFiles, AFailedConsoleReportIsAnError) {
  write_file(at("bin/input.num"), cyclic_input(5));
  struct Case {
    const char* name;
    Out out;
  };
  const std::vector<Case> cases = {
      {"full device", Out::kDevFull},
      {"closed standard output", Out::kClosed},
      {"broken pipe", Out::kBrokenPipe},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(at("MixedCell.dat"), kOldCellFile);
    const Finished f = finish(start(dir_, {}, c.out));
    EXPECT_EQ(f.run.status, 96);
    EXPECT_EQ(f.run.err,
              "severe (96): error during write of the console report to "
              "standard output\r\n");
    // The run stops at the report's head, before the cell file.
    EXPECT_EQ(read_file(at("MixedCell.dat")), kOldCellFile);
    EXPECT_TRUE(temporaries(dir_).empty());
  }
}

// Runs the table of cell file failures: every case keeps the report's head,
// stops before its tail and leaves the old file whole and no temporary.
struct CellFileCase {
  const char* name;
  std::vector<std::string> faults;
  mode_t file_mode;  // of the old cell file
  mode_t dir_mode;   // of the working directory during the run
  int status;
  std::string message;
};

TEST_F(StreamsAndFiles, CellFileFailuresLeaveTheOldFileWhole) {
  write_file(at("bin/input.num"), cyclic_input(5));
  const std::string head = " \r\n The # of mixed cells =        ";
  std::vector<CellFileCase> cases = {
      {"injected write failure",
       {"--fault=write-fails:MixedCell.dat"},
       0644,
       0777,
       38,
       "error during write"},
      {"injected sync failure before the rename",
       {"--fault=sync-fails:MixedCell.dat"},
       0644,
       0777,
       38,
       "error during write"},
      {"injected read-only file",
       {"--fault=read-only:MixedCell.dat"},
       0644,
       0777,
       47,
       "write to READONLY file"},
  };
  if (running_as_root()) {
    std::printf(
        "note: the cases of a read-only file (mode 0444) and of a "
        "directory without write access (mode 0555) need permission "
        "checks, which pass under root; not run\n");
  } else {
    cases.push_back(
        {"read-only file", {}, 0444, 0777, 47, "write to READONLY file"});
    cases.push_back({"directory without write access",
                     {},
                     0644,
                     0555,
                     9,
                     "permission to access file denied"});
  }
  for (const CellFileCase& c : cases) {
    SCOPED_TRACE(c.name);
    ::chmod(dir_.c_str(), 0777);
    ::unlink(at("MixedCell.dat").c_str());
    write_file(at("MixedCell.dat"), kOldCellFile);
    ::chmod(at("MixedCell.dat").c_str(), c.file_mode);
    ::chmod(dir_.c_str(), c.dir_mode);
    const Finished f = finish(start(dir_, c.faults));
    ::chmod(dir_.c_str(), 0777);
    EXPECT_EQ(f.run.status, c.status);
    EXPECT_EQ(f.run.err, "severe (" + std::to_string(c.status) +
                             "): " + c.message + ", unit 13, file " +
                             cell_path() + "\r\n");
    EXPECT_EQ(f.run.out.compare(0, head.size(), head), 0) << f.run.out;
    EXPECT_EQ(f.run.out.find("listed in file"), std::string::npos);
    EXPECT_EQ(read_file(at("MixedCell.dat")), kOldCellFile);
    EXPECT_TRUE(temporaries(dir_).empty());
  }

  // A real full device: MixedCell.dat a link to /dev/full.
  ::unlink(at("MixedCell.dat").c_str());
  ASSERT_EQ(::symlink("/dev/full", at("MixedCell.dat").c_str()), 0);
  const Finished f = finish(start(dir_, {}));
  EXPECT_EQ(f.run.status, 38);
  EXPECT_EQ(f.run.err, "severe (38): error during write, unit 13, file " +
                           cell_path() + "\r\n");
  EXPECT_TRUE(temporaries(dir_).empty());
}

TEST_F(StreamsAndFiles, TheReplacementKeepsTheOldFilesMode) {
  write_file(at("bin/input.num"), cyclic_input(5));
  std::string ref_cells;
  ASSERT_EQ(reference(cyclic_input(5), {}, ref_cells).run.status, 0);
  const mode_t mask = ::umask(0);
  ::umask(mask);

  // A first cell file has the mode of a plain create.
  ASSERT_EQ(finish(start(dir_, {})).run.status, 0);
  struct stat st {};
  ASSERT_EQ(::stat(at("MixedCell.dat").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);

  // An old file of another mode is replaced by a file of its mode.
  for (const mode_t mode : {0600u, 0640u, 0604u, 0777u}) {
    SCOPED_TRACE(mode);
    write_file(at("MixedCell.dat"), kOldCellFile);
    ::chmod(at("MixedCell.dat").c_str(), mode);
    ASSERT_EQ(finish(start(dir_, {})).run.status, 0);
    ASSERT_EQ(::stat(at("MixedCell.dat").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode);
    EXPECT_EQ(read_file(at("MixedCell.dat")), ref_cells);
  }

  // A link to a regular file: the file it names is replaced, keeping its
  // mode, and the link stays.
  ASSERT_EQ(::unlink(at("MixedCell.dat").c_str()), 0);
  ASSERT_EQ(::mkdir(at("keep").c_str(), 0777), 0);
  write_file(at("keep/cells.txt"), kOldCellFile);
  ::chmod(at("keep/cells.txt").c_str(), 0600);
  ASSERT_EQ(::symlink("keep/cells.txt", at("MixedCell.dat").c_str()), 0);
  ASSERT_EQ(finish(start(dir_, {})).run.status, 0);
  struct stat link {};
  ASSERT_EQ(::lstat(at("MixedCell.dat").c_str(), &link), 0);
  EXPECT_TRUE(S_ISLNK(link.st_mode));
  EXPECT_EQ(read_file(at("keep/cells.txt")), ref_cells);
  ASSERT_EQ(::stat(at("keep/cells.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_TRUE(temporaries(at("keep")).empty());
}

TEST_F(StreamsAndFiles, ConcurrentRunsLeaveOneCompleteFile) {
  // Two runs 0.1 s apart: a large one (cyclic-10), then a small one
  // (cyclic-5) once the large one has read its input.
  const std::string big = cyclic_input(10);
  const std::string small = cyclic_input(5);
  std::string big_cells;
  std::string small_cells;
  ASSERT_EQ(reference(big, {}, big_cells).run.status, 0);
  ASSERT_EQ(reference(small, {}, small_cells).run.status, 0);
  ASSERT_NE(big_cells, small_cells);
  for (const bool big_first : {true, false}) {
    SCOPED_TRACE(big_first ? "large run first" : "small run first");
    write_file(at("MixedCell.dat"), kOldCellFile);
    write_file(at("bin/input.num"), big_first ? big : small);
    const Child first = start(dir_, {});
    sleep_ms(100);
    write_file(at("bin/next.num"), big_first ? small : big);
    ASSERT_EQ(::rename(at("bin/next.num").c_str(), at("bin/input.num").c_str()),
              0);
    const Child second = start(dir_, {});
    EXPECT_EQ(finish(first).run.status, 0);
    EXPECT_EQ(finish(second).run.status, 0);
    const std::string cells = read_file(at("MixedCell.dat"));
    EXPECT_TRUE(cells == big_cells || cells == small_cells)
        << cells.size() << " bytes, neither run's file";
    EXPECT_TRUE(temporaries(dir_).empty());
  }

  // Eight runs at once, each with its own lifting: one run's whole file.
  write_file(at("bin/input.num"), cyclic_input(8));
  std::vector<std::string> refs;
  for (int k = 0; k < 8; ++k) {
    std::string cells;
    ASSERT_EQ(
        reference(cyclic_input(8), {"--wall=" + std::to_string(100 + k)}, cells)
            .run.status,
        0);
    refs.push_back(cells);
  }
  std::vector<Child> children;
  for (int k = 0; k < 8; ++k)
    children.push_back(start(dir_, {"--wall=" + std::to_string(100 + k)}));
  for (const Child& c : children) EXPECT_EQ(finish(c).run.status, 0);
  const std::string cells = read_file(at("MixedCell.dat"));
  bool one_of_them = false;
  for (const std::string& r : refs) one_of_them = one_of_them || cells == r;
  EXPECT_TRUE(one_of_them) << cells.size() << " bytes, no run's file";
  EXPECT_TRUE(temporaries(dir_).empty());
}

TEST_F(StreamsAndFiles, AKilledRunLeavesTheOldFileOrTheNewOne) {
  const std::string big = cyclic_input(10);
  std::string big_cells;
  ASSERT_EQ(reference(big, {}, big_cells).run.status, 0);
  write_file(at("bin/input.num"), big);
  for (const long delay_ms : {20L, 120L, 200L}) {
    SCOPED_TRACE(delay_ms);
    write_file(at("MixedCell.dat"), kOldCellFile);
    const Child child = start(dir_, {});
    sleep_ms(delay_ms);
    ::kill(child.pid, SIGKILL);
    finish(child);
    const std::string cells = read_file(at("MixedCell.dat"));
    EXPECT_TRUE(cells == kOldCellFile || cells == big_cells)
        << cells.size() << " bytes, neither the old file nor the new one";
    for (const std::string& t : temporaries(dir_)) ::unlink(at(t).c_str());
  }
}

}  // namespace
