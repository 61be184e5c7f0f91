// The cell file written while the cells come: the bytes of the file written
// whole, and the failures of the file written whole.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "common/errors.hpp"
#include "common/platform.hpp"
#include "io/write_cell_file.hpp"
#include "support/expect_error.hpp"
#include "support/run_binary.hpp"

namespace brevanto {
namespace {

using brevanto_test::make_scratch_dir;
using brevanto_test::read_file;
using brevanto_test::remove_tree;
using brevanto_test::write_file;

class CellFileStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = make_scratch_dir();
    ASSERT_EQ(::getcwd(old_cwd_, sizeof old_cwd_), old_cwd_);
    ASSERT_EQ(::chdir(dir_.c_str()), 0);
  }
  void TearDown() override {
    platform_clear_faults();
    EXPECT_EQ(::chdir(old_cwd_), 0);
    remove_tree(dir_);
  }
  // Names in the directory other than `keep`.
  std::vector<std::string> others(const std::vector<std::string>& keep) {
    std::vector<std::string> names;
    DIR* d = ::opendir(".");
    for (dirent* e = ::readdir(d); e != nullptr; e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      bool kept = false;
      for (const std::string& k : keep) kept = kept || k == name;
      if (!kept) names.push_back(name);
    }
    ::closedir(d);
    return names;
  }
  std::string dir_;
  char old_cwd_[4096];
};

// Cells of n = 3: cell k holds labels k + 10 i and k + 10 i + 1 in row i.
std::vector<std::int32_t> cells_of(int n, int count, int offset) {
  std::vector<std::int32_t> cells;
  for (int k = 1; k <= count; ++k) {
    for (int e = 0; e < 2; ++e) {
      for (int i = 1; i <= n; ++i) cells.push_back(offset + k + 10 * i + e);
    }
  }
  return cells;
}

struct StreamCase {
  const char* name;
  int cells;                // cells of the file
  std::vector<int> blocks;  // block sizes they come in
  int dropped;              // cells appended before a restart (0: none)
  std::uint64_t volume;     // the mixed volume in the head
};

TEST_F(CellFileStreamTest, GivesTheBytesOfTheWholeFile) {
  const int n = 3;
  const std::vector<std::int32_t> points = {0, 0, 0, 1, 0,     0,  0, 1,
                                            0, 0, 0, 1, 12345, -7, 3};
  const std::int32_t point_count = 5;
  const std::vector<StreamCase> cases = {
      {"no cell", 0, {}, 0, 0},
      {"one block", 4, {4}, 0, 24},
      {"blocks of every size", 20, {1, 2, 7, 1, 9}, 0, 70},
      // A volume past the F13.0 field widens the head: the cells move up.
      {"a head past its room", 6, {2, 4}, 0, 12345678901234567ull},
      // A search that starts over with fewer cells than it had handed on:
      // nothing of the first listing stays.
      {"a restart", 3, {3}, 40, 9},
      {"a restart before a wide head", 2, {1, 1}, 30, 1000000000000ull},
  };
  for (const StreamCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::int32_t> cells = cells_of(n, c.cells, 0);
    write_file("MixedCell.dat", "an older file\r\n");
    write_cell_file(n, c.cells, MixedVolume(c.volume), CIMat{cells.data(), n},
                    point_count, CIMat{points.data(), n}, 1, "whole.dat");
    CellFileStream stream;
    ASSERT_TRUE(stream.open());
    if (c.dropped > 0) {
      const std::vector<std::int32_t> other = cells_of(n, c.dropped, 500);
      stream.append_cells(n, CIMat{other.data(), n}, 1, c.dropped);
      stream.restart();
    }
    int first = 1;
    for (const int size : c.blocks) {
      stream.append_cells(
          n,
          CIMat{cells.data() + static_cast<std::size_t>(first - 1) * 2 * n, n},
          first, size);
      first += size;
    }
    EXPECT_EQ(read_file("MixedCell.dat"), "an older file\r\n");
    stream.finish(n, c.cells, MixedVolume(c.volume), point_count,
                  CIMat{points.data(), n});
    EXPECT_EQ(read_file("MixedCell.dat"), read_file("whole.dat"));
    EXPECT_TRUE(others({"MixedCell.dat", "whole.dat"}).empty());
  }
}

TEST_F(CellFileStreamTest, FailuresLeaveTheOldFileAndNoTemporary) {
  const int n = 3;
  const std::vector<std::int32_t> cells = cells_of(n, 5, 0);
  const std::vector<std::int32_t> points = {0, 0, 0};
  const std::string old = "an older file\r\n";
  const std::string path = dir_ + "/MixedCell.dat";

  // A write that fails while the cells come is the error of the finish.
  write_file("MixedCell.dat", old);
  platform_inject_fault("MixedCell.dat", FileFault::kWriteFails);
  {
    CellFileStream stream;
    ASSERT_TRUE(stream.open());
    stream.append_cells(n, CIMat{cells.data(), n}, 1, 5);
    EXPECT_ERROR(
        stream.finish(n, 5, MixedVolume(5), 1, CIMat{points.data(), n}),
        kErrorWrite, "error during write, unit 13, file " + path);
  }
  platform_clear_faults();
  EXPECT_EQ(read_file("MixedCell.dat"), old);
  EXPECT_TRUE(others({"MixedCell.dat"}).empty());

  // A failed sync before the rename.
  platform_inject_fault("MixedCell.dat", FileFault::kSyncFails);
  {
    CellFileStream stream;
    ASSERT_TRUE(stream.open());
    stream.append_cells(n, CIMat{cells.data(), n}, 1, 5);
    EXPECT_ERROR(
        stream.finish(n, 5, MixedVolume(5), 1, CIMat{points.data(), n}),
        kErrorWrite, "error during write, unit 13, file " + path);
  }
  platform_clear_faults();
  EXPECT_EQ(read_file("MixedCell.dat"), old);
  EXPECT_TRUE(others({"MixedCell.dat"}).empty());

  // A stream given up before its finish (the run stopped).
  {
    CellFileStream stream;
    ASSERT_TRUE(stream.open());
    stream.append_cells(n, CIMat{cells.data(), n}, 1, 5);
    EXPECT_FALSE(others({"MixedCell.dat"}).empty());
  }
  EXPECT_EQ(read_file("MixedCell.dat"), old);
  EXPECT_TRUE(others({"MixedCell.dat"}).empty());

  // Files it cannot write into now: the cells wait in a scratch file, and
  // the finish meets the file as write_cell_file does, with its failures.
  struct Refusal {
    const char* name;
    int number;
    std::string message;
  };
  const std::vector<Refusal> refusals = {
      {"read-only", kErrorReadOnly, "write to READONLY file"},
      {"fifo without a reader", kErrorAccessDenied, ""},
      {"directory", kErrorAccessDenied, "permission to access file denied"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    const std::string kind = r.name;
    ::unlink("MixedCell.dat");
    ::rmdir("MixedCell.dat");
    if (kind == "read-only") {
      write_file("MixedCell.dat", old);
      platform_inject_fault("MixedCell.dat", FileFault::kOpenReadOnly);
    } else if (kind == "directory") {
      ASSERT_EQ(::mkdir("MixedCell.dat", 0755), 0);
    } else {
      ASSERT_EQ(::mkfifo("MixedCell.dat", 0644), 0);
    }
    CellFileStream stream;
    ASSERT_TRUE(stream.open());
    stream.append_cells(n, CIMat{cells.data(), n}, 1, 5);
    try {
      stream.finish(n, 5, MixedVolume(5), 1, CIMat{points.data(), n});
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.number(), r.number);
      if (!r.message.empty()) {
        EXPECT_EQ(std::string(e.what()), r.message + ", unit 13, file " + path);
      }
    }
    platform_clear_faults();
    if (kind == "read-only") {
      EXPECT_EQ(read_file("MixedCell.dat"), old);
    }
    EXPECT_TRUE(others({"MixedCell.dat"}).empty());
  }
  ::rmdir("MixedCell.dat");
}

// A FIFO that a process reads gets the bytes of the file written whole.
TEST_F(CellFileStreamTest, AFifoGetsTheWholeFilesBytes) {
  const int n = 3;
  const std::vector<std::int32_t> cells = cells_of(n, 7, 0);
  const std::vector<std::int32_t> points = {0, 0, 0, 5, -6, 7};
  write_cell_file(n, 7, MixedVolume(7), CIMat{cells.data(), n}, 2,
                  CIMat{points.data(), n}, 1, "whole.dat");
  ASSERT_EQ(::mkfifo("MixedCell.dat", 0644), 0);
  // A reader that is there before the finish opens the FIFO: opened for
  // reading and writing, it never sees the end, so it takes the bytes of
  // the whole file and no more.
  const std::string want = read_file("whole.dat");
  const int fd = ::open("MixedCell.dat", O_RDWR);
  ASSERT_GE(fd, 0);
  std::string got;
  std::thread reader([&] {
    char buffer[4096];
    while (got.size() < want.size()) {
      const ssize_t r = ::read(fd, buffer, sizeof buffer);
      if (r <= 0) break;
      got.append(buffer, static_cast<std::size_t>(r));
    }
  });
  CellFileStream stream;
  ASSERT_TRUE(stream.open());
  stream.append_cells(n, CIMat{cells.data(), n}, 1, 3);
  stream.append_cells(n, CIMat{cells.data() + 3 * 2 * n, n}, 4, 4);
  stream.finish(n, 7, MixedVolume(7), 2, CIMat{points.data(), n});
  reader.join();
  ::close(fd);
  EXPECT_EQ(got, want);
  ::unlink("MixedCell.dat");
}

}  // namespace
}  // namespace brevanto
