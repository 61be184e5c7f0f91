// brevanto-mpi under mpirun: the console report and the cell file of the
// one-process program, byte for byte (clocks pinned), and its diagnostics.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "support/pipeline_systems.hpp"
#include "support/run_binary.hpp"

namespace brevanto_test {
namespace {

const std::vector<std::string> kPins = {"--wall=1262304000", "--elapsed=0",
                                        "--cpu=0"};

// mpirun may run as root in CI. Open MPI keeps memory until the process
// ends, which the leak check of the sanitizer build would report.
const std::vector<std::string> kMpiEnvironment = {
    "OMPI_ALLOW_RUN_AS_ROOT=1", "OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1",
    "ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=0",
    "PATH=/usr/bin:/bin", "OMPI_MCA_rmaps_base_oversubscribe=1"};

class MpiProgram : public ::testing::Test {
 protected:
  // Open MPI keeps a session directory per job under one directory of the
  // user's (/tmp/ompi.HOST.UID), which the first job makes and the last
  // one removes; jobs that start and end at once race for it (mpirun:
  // "A call to mkdir was unable to create the desired directory ... File
  // exists", seen under a loaded test suite). Each test's jobs keep theirs
  // in its own scratch directory.
  std::vector<std::string> mpi_environment() const {
    std::vector<std::string> env = kMpiEnvironment;
    env.push_back("OMPI_MCA_orte_tmpdir_base=" + dir_);
    return env;
  }
  void SetUp() override { dir_ = make_scratch_dir(); }
  void TearDown() override { remove_tree(dir_); }
  void write_input(const std::string& bytes) const {
    ASSERT_EQ(::system(("mkdir -p " + dir_ + "/bin").c_str()), 0);
    write_file(dir_ + "/bin/input.num", bytes);
  }
  RunOutput run_mpi(int processes,
                    const std::vector<std::string>& extra_env = {},
                    const std::vector<std::string>& extra_args = {}) const {
    std::vector<std::string> args = {"--oversubscribe", "-np",
                                     std::to_string(processes),
                                     binary_path("brevanto_pinned_mpi")};
    args.insert(args.end(), kPins.begin(), kPins.end());
    args.insert(args.end(), extra_args.begin(), extra_args.end());
    std::vector<std::string> env = mpi_environment();
    env.insert(env.end(), extra_env.begin(), extra_env.end());
    return run_binary(BREVANTO_MPIEXEC, args, dir_, env);
  }
  std::string cells() const { return read_file(dir_ + "/MixedCell.dat"); }
  void remove_cells() const { std::remove((dir_ + "/MixedCell.dat").c_str()); }
  std::string dir_;
};

TEST_F(MpiProgram, FourProcessesWriteTheOneProcessBytes) {
  std::vector<std::pair<std::string, System>> cases;
  for (int n = 5; n <= 9; ++n)
    cases.emplace_back("cyclic-" + std::to_string(n), cyclic_system(n));
  cases.emplace_back("cube-4", cube_system(4));
  // The processes' search in GMP integers (128 bits overflow).
  cases.emplace_back("thin sheared 4-d", thin_sheared_system());
  // Eight simplices of side 2^20: one cell, the mixed volume 2^160 past
  // 128 bits, printed whole.
  cases.emplace_back("simplices 2^20",
                     scaled_simplex_system(std::vector<int>(8, 1 << 20)));
  // Cyclic-5 on the lattice 7Z^5, moved far from the origin: the search
  // runs on the lattice map's images (index 7^5), the volumes of every
  // process's cells are those of the user's points (70 * 7^5 = 1176490).
  {
    System scaled = cyclic_system(5);
    const int shift[] = {1000, -1000, 500, 300, -700};
    for (Support& support : scaled)
      for (Point& point : support)
        for (int a = 0; a < 5; ++a) point[a] = 7 * point[a] + shift[a];
    cases.emplace_back("cyclic-5 on 7Z^5, shifted", scaled);
  }
  std::mt19937 rng(314);
  const SystemKind kinds[] = {SystemKind::kUnmixed, SystemKind::kSemiMixed,
                              SystemKind::kMixed};
  for (int trial = 0; trial < 6; ++trial) {
    const int n = 3 + trial % 4;
    cases.emplace_back("random " + std::to_string(trial),
                       random_system(rng, n, kinds[trial % 3]));
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    write_input(input_file_text(c.second));
    remove_cells();
    const RunOutput one =
        run_binary(binary_path("brevanto_pinned"), kPins, dir_);
    ASSERT_EQ(one.status, 0) << one.err;
    const std::string expected = cells();
    ASSERT_FALSE(expected.empty());
    if (c.first == "cyclic-5 on 7Z^5, shifted") {
      EXPECT_NE(one.out.find(" The mixed volume =       1176490.\r\n"),
                std::string::npos)
          << one.out;
    }
    if (c.first == "simplices 2^20") {
      EXPECT_NE(
          one.out.find(" The mixed volume =   "
                       "1461501637330902918203684832716283019655932542976."
                       "\r\n"),
          std::string::npos)
          << one.out;
    }
    // Every case on 4 processes; the largest also on 2 and on 1.
    std::vector<int> counts = {4};
    if (c.first == "cyclic-9") counts = {4, 2, 1};
    for (int processes : counts) {
      SCOPED_TRACE(std::to_string(processes) + " processes");
      remove_cells();
      const RunOutput r = run_mpi(processes);
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(r.out, one.out);
      EXPECT_EQ(cells(), expected);
    }
  }
}

// Where the search is not spread (the reference search, a support of one
// point), process 0 runs alone while the others end, and writes its cell
// file and report beside MPI_Finalize: the one-process bytes.
TEST_F(MpiProgram, ProcessZeroAloneWritesTheOneProcessBytes) {
  const struct {
    std::string name;
    std::string input;
    std::vector<std::string> args;
  } cases[] = {
      {"reference search, cyclic-7",
       input_file_text(cyclic_system(7)),
       {"--engine=reference"}},
      {"a support of one point", "2\n1\n3\n0 0\n0 0\n1 0\n0 1\n", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_input(c.input);
    remove_cells();
    std::vector<std::string> args = kPins;
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunOutput one =
        run_binary(binary_path("brevanto_pinned"), args, dir_);
    ASSERT_EQ(one.status, 0) << one.err;
    const std::string expected = cells();
    ASSERT_FALSE(expected.empty());
    remove_cells();
    const RunOutput r = run_mpi(4, {}, c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, one.out);
    EXPECT_EQ(cells(), expected);
  }
}

// Processes with threads of their own, and enough work that processes run
// out of their pieces and take parts of the others': the same bytes.
TEST_F(MpiProgram, ProcessesWithThreadsWriteTheOneProcessBytes) {
  write_input(input_file_text(cyclic_system(10)));
  const RunOutput one = run_binary(binary_path("brevanto_pinned"), kPins, dir_);
  ASSERT_EQ(one.status, 0) << one.err;
  const std::string expected = cells();
  ASSERT_FALSE(expected.empty());
  const struct {
    int processes;
    std::string threads;
  } layouts[] = {{2, "3"}, {3, "2"}, {5, "1"}, {2, "0"}};
  for (const auto& layout : layouts) {
    SCOPED_TRACE(std::to_string(layout.processes) + " processes, " +
                 "BREVANTO_THREADS=" + layout.threads);
    remove_cells();
    const RunOutput r =
        run_mpi(layout.processes, {"BREVANTO_THREADS=" + layout.threads});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, one.out);
    EXPECT_EQ(cells(), expected);
  }
}

// A fatal stop of process 0 before the others have the problem: its one
// diagnostic line comes first (mpirun adds its own notice after it), the
// job ends with the error number, and there is no cell file.
TEST_F(MpiProgram, StopsWithTheProgramsDiagnostic) {
  write_input("");
  RunOutput r = run_mpi(4);
  EXPECT_EQ(r.status, 24);
  const std::string line =
      "severe (24): end-of-file during read, unit 12, file ";
  EXPECT_EQ(r.err.compare(0, line.size(), line), 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(cells(), "");

  // A cell file that cannot be written: the stop of the one-process
  // program, after the processes have searched together.
  write_input(input_file_text(cyclic_system(6)));
  std::vector<std::string> faulty = kPins;
  faulty.push_back("--fault=write-fails:MixedCell.dat");
  const RunOutput alone =
      run_binary(binary_path("brevanto_pinned"), faulty, dir_);
  ASSERT_EQ(alone.status, 38) << alone.err;
  r = run_mpi(4, {}, {"--fault=write-fails:MixedCell.dat"});
  EXPECT_EQ(r.status, 38);
  EXPECT_EQ(r.err.compare(0, alone.err.size(), alone.err), 0) << r.err;
  EXPECT_EQ(r.out, alone.out);
  EXPECT_EQ(cells(), "");

  write_input(input_file_text(cyclic_system(5)));
  r = run_mpi(4, {"BREVANTO_THREADS=many"});
  EXPECT_EQ(r.status, 95);
  const std::string setting =
      "severe (95): BREVANTO_THREADS=many is not a thread count (0 for all "
      "processors, or 1 to 1024)\r\n";
  EXPECT_EQ(r.err.compare(0, setting.size(), setting), 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(cells(), "");
}

// Started without mpirun (one process), brevanto-mpi owns its standard
// output: a report that cannot be written stops with the program's 96, and
// the old cell file stays. (Under mpirun the ranks write to mpirun, which
// does not pass a failed write on.)
TEST_F(MpiProgram, AFailedConsoleReportIsAnErrorWithoutMpirun) {
  write_input(input_file_text(cyclic_system(5)));
  const std::string old_cells = "an older cell file\r\n";
  for (const bool closed : {false, true}) {
    SCOPED_TRACE(closed ? "standard output closed" : "/dev/full");
    write_file(dir_ + "/MixedCell.dat", old_cells);
    const std::string err_path = dir_ + "/stderr.txt";
    const std::string exe = binary_path("brevanto_pinned_mpi");
    const std::vector<std::string> environment = mpi_environment();
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const int err_fd =
          ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int out_fd = ::open("/dev/full", O_WRONLY);
      if (err_fd < 0 || out_fd < 0 || ::dup2(err_fd, 2) < 0 ||
          ::chdir(dir_.c_str()) != 0) {
        ::_exit(127);
      }
      if (closed) {
        ::close(1);
      } else if (::dup2(out_fd, 1) < 0) {
        ::_exit(127);
      }
      std::vector<char*> argv = {const_cast<char*>(exe.c_str())};
      for (const std::string& a : kPins)
        argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      std::vector<char*> envp;
      for (const std::string& e : environment)
        envp.push_back(const_cast<char*>(e.c_str()));
      envp.push_back(nullptr);
      ::execve(exe.c_str(), argv.data(), envp.data());
      ::_exit(127);
    }
    int wstatus = 0;
    while (::waitpid(pid, &wstatus, 0) < 0) {
    }
    ASSERT_TRUE(WIFEXITED(wstatus)) << "killed by signal " << WTERMSIG(wstatus);
    EXPECT_EQ(WEXITSTATUS(wstatus), 96);
    const std::string line =
        "severe (96): error during write of the console report to standard "
        "output\r\n";
    const std::string err = read_file(err_path);
    EXPECT_EQ(err.compare(0, line.size(), line), 0) << err;
    EXPECT_EQ(cells(), old_cells);
  }
}

}  // namespace
}  // namespace brevanto_test
