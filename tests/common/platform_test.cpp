// The platform seam: open-or-create outcomes, first-write truncation, the
// read-only retry, injected faults and pinned clocks.
#include "common/platform.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "support/run_binary.hpp"

namespace brevanto {
namespace {

using brevanto_test::make_scratch_dir;
using brevanto_test::path_exists;
using brevanto_test::read_file;
using brevanto_test::remove_tree;
using brevanto_test::write_file;

// Runs each test inside a fresh scratch directory.
class Platform : public ::testing::Test {
 protected:
  void SetUp() override {
    char* cwd = ::getcwd(nullptr, 0);
    old_cwd_ = cwd;
    std::free(cwd);
    dir_ = make_scratch_dir();
    ASSERT_EQ(::chdir(dir_.c_str()), 0);
  }
  void TearDown() override {
    platform_close_all_files();
    platform_clear_faults();
    platform_unpin_clocks();
    EXPECT_EQ(::chdir(old_cwd_.c_str()), 0);
    remove_tree(dir_);
  }
  std::string old_cwd_;
  std::string dir_;
};

TEST_F(Platform, OpenOrCreateOutcomes) {
  PlatformFile file;
  EXPECT_EQ(platform_open_or_create("new.dat", file), OpenOutcome::kReadWrite);
  EXPECT_GE(file.slot, 0);
  EXPECT_TRUE(platform_close(file));
  EXPECT_TRUE(path_exists("new.dat"));
  EXPECT_EQ(read_file("new.dat"), "");

  EXPECT_EQ(platform_open_or_create("no/such/dir/f", file),
            OpenOutcome::kNoDirectory);
  EXPECT_LT(file.slot, 0);
  write_file("plain", "x");
  EXPECT_EQ(platform_open_or_create("plain/f", file),
            OpenOutcome::kNoDirectory);
  ASSERT_EQ(::mkdir("sub", 0755), 0);
  EXPECT_EQ(platform_open_or_create("sub", file), OpenOutcome::kIsDirectory);
}

TEST_F(Platform, FirstWriteDiscardsTheOldContent) {
  write_file("out.dat", std::string(5000, 'o'));
  PlatformFile file;
  ASSERT_EQ(platform_open_or_create("out.dat", file), OpenOutcome::kReadWrite);
  EXPECT_EQ(read_file("out.dat").size(), 5000u);  // opening alone keeps it
  EXPECT_EQ(platform_write(file, "ab\r\n"), WriteOutcome::kWritten);
  EXPECT_EQ(platform_write(file, "cd\r\n"), WriteOutcome::kWritten);
  ASSERT_TRUE(platform_close(file));
  EXPECT_EQ(read_file("out.dat"), "ab\r\ncd\r\n");
}

TEST_F(Platform, ReadAllReturnsTheBytes) {
  const std::string bytes = std::string(200000, 'a') + "\r\nend";
  write_file("in.num", bytes);
  PlatformFile file;
  ASSERT_EQ(platform_open_or_create("in.num", file), OpenOutcome::kReadWrite);
  std::string got;
  EXPECT_TRUE(platform_read_all(file, got));
  EXPECT_EQ(got, bytes);
  EXPECT_TRUE(platform_close(file));
}

TEST_F(Platform, InjectedFaults) {
  write_file("data.dat", "old");
  PlatformFile file;

  platform_inject_fault("/data.dat", FileFault::kOpenDenied);
  EXPECT_EQ(platform_open_or_create("data.dat", file), OpenOutcome::kDenied);
  EXPECT_EQ(platform_open_or_create("other.dat", file),
            OpenOutcome::kReadWrite);
  EXPECT_TRUE(platform_close(file));
  platform_clear_faults();

  // Read-only: reads work, the first write is refused and nothing changes.
  platform_inject_fault("data.dat", FileFault::kOpenReadOnly);
  ASSERT_EQ(platform_open_or_create("data.dat", file), OpenOutcome::kReadOnly);
  std::string got;
  EXPECT_TRUE(platform_read_all(file, got));
  EXPECT_EQ(got, "old");
  EXPECT_EQ(platform_write(file, "new"), WriteOutcome::kReadOnly);
  EXPECT_TRUE(platform_close(file));
  EXPECT_EQ(read_file("data.dat"), "old");
  // A missing file cannot be opened read-only: denied.
  platform_inject_fault("missing.dat", FileFault::kOpenReadOnly);
  EXPECT_EQ(platform_open_or_create("missing.dat", file), OpenOutcome::kDenied);
  EXPECT_FALSE(path_exists("missing.dat"));
  platform_clear_faults();

  platform_inject_fault("data.dat", FileFault::kWriteFails);
  platform_inject_fault("data.dat", FileFault::kReadFails);
  ASSERT_EQ(platform_open_or_create("data.dat", file), OpenOutcome::kReadWrite);
  EXPECT_FALSE(platform_read_all(file, got));
  EXPECT_EQ(platform_write(file, "new"), WriteOutcome::kFailed);
  EXPECT_TRUE(platform_close(file));
}

TEST_F(Platform, CloseAllFilesEndsEveryOpenFile) {
  PlatformFile a;
  PlatformFile b;
  ASSERT_EQ(platform_open_or_create("a.dat", a), OpenOutcome::kReadWrite);
  ASSERT_EQ(platform_open_or_create("b.dat", b), OpenOutcome::kReadWrite);
  EXPECT_NE(a.slot, b.slot);
  EXPECT_EQ(platform_write(a, "x"), WriteOutcome::kWritten);
  platform_close_all_files();
  EXPECT_EQ(platform_write(a, "y"), WriteOutcome::kFailed);
  EXPECT_FALSE(platform_close(b));
  EXPECT_EQ(read_file("a.dat"), "x");
}

TEST_F(Platform, AbsolutePathAndPinnedClocks) {
  char* resolved = ::realpath(".", nullptr);
  const std::string cwd = resolved;
  std::free(resolved);
  EXPECT_EQ(platform_absolute_path("bin/input.num"), cwd + "/bin/input.num");
  EXPECT_EQ(platform_absolute_path("/x/y"), "/x/y");

  platform_pin_wall_seconds(-5);
  platform_pin_elapsed_ms(123);
  platform_pin_cpu_seconds(2.0, 0.125);
  EXPECT_EQ(platform_wall_seconds(), -5);
  EXPECT_EQ(platform_elapsed_ms(), 123);
  EXPECT_EQ(platform_cpu_seconds(), 2.0);
  EXPECT_EQ(platform_cpu_seconds(), 2.125);
  EXPECT_EQ(platform_cpu_seconds(), 2.25);
  platform_unpin_clocks();
  const double a = platform_cpu_seconds();
  EXPECT_GE(platform_cpu_seconds(), a);
}

}  // namespace
}  // namespace brevanto
