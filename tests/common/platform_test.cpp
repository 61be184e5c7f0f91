// The platform seam: open-or-create outcomes, first-write truncation, the
// read-only retry, injected faults and pinned clocks.
#include "common/platform.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "support/run_binary.hpp"

namespace brevanto {
namespace {

using brevanto_test::make_scratch_dir;
using brevanto_test::path_exists;
using brevanto_test::read_file;
using brevanto_test::remove_tree;
using brevanto_test::write_file;

// Reads the whole remaining content of `file` into `bytes` by platform_read
// in chunks; false on a read failure.
bool platform_read_all(PlatformFile file, std::string& bytes) {
  // A read may return less than a full chunk, so the loop goes on until a successful read yields 0
  // bytes. What was appended before a failing read stays in `bytes`.
  char chunk[65536];
  for (;;) {
    std::size_t got = 0;
    if (!platform_read(file, chunk, sizeof chunk, got)) return false;
    // Zero bytes mean end of file only because the return value was tested first; a failed read
    // also has to leave the loop, but with false.
    if (got == 0) return true;
    bytes.append(chunk, got);
  }
}

// Runs each test inside a fresh scratch directory.
class Platform : public ::testing::Test {
 protected:
  // getcwd with a null buffer allocates the string, hence the copy and the free. The tests use
  // relative names, so the change of directory is what keeps their files inside the scratch tree.
  void SetUp() override {
    char* cwd = ::getcwd(nullptr, 0);
    old_cwd_ = cwd;
    std::free(cwd);
    dir_ = make_scratch_dir();
    ASSERT_EQ(::chdir(dir_.c_str()), 0);
  }
  // Faults, pinned clocks and open files belong to the process, not to the fixture, so they are
  // reset here or the next test would inherit them. Files are closed and the old directory
  // restored before the tree they lie in is removed.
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
  // Creating a missing file gives the same outcome as opening an existing one; only the path check
  // below shows that it was made.
  EXPECT_EQ(platform_open_or_create("new.dat", file), OpenOutcome::kReadWrite);
  EXPECT_GE(file.slot, 0);
  EXPECT_TRUE(platform_close(file));
  EXPECT_TRUE(path_exists("new.dat"));
  EXPECT_EQ(read_file("new.dat"), "");

  EXPECT_EQ(platform_open_or_create("no/such/dir/f", file),
            OpenOutcome::kNoDirectory);
  // A failed open leaves a negative slot, even though `file` held a valid one earlier in this
  // test.
  EXPECT_LT(file.slot, 0);
  write_file("plain", "x");
  // Here the parent exists but is a regular file. The system reports that differently from a
  // missing parent, yet both map to the same outcome.
  EXPECT_EQ(platform_open_or_create("plain/f", file),
            OpenOutcome::kNoDirectory);
  ASSERT_EQ(::mkdir("sub", 0755), 0);
  EXPECT_EQ(platform_open_or_create("sub", file), OpenOutcome::kIsDirectory);
}

TEST_F(Platform, FirstWriteDiscardsTheOldContent) {
  // The old content is much longer than the 8 bytes written below, so a missing truncation would
  // show as a tail of 'o'.
  write_file("out.dat", std::string(5000, 'o'));
  PlatformFile file;
  ASSERT_EQ(platform_open_or_create("out.dat", file), OpenOutcome::kReadWrite);
  EXPECT_EQ(read_file("out.dat").size(), 5000u);  // opening alone keeps it
  EXPECT_EQ(platform_write(file, "ab\r\n"), WriteOutcome::kWritten);
  // The second write has to append: truncation happens once per open, otherwise only "cd" would
  // remain.
  EXPECT_EQ(platform_write(file, "cd\r\n"), WriteOutcome::kWritten);
  ASSERT_TRUE(platform_close(file));
  EXPECT_EQ(read_file("out.dat"), "ab\r\ncd\r\n");
}

TEST_F(Platform, ReadAllReturnsTheBytes) {
  // 200005 bytes exceed three chunks of 65536 (196608), so the helper needs at least four reads
  // with data and one more that reports the end.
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

  // The pattern carries a slash that the opened name lacks and must still match; other.dat must
  // not be caught by it.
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

  // Two faults stand on one file at the same time. Neither affects the open, which succeeds; each
  // shows only at its own operation, and the close still succeeds.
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
  // `a` still carries its old slot number after the close of all files. A stale handle has to be
  // refused, by a write here and by a close below, rather than reach a reused slot.
  EXPECT_EQ(platform_write(a, "y"), WriteOutcome::kFailed);
  EXPECT_FALSE(platform_close(b));
  EXPECT_EQ(read_file("a.dat"), "x");
}

TEST_F(Platform, AbsolutePathAndPinnedClocks) {
  // realpath allocates its result and resolves symbolic links, which the scratch directory's own
  // path may contain, so dir_ would not be a reliable value to compare with.
  char* resolved = ::realpath(".", nullptr);
  const std::string cwd = resolved;
  std::free(resolved);
  EXPECT_EQ(platform_absolute_path("bin/input.num"), cwd + "/bin/input.num");
  EXPECT_EQ(platform_absolute_path("/x/y"), "/x/y");

  platform_pin_wall_seconds(-5);
  platform_pin_elapsed_ms(123);
  // The first argument is the first reading and the second is added per call: 2.0, 2.125, 2.25.
  // These are exact in binary, so comparing doubles for equality is sound.
  platform_pin_cpu_seconds(2.0, 0.125);
  EXPECT_EQ(platform_wall_seconds(), -5);
  EXPECT_EQ(platform_elapsed_ms(), 123);
  EXPECT_EQ(platform_cpu_seconds(), 2.0);
  EXPECT_EQ(platform_cpu_seconds(), 2.125);
  EXPECT_EQ(platform_cpu_seconds(), 2.25);
  platform_unpin_clocks();
  // With the real clock back no value can be predicted, only that it does not run backwards.
  const double a = platform_cpu_seconds();
  EXPECT_GE(platform_cpu_seconds(), a);
}

// The names in the working directory that start with `prefix`.
std::vector<std::string> names_starting(const std::string& prefix) {
  std::vector<std::string> names;
  DIR* d = ::opendir(".");
  while (const struct dirent* e = ::readdir(d)) {
    // A prefix ending in a dot, such as "out.dat.", matches the temporaries beside a target but
    // not the target itself. The order of the names is unspecified, so callers use only the count.
    if (std::string(e->d_name).compare(0, prefix.size(), prefix) == 0)
      names.push_back(e->d_name);
  }
  ::closedir(d);
  return names;
}

TEST_F(Platform, AReplacementIsInvisibleUntilItsCommit) {
  write_file("out.dat", "old");
  PlatformFile a;
  PlatformFile b;
  ASSERT_EQ(platform_open_replacement("out.dat", a), ReplaceOutcome::kOpened);
  ASSERT_EQ(platform_open_replacement("out.dat", b), ReplaceOutcome::kOpened);
  EXPECT_EQ(names_starting("out.dat.").size(), 2u);  // two temporaries
  EXPECT_EQ(platform_write(a, "first\r\n"), WriteOutcome::kWritten);
  EXPECT_EQ(platform_write(b, "second, longer\r\n"), WriteOutcome::kWritten);
  EXPECT_EQ(read_file("out.dat"), "old");
  // The commits run in the opposite order to the opens: the last commit wins, not the last open.
  EXPECT_EQ(platform_commit(b), CommitOutcome::kCommitted);
  EXPECT_EQ(read_file("out.dat"), "second, longer\r\n");
  // The shorter text replaces the longer one whole; writing over it in place would have left the
  // end of "second, longer".
  EXPECT_EQ(platform_commit(a), CommitOutcome::kCommitted);
  EXPECT_EQ(read_file("out.dat"), "first\r\n");
  EXPECT_TRUE(names_starting("out.dat.").empty());

  // Abandoned by a close or by the fatal stop's close of every file: the
  // temporary goes, the file stays.
  ASSERT_EQ(platform_open_replacement("out.dat", a), ReplaceOutcome::kOpened);
  // new.dat does not exist yet, so abandoning this replacement must also leave no empty file under
  // that name.
  ASSERT_EQ(platform_open_replacement("new.dat", b), ReplaceOutcome::kOpened);
  EXPECT_EQ(platform_write(a, "lost"), WriteOutcome::kWritten);
  EXPECT_TRUE(platform_close(a));
  EXPECT_EQ(platform_write(b, "lost"), WriteOutcome::kWritten);
  platform_close_all_files();
  EXPECT_EQ(read_file("out.dat"), "first\r\n");
  EXPECT_FALSE(path_exists("new.dat"));
  EXPECT_TRUE(names_starting("out.dat.").empty());
  EXPECT_TRUE(names_starting("new.dat.").empty());
}

TEST_F(Platform, ReplacementOutcomes) {
  PlatformFile file;
  ASSERT_EQ(::mkdir("sub", 0755), 0);
  EXPECT_EQ(platform_open_replacement("sub", file),
            ReplaceOutcome::kIsDirectory);
  // A missing directory is kDenied here, whereas platform_open_or_create reports kNoDirectory for
  // the same path.
  EXPECT_EQ(platform_open_replacement("no/such/dir/f", file),
            ReplaceOutcome::kDenied);
  write_file("data.dat", "old");
  platform_inject_fault("/data.dat", FileFault::kOpenDenied);
  EXPECT_EQ(platform_open_replacement("data.dat", file),
            ReplaceOutcome::kDenied);
  platform_clear_faults();
  platform_inject_fault("/data.dat", FileFault::kOpenReadOnly);
  // A read-only target is refused at the open, unlike platform_open_or_create, which hands out a
  // readable file and refuses its first write.
  EXPECT_EQ(platform_open_replacement("data.dat", file),
            ReplaceOutcome::kReadOnly);
  platform_clear_faults();
  platform_inject_fault("/data.dat", FileFault::kWriteFails);
  ASSERT_EQ(platform_open_replacement("data.dat", file),
            ReplaceOutcome::kOpened);
  EXPECT_EQ(platform_write(file, "new"), WriteOutcome::kFailed);
  EXPECT_TRUE(platform_close(file));
  EXPECT_EQ(read_file("data.dat"), "old");
  EXPECT_TRUE(names_starting("data.dat.").empty());
  // The close resets the slot in the caller's handle, so it no longer refers to a file.
  EXPECT_LT(file.slot, 0);
}

TEST_F(Platform, AnInputFifoIsReadAndNeverCreatedOrTruncated) {
  ASSERT_EQ(::mkfifo("in.fifo", 0644), 0);
  // Opening a FIFO for writing blocks until a reader opens it, so the writer needs its own thread.
  // Its close is what gives the reader the end of file that stops platform_read_all.
  std::thread writer([]() {
    const int fd = ::open("in.fifo", O_WRONLY);
    if (fd < 0) return;
    EXPECT_EQ(::write(fd, "1\n2\n", 4), 4);
    ::close(fd);
  });
  PlatformFile file;
  ASSERT_EQ(platform_open_input("in.fifo", file), OpenOutcome::kReadOnly);
  std::string got;
  EXPECT_TRUE(platform_read_all(file, got));
  writer.join();
  EXPECT_EQ(got, "1\n2\n");
  EXPECT_TRUE(platform_close(file));
  struct stat st {};
  ASSERT_EQ(::stat("in.fifo", &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  // A regular path keeps open-or-create.
  EXPECT_EQ(platform_open_input("made.num", file), OpenOutcome::kReadWrite);
  EXPECT_TRUE(platform_close(file));
  EXPECT_TRUE(path_exists("made.num"));
}

// Links, modes and FIFOs at the seam: a dangling link creates nothing, a
// replacement keeps the permission bits of the file it replaces (through a
// link too), and a FIFO without a reader is an outcome, not a wait.
TEST_F(Platform, LinksModesAndFifosOfAReplacement) {
  PlatformFile file;
  // "gone" does not exist, so the system cannot follow this link, although simplifying the text
  // "gone/.." would lead to missing.num in this directory. The second link names that file
  // directly.
  ASSERT_EQ(::symlink("gone/../missing.num", "dangling"), 0);
  ASSERT_EQ(::symlink("missing.num", "dangling2"), 0);
  EXPECT_EQ(platform_open_or_create("dangling", file),
            OpenOutcome::kNoDirectory);
  EXPECT_EQ(platform_open_input("dangling2", file), OpenOutcome::kNoDirectory);
  EXPECT_FALSE(path_exists("missing.num"));

  for (const mode_t mode : {0600u, 0751u, 0644u}) {
    SCOPED_TRACE(mode);
    write_file("kept.dat", "old");
    ASSERT_EQ(::chmod("kept.dat", mode), 0);
    ::unlink("via.dat");
    // symlink fails when the name exists, so the link of the previous round is unlinked first; in
    // the first round that unlink finds nothing.
    ASSERT_EQ(::symlink("kept.dat", "via.dat"), 0);
    ASSERT_EQ(platform_open_replacement("via.dat", file),
              ReplaceOutcome::kOpened);
    EXPECT_EQ(platform_write(file, "new"), WriteOutcome::kWritten);
    EXPECT_EQ(platform_commit(file), CommitOutcome::kCommitted);
    struct stat st {};
    ASSERT_EQ(::stat("kept.dat", &st), 0);
    // st_mode also holds the file type; the mask keeps the permission bits, so 0100751 compares as
    // 0751.
    EXPECT_EQ(st.st_mode & 07777, mode);
    EXPECT_EQ(read_file("kept.dat"), "new");
  }

  ASSERT_EQ(::mkfifo("out.fifo", 0644), 0);
  EXPECT_EQ(platform_open_replacement("out.fifo", file),
            ReplaceOutcome::kNoReader);
  EXPECT_LT(file.slot, 0);
  // O_NONBLOCK lets the reading end open with no writer present. It has to be open before the next
  // attempt, which otherwise would again find no reader.
  const int reader = ::open("out.fifo", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(platform_open_replacement("out.fifo", file),
            ReplaceOutcome::kOpened);
  EXPECT_EQ(platform_write(file, "streamed"), WriteOutcome::kWritten);
  EXPECT_EQ(platform_commit(file), CommitOutcome::kCommitted);
  // Zero filling ends the 8 bytes read with a null, as the string comparison needs. The bytes wait
  // in the pipe after the commit because the reader stayed open.
  char got[16] = {};
  EXPECT_EQ(::read(reader, got, sizeof got), 8);
  EXPECT_STREQ(got, "streamed");
  ::close(reader);
  EXPECT_TRUE(names_starting("out.fifo.").empty());
}

TEST_F(Platform, RefusedTableAllocations) {
  // The limit includes its own value: 1000 x 1 bytes are refused, while 10 x 4 = 40 pass.
  // Reallocation obeys it too.
  platform_refuse_allocations_from(1000);
  EXPECT_EQ(platform_allocate_zeroed(1000, 1), nullptr);
  EXPECT_EQ(platform_reallocate(nullptr, 4000), nullptr);
  void* small = platform_allocate_zeroed(10, 4);
  EXPECT_NE(small, nullptr);
  std::free(small);
  // Zero lifts the limit; the 1000 x 4 allocation below would otherwise be refused.
  platform_refuse_allocations_from(0);
  // 2^62 x 8 is 2^65, which wraps to 0 in a 64-bit size. The result must be null, not a tiny block
  // taken for a huge table.
  EXPECT_EQ(platform_allocate_zeroed(std::size_t{1} << 62, 8), nullptr);
  void* big = platform_allocate_zeroed(1000, 4);
  EXPECT_NE(big, nullptr);
  std::free(big);
}

}  // namespace
}  // namespace brevanto
