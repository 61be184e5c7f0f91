// Replays the stored corpus of the reader's fuzz target (tests/fuzz/corpus,
// written by libFuzzer runs of read_record_fuzz.cpp) in the ordinary build:
// every input must return from the target without a trap or a sanitizer
// report. Each input runs in a child process, so a failure names its file.
//
// To grow the corpus, run the fuzz target (see read_record_fuzz.cpp) on a
// copy of it, then merge the new inputs back in:
//   build-fuzz/fuzz_read_record -max_len=256 -max_total_time=600 new/
//     tests/fuzz/corpus/      (new/ receives what it finds)
//   build-fuzz/fuzz_read_record -merge=1 tests/fuzz/corpus/ new/
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size);

namespace {

std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in),
                     std::istreambuf_iterator<char>());
}

TEST(FuzzCorpus, EveryStoredInputRunsCleanly) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry :
       std::filesystem::directory_iterator(BREVANTO_FUZZ_CORPUS)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty()) << "no corpus in " << BREVANTO_FUZZ_CORPUS;
  for (const std::filesystem::path& path : files) {
    const std::string bytes = file_bytes(path);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0) << "fork failed";
    if (pid == 0) {
      LLVMFuzzerTestOneInput(
          reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
      ::_exit(0);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << path.filename().string()
        << (WIFSIGNALED(status) ? ": killed by signal " : ": exit status ")
        << (WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status));
  }
}

}  // namespace
