// The program as a subprocess on a machine that fails it: threads that
// cannot be made, endless inputs, a file-size limit, ending signals while
// the cell file is written, links planted by another user, FIFOs without a
// reader and a standard error that cannot take the line yet. Every case
// ends with its documented status and line (or its signal), the old cell
// file whole and no temporary left.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/pipeline_systems.hpp"
#include "support/run_binary.hpp"

namespace {

using brevanto_test::binary_path;
using brevanto_test::cyclic_system;
using brevanto_test::input_file_text;
using brevanto_test::make_scratch_dir;
using brevanto_test::path_exists;
using brevanto_test::read_file;
using brevanto_test::remove_tree;
using brevanto_test::write_file;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;  // address-space limits do not apply
#else
constexpr bool kSanitized = false;
#endif

// A user id no account of the machine has, for processes and links owned
// by "another user".
constexpr uid_t kOtherUid = 47113;

const std::vector<std::string> kPins = {"--wall=1700000000", "--elapsed=250",
                                        "--cpu=2", "--cpu-step=0.125"};
const std::string kOldCellFile = "an older cell file\r\n";

void sleep_ms(long ms) {
  struct timespec t {};
  t.tv_sec = ms / 1000;
  t.tv_nsec = (ms % 1000) * 1000000L;
  ::nanosleep(&t, nullptr);
}

// How the child is started.
struct Launch {
  std::vector<std::string> args;  // after kPins
  std::vector<std::string> env;   // besides ASAN_OPTIONS
  std::vector<std::pair<int, rlim_t>> limits;
  uid_t uid = 0;            // nonzero: the child runs as this user
  int stderr_fd = -1;       // >= 0: standard error (else a capture file)
  bool measure = false;     // run under max_rss
  bool ignore_hup = false;  // started with SIGHUP ignored, as by nohup
};

struct Child {
  pid_t pid = -1;
  std::string capture;
};

struct Finished {
  int status = -1;  // exit status; 128 + the signal when killed by one
  bool signaled = false;
  std::string out;
  std::string err;
  long max_rss_kb = -1;
};

Child start(const std::string& cwd, const Launch& launch) {
  Child child;
  child.capture = make_scratch_dir();
  ::chmod(child.capture.c_str(), 0777);
  const std::string out_path = child.capture + "/stdout";
  const std::string err_path = child.capture + "/stderr";
  std::vector<std::string> args;
  std::string exe = binary_path("brevanto_pinned");
  if (launch.measure) {
    args = {child.capture + "/max_rss", exe};
    exe = binary_path("max_rss");
  }
  args.insert(args.end(), kPins.begin(), kPins.end());
  args.insert(args.end(), launch.args.begin(), launch.args.end());
  std::vector<std::string> env = launch.env;
  env.push_back("ASAN_OPTIONS=allocator_may_return_null=1");
  child.pid = ::fork();
  if (child.pid == 0) {
    const int out_fd =
        ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    const int err_fd =
        launch.stderr_fd >= 0
            ? launch.stderr_fd
            : ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    const int in_fd = ::open("/dev/null", O_RDONLY);
    if (out_fd < 0 || err_fd < 0 || in_fd < 0 || ::dup2(out_fd, 1) < 0 ||
        ::dup2(err_fd, 2) < 0 || ::dup2(in_fd, 0) < 0 ||
        ::chdir(cwd.c_str()) != 0) {
      ::_exit(127);
    }
    // The ending signals as a terminal's foreground job has them (a shell
    // may have started the test with SIGINT ignored).
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) ::signal(sig, SIG_DFL);
    if (launch.ignore_hup) ::signal(SIGHUP, SIG_IGN);
    if (launch.uid != 0 &&
        (::setgid(launch.uid) != 0 || ::setuid(launch.uid) != 0)) {
      ::_exit(126);
    }
    for (const auto& limit : launch.limits) {
      const struct rlimit r = {limit.second, limit.second};
      if (::setrlimit(limit.first, &r) != 0) ::_exit(125);
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(exe.c_str()));
    for (const std::string& a : args)
      argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env)
      envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    ::execve(exe.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  return child;
}

// Whether the child has ended (reaped into `f`).
bool reap(const Child& child, Finished& f, bool wait) {
  int wstatus = 0;
  const pid_t done = ::waitpid(child.pid, &wstatus, wait ? 0 : WNOHANG);
  if (done != child.pid) return false;
  if (WIFEXITED(wstatus)) f.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) {
    f.signaled = true;
    f.status = 128 + WTERMSIG(wstatus);
  }
  return true;
}

// Waits for the child, killing it after `limit_ms` (a run that hangs is a
// failure), and collects what it left.
Finished finish(const Child& child, long limit_ms = 120000) {
  Finished f;
  for (long waited = 0; !reap(child, f, false); waited += 5) {
    if (waited == limit_ms) {
      ADD_FAILURE() << "the run did not end in " << limit_ms << " ms; killed";
      ::kill(child.pid, SIGKILL);
      reap(child, f, true);
      f.status = -1;
      break;
    }
    sleep_ms(5);
  }
  f.out = read_file(child.capture + "/stdout");
  f.err = read_file(child.capture + "/stderr");
  const std::string rss = read_file(child.capture + "/max_rss");
  if (!rss.empty()) f.max_rss_kb = std::atol(rss.c_str());
  remove_tree(child.capture);
  return f;
}

// The names in `dir` that start with "MixedCell.dat." (temporaries), or
// with `prefix` when given.
std::vector<std::string> temporaries(const std::string& dir,
                                     const char* prefix = "MixedCell.dat.") {
  std::vector<std::string> names;
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return names;
  while (const struct dirent* e = ::readdir(d)) {
    if (std::strncmp(e->d_name, prefix, std::strlen(prefix)) == 0)
      names.push_back(e->d_name);
  }
  ::closedir(d);
  return names;
}

// Waits until a temporary shows in `dir` (true) or the child ends.
bool wait_for_temporary(const std::string& dir, const Child& child) {
  for (int waited = 0; waited < 60000; ++waited) {
    if (!temporaries(dir).empty()) return true;
    if (::kill(child.pid, 0) != 0) return false;
    struct timespec t {
      0, 200000
    };
    ::nanosleep(&t, nullptr);
  }
  return false;
}

std::string real_path(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  std::string out = resolved != nullptr ? resolved : path;
  std::free(resolved);
  return out;
}

std::string line(int status, const std::string& message) {
  return "severe (" + std::to_string(status) + "): " + message + "\r\n";
}

// A scratch directory with bin/ and an input, and the reference run of that
// input (one thread, nothing limited).
class FailingMachine : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // A feeding thread whose reader has gone gets EPIPE, not a signal.
    ::signal(SIGPIPE, SIG_IGN);
  }
  void SetUp() override {
    dir_ = real_path(make_scratch_dir());
    ::chmod(dir_.c_str(), 0777);
    ASSERT_EQ(::mkdir(at("bin").c_str(), 0777), 0);
  }
  void TearDown() override { remove_tree(dir_); }

  std::string at(const std::string& name) const { return dir_ + "/" + name; }
  std::string input_path() const { return at("bin/input.num"); }
  std::string cell_path() const { return at("MixedCell.dat"); }

  // Writes `input` and runs it once as the reference.
  Finished reference(const std::string& input) {
    write_file(input_path(), input);
    ::unlink(cell_path().c_str());
    Finished f = finish(start(dir_, Launch{}));
    ref_cells_ = read_file(cell_path());
    return f;
  }

  // Checks that no temporary is left (and removes any, for the next case).
  static void expect_no_temporary(const std::string& dir,
                                  const char* prefix = "MixedCell.dat.") {
    const std::vector<std::string> left = temporaries(dir, prefix);
    EXPECT_TRUE(left.empty()) << left.front() << " left in " << dir;
    for (const std::string& name : left) ::unlink((dir + "/" + name).c_str());
  }

  std::string dir_;
  std::string ref_cells_;
};

// ---------------------------------------------------------------------------
// Threads.

TEST_F(FailingMachine, ThreadsTheSystemCannotMake) {
  const Finished ref = reference(input_file_text(cyclic_system(11)));
  ASSERT_EQ(ref.status, 0) << ref.err;
  ASSERT_NE(ref.out.find("  184756.\r\n"), std::string::npos) << ref.out;

  struct Case {
    std::string name;
    Launch launch;
  };
  std::vector<Case> cases;
  Launch none;
  none.env = {"BREVANTO_THREADS=8"};
  none.args = {"--fault=threads:0"};
  cases.push_back({"no thread can be made, 8 asked for", none});
  Launch two = none;
  two.args = {"--fault=threads:2"};
  cases.push_back({"2 threads of 8 made", two});
  if (::geteuid() == 0) {
    // Another user's process limit: 30 tasks, 64 threads asked for.
    Launch nproc;
    nproc.env = {"BREVANTO_THREADS=64"};
    nproc.uid = kOtherUid;
    nproc.limits = {{RLIMIT_NPROC, 30}};
    cases.push_back({"64 threads under a limit of 30 processes", nproc});
  } else {
    std::printf(
        "note: the process-limit case runs as another user; "
        "needs root, not run\n");
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(cell_path(), kOldCellFile);
    ::chmod(cell_path().c_str(), 0666);
    const Finished f = finish(start(dir_, c.launch));
    EXPECT_FALSE(f.signaled) << f.err;
    EXPECT_EQ(f.status, 0) << f.err;
    EXPECT_EQ(f.err, "");
    EXPECT_EQ(f.out, ref.out);
    EXPECT_EQ(read_file(cell_path()), ref_cells_);
    expect_no_temporary(dir_);
  }

  // Address-space limits around the point where a second thread's stack
  // no longer fits: the run goes on (the reference bytes) or stops with
  // 41, never with a signal.
  if (kSanitized) return;
  for (const rlim_t kb : {170000, 180000, 200000}) {
    SCOPED_TRACE(std::to_string(kb) + " KB of address space");
    write_file(cell_path(), kOldCellFile);
    Launch launch;
    launch.env = {"BREVANTO_THREADS=2"};
    launch.limits = {{RLIMIT_AS, kb << 10}};
    const Finished f = finish(start(dir_, launch));
    EXPECT_FALSE(f.signaled) << f.err;
    if (f.status == 0) {
      EXPECT_EQ(f.out, ref.out);
      EXPECT_EQ(read_file(cell_path()), ref_cells_);
    } else {
      EXPECT_EQ(f.status, 41);
      EXPECT_EQ(f.err, line(41, "insufficient virtual memory"));
      EXPECT_EQ(read_file(cell_path()), kOldCellFile);
    }
    expect_no_temporary(dir_);
  }
}

// ---------------------------------------------------------------------------
// Endless inputs.

TEST_F(FailingMachine, EndlessInputsStopWithoutGrowing) {
  const std::string syntax =
      line(59, "list-directed I/O syntax error, unit 12, file " + input_path());
  const std::string eof =
      line(24, "end-of-file during read, unit 12, file " + input_path());
  constexpr long kBoundKb = 96L << 10;
  struct Case {
    const char* name;
    const char* link;     // bin/input.num a link to this, else a FIFO
    std::string head;     // FIFO: written first
    std::string endless;  // FIFO: then repeated up to 256 MB (or EPIPE)
    int status;
    std::string err;
  };
  const std::string cyclic5 = input_file_text(cyclic_system(5));
  const std::vector<Case> cases = {
      {"a link to /dev/zero", "/dev/zero", "", "", 59, syntax},
      {"a link to /dev/full", "/dev/full", "", "", 59, syntax},
      {"the dimension, then NUL bytes", nullptr, "3\n", std::string(4096, '\0'),
       59, syntax},
      {"a count of endless digits", nullptr, "1\n", std::string(4096, '7'), 59,
       syntax},
      {"a count of endless zeros", nullptr, "1\n", std::string(4096, '0'), 59,
       syntax},
      {"endless blanks and line ends", nullptr, "2\n",
       std::string(4095, ' ') + "\n", 24, eof},
      {"endless lines after the last value", nullptr, cyclic5,
       std::string(2048, '0') + "\n", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::unlink(input_path().c_str());
    write_file(cell_path(), kOldCellFile);
    std::thread feeder;
    std::atomic<bool> ended{false};
    if (c.link != nullptr) {
      ASSERT_EQ(::symlink(c.link, input_path().c_str()), 0);
    } else {
      ASSERT_EQ(::mkfifo(input_path().c_str(), 0644), 0);
      feeder = std::thread([&]() {
        // Waits for the run to open the FIFO (or to have ended).
        int fd = -1;
        while ((fd = ::open(input_path().c_str(), O_WRONLY | O_NONBLOCK)) < 0 &&
               !ended.load()) {
          sleep_ms(1);
        }
        if (fd < 0) return;
        ::fcntl(fd, F_SETFL, 0);
        bool open = ::write(fd, c.head.data(), c.head.size()) >= 0;
        for (long done = 0; open && done < (256L << 20);
             done += static_cast<long>(c.endless.size())) {
          open = ::write(fd, c.endless.data(), c.endless.size()) > 0;
        }
        ::close(fd);
      });
    }
    Launch launch;
    launch.measure = true;
    // Memory that does grow stops at 2 GB instead of taking the machine.
    if (!kSanitized) launch.limits = {{RLIMIT_AS, rlim_t{2} << 30}};
    const Finished f = finish(start(dir_, launch), 60000);
    ended.store(true);
    if (feeder.joinable()) feeder.join();
    EXPECT_FALSE(f.signaled);
    EXPECT_EQ(f.status, c.status) << f.err;
    EXPECT_EQ(f.err, c.err);
    EXPECT_GT(f.max_rss_kb, 0);
    EXPECT_LT(f.max_rss_kb, kBoundKb);
    if (c.status != 0) {
      EXPECT_EQ(read_file(cell_path()), kOldCellFile);
    }
    expect_no_temporary(dir_);
  }
}

// ---------------------------------------------------------------------------
// Failures while the cell file is written.

TEST_F(FailingMachine, AFileSizeLimitIsAWriteFailure) {
  const Finished ref = reference(input_file_text(cyclic_system(8)));
  ASSERT_EQ(ref.status, 0) << ref.err;
  ASSERT_GT(ref_cells_.size(), 65536u);
  const std::string write_failed =
      line(38, "error during write, unit 13, file " + cell_path());
  for (const rlim_t bytes : {rlim_t{1024}, rlim_t{4096}, rlim_t{65536}}) {
    SCOPED_TRACE(std::to_string(bytes) + " bytes at most");
    write_file(cell_path(), kOldCellFile);
    Launch launch;
    launch.limits = {{RLIMIT_FSIZE, bytes}};
    const Finished f = finish(start(dir_, launch));
    EXPECT_FALSE(f.signaled);
    EXPECT_EQ(f.status, 38);
    EXPECT_EQ(f.err, write_failed);
    EXPECT_EQ(ref.out.compare(0, f.out.size(), f.out), 0);
    EXPECT_EQ(f.out.find("listed in file"), std::string::npos);
    EXPECT_EQ(read_file(cell_path()), kOldCellFile);
    expect_no_temporary(dir_);
  }
}

TEST_F(FailingMachine, EndingSignalsRemoveTheTemporary) {
  // A write that never ends (the platform seam), so the signal surely comes
  // while the temporary exists; then a real run, signalled as soon as its
  // temporary shows (it may finish first: then the new file is whole).
  struct Case {
    bool stalled;
    int sig;
  };
  const std::vector<Case> cases = {{true, SIGINT},
                                   {true, SIGTERM},
                                   {true, SIGHUP},
                                   {false, SIGINT},
                                   {false, SIGTERM}};
  for (const bool stalled : {true, false}) {
    const Finished ref =
        reference(input_file_text(cyclic_system(stalled ? 6 : 10)));
    ASSERT_EQ(ref.status, 0) << ref.err;
    for (const Case& c : cases) {
      if (c.stalled != stalled) continue;
      SCOPED_TRACE(std::string(stalled ? "stalled write, " : "real run, ") +
                   ::strsignal(c.sig));
      write_file(cell_path(), kOldCellFile);
      Launch launch;
      if (stalled) launch.args = {"--fault=write-stalls:MixedCell.dat"};
      const Child child = start(dir_, launch);
      const bool seen = wait_for_temporary(dir_, child);
      if (stalled) {
        ASSERT_TRUE(seen);
        sleep_ms(50);
      }
      ::kill(child.pid, c.sig);
      const Finished f = finish(child, 30000);
      const std::string cells = read_file(cell_path());
      if (stalled || f.signaled) {
        EXPECT_TRUE(f.signaled);
        EXPECT_EQ(f.status, 128 + c.sig);
        EXPECT_EQ(f.err, "");
      }
      if (stalled) {
        EXPECT_EQ(cells, kOldCellFile);
      }
      EXPECT_TRUE(cells == kOldCellFile || cells == ref_cells_)
          << cells.size() << " bytes, neither the old file nor the new one";
      expect_no_temporary(dir_);
    }
  }

  // A run started with SIGHUP ignored (nohup) keeps ignoring it.
  write_file(cell_path(), kOldCellFile);
  Launch launch;
  launch.args = {"--fault=write-stalls:MixedCell.dat"};
  launch.ignore_hup = true;
  const Child child = start(dir_, launch);
  ASSERT_TRUE(wait_for_temporary(dir_, child));
  ::kill(child.pid, SIGHUP);
  sleep_ms(200);
  Finished f;
  EXPECT_FALSE(reap(child, f, false)) << "ended by an ignored SIGHUP";
  ::kill(child.pid, SIGTERM);
  f = finish(child, 30000);
  EXPECT_EQ(f.status, 128 + SIGTERM);
  EXPECT_EQ(read_file(cell_path()), kOldCellFile);
  expect_no_temporary(dir_);
}

// Standard error a pipe that is full until the test reads it, as a full
// device holding standard error would be until room is freed: the run has
// removed its temporary before it waits to write its line.
TEST_F(FailingMachine, TheTemporaryGoesBeforeTheDiagnostic) {
  const Finished ref = reference(input_file_text(cyclic_system(8)));
  ASSERT_EQ(ref.status, 0) << ref.err;
  struct Case {
    const char* name;
    Launch launch;
  };
  Launch injected;
  injected.args = {"--fault=write-fails:MixedCell.dat"};
  Launch limited;
  limited.limits = {{RLIMIT_FSIZE, 65536}};
  const std::vector<Case> cases = {{"a failing write", injected},
                                   {"a file-size limit", limited}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(cell_path(), kOldCellFile);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
    const std::string fill(4096, 'f');
    std::size_t filled = 0;
    while (::write(fds[1], fill.data(), fill.size()) > 0) filled += fill.size();
    ::fcntl(fds[1], F_SETFL, 0);
    Launch launch = c.launch;
    launch.stderr_fd = fds[1];
    const Child child = start(dir_, launch);
    ::close(fds[1]);
    // The run fails its cell file and then blocks writing its line.
    bool blocked = false;
    const std::string syscall_file =
        "/proc/" + std::to_string(child.pid) + "/syscall";
    const std::string write_to_stderr = std::to_string(SYS_write) + " 0x2 ";
    for (int waited = 0; waited < 30000 && !blocked; waited += 5) {
      sleep_ms(5);
      blocked = read_file(syscall_file)
                    .compare(0, write_to_stderr.size(), write_to_stderr) == 0;
    }
    EXPECT_TRUE(blocked) << read_file(syscall_file);
    EXPECT_TRUE(temporaries(dir_).empty()) << "still there at the line";
    std::string err;
    char buffer[4096];
    for (ssize_t got; (got = ::read(fds[0], buffer, sizeof buffer)) > 0;)
      err.append(buffer, static_cast<std::size_t>(got));
    ::close(fds[0]);
    const Finished f = finish(child, 30000);
    EXPECT_EQ(f.status, 38);
    ASSERT_GE(err.size(), filled);
    EXPECT_EQ(err.substr(filled),
              line(38, "error during write, unit 13, file " + cell_path()));
    EXPECT_EQ(read_file(cell_path()), kOldCellFile);
    expect_no_temporary(dir_);
  }
}

// ---------------------------------------------------------------------------
// Links and FIFOs.

// MixedCell.dat a link in a directory shared like /tmp (sticky and
// world-writable, here with fs.protected_symlinks off or on): another
// user's link is never followed; the running user's, or the directory
// owner's, is, and the file it names keeps its mode.
TEST_F(FailingMachine, LinksInASharedDirectoryAreFollowedOnlyWhenOwned) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "links of another user need root (lchown)";
  }
  const Finished ref = reference(input_file_text(cyclic_system(5)));
  ASSERT_EQ(ref.status, 0) << ref.err;
  const std::string input = read_file(input_path());
  const std::string victim_dir = at("victim");
  ASSERT_EQ(::mkdir(victim_dir.c_str(), 0700), 0);
  const std::string victim = victim_dir + "/precious";
  const std::string denied =
      line(9, "permission to access file denied, unit 13, file " +
                  at("shared") + "/MixedCell.dat");

  struct Case {
    const char* name;
    mode_t dir_mode;
    uid_t dir_owner;
    uid_t link_owner;
    bool chained;  // MixedCell.dat (the user's) -> a link of link_owner
    bool followed;
  };
  const std::vector<Case> cases = {
      {"another user's link, sticky shared directory", 01777, 0, kOtherUid,
       false, false},
      {"a chain through another user's link", 01777, 0, kOtherUid, true, false},
      {"the running user's link", 01777, 0, 0, false, true},
      {"the directory owner's link", 01777, kOtherUid, kOtherUid, false, true},
      {"another user's link, directory not sticky", 0777, 0, kOtherUid, false,
       true},
      {"another user's link, sticky, not world-writable", 01775, 0, kOtherUid,
       false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string shared = at("shared");
    remove_tree(shared);
    ASSERT_EQ(::mkdir(shared.c_str(), 0777), 0);
    ASSERT_EQ(::mkdir((shared + "/bin").c_str(), 0777), 0);
    write_file(shared + "/bin/input.num", input);
    write_file(victim, kOldCellFile);
    ASSERT_EQ(::chmod(victim.c_str(), 0600), 0);
    const std::string planted =
        shared + (c.chained ? "/planted" : "/MixedCell.dat");
    ASSERT_EQ(::symlink(victim.c_str(), planted.c_str()), 0);
    ASSERT_EQ(::lchown(planted.c_str(), c.link_owner, c.link_owner), 0);
    if (c.chained) {
      ASSERT_EQ(::symlink("planted", (shared + "/MixedCell.dat").c_str()), 0);
    }
    ASSERT_EQ(::chown(shared.c_str(), c.dir_owner, c.dir_owner), 0);
    ASSERT_EQ(::chmod(shared.c_str(), c.dir_mode), 0);

    const Finished f = finish(start(shared, Launch{}));
    EXPECT_FALSE(f.signaled);
    struct stat st {};
    ASSERT_EQ(::stat(victim.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    if (c.followed) {
      EXPECT_EQ(f.status, 0) << f.err;
      EXPECT_EQ(f.out, ref.out);
      EXPECT_EQ(read_file(victim), ref_cells_);
    } else {
      EXPECT_EQ(f.status, 9);
      EXPECT_EQ(f.err, denied);
      EXPECT_EQ(ref.out.compare(0, f.out.size(), f.out), 0);
      EXPECT_EQ(f.out.find("listed in file"), std::string::npos);
      EXPECT_EQ(read_file(victim), kOldCellFile);
    }
    struct stat link {};
    ASSERT_EQ(::lstat((shared + "/MixedCell.dat").c_str(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode));
    expect_no_temporary(shared);
    expect_no_temporary(victim_dir, "precious.");
    ::chmod(shared.c_str(), 0777);
  }
}

// bin/input.num a link to nothing: nothing is created through it.
TEST_F(FailingMachine, ADanglingInputLinkIsNotFound) {
  const std::string elsewhere = real_path(make_scratch_dir());
  const std::string not_found =
      line(29, "file not found, unit 12, file " + input_path());
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"a name beside the link", "missing.num"},
      {"a path in another directory", elsewhere + "/missing.num"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    ::unlink(input_path().c_str());
    ASSERT_EQ(::symlink(c.second.c_str(), input_path().c_str()), 0);
    write_file(cell_path(), kOldCellFile);
    const Finished f = finish(start(dir_, Launch{}));
    EXPECT_EQ(f.status, 29);
    EXPECT_EQ(f.err, not_found);
    EXPECT_EQ(f.out, "");
    EXPECT_FALSE(path_exists(at("bin/missing.num")));
    EXPECT_FALSE(path_exists(elsewhere + "/missing.num"));
    EXPECT_EQ(read_file(cell_path()), kOldCellFile);
  }
  remove_tree(elsewhere);
}

// MixedCell.dat a FIFO: without a reader the run says so at once; with one
// the reader gets the cell file.
TEST_F(FailingMachine, AFifoCellFileNeverWaitsForAReader) {
  const Finished ref = reference(input_file_text(cyclic_system(6)));
  ASSERT_EQ(ref.status, 0) << ref.err;
  ::unlink(cell_path().c_str());
  ASSERT_EQ(::mkfifo(cell_path().c_str(), 0644), 0);

  const Finished alone = finish(start(dir_, Launch{}), 20000);
  EXPECT_FALSE(alone.signaled);
  EXPECT_EQ(alone.status, 9);
  EXPECT_EQ(alone.err,
            line(9, "FIFO without a reader, unit 13, file " + cell_path()));
  EXPECT_EQ(ref.out.compare(0, alone.out.size(), alone.out), 0);
  EXPECT_EQ(alone.out.find("listed in file"), std::string::npos);

  const int reader = ::open(cell_path().c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ::fcntl(reader, F_SETFL, 0);
  // Until the run opens the FIFO (and after it has closed it) a read
  // finds no writer: end of file.
  std::atomic<bool> ended{false};
  std::string got;
  std::thread drain([&]() {
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(reader, buffer, sizeof buffer);
      if (n > 0) {
        got.append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 && ended.load()) {
        return;
      } else if (n == 0 || errno == EINTR) {
        sleep_ms(1);
      } else {
        return;
      }
    }
  });
  const Finished f = finish(start(dir_, Launch{}), 20000);
  ended.store(true);
  drain.join();
  ::close(reader);
  EXPECT_EQ(f.status, 0) << f.err;
  EXPECT_EQ(f.out, ref.out);
  EXPECT_EQ(got, ref_cells_);
  struct stat st {};
  ASSERT_EQ(::lstat(cell_path().c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  expect_no_temporary(dir_);
}

}  // namespace
