/*
 * Checks the thread count setting at three levels: the parser on a table of texts, the error
 * message, and the reader of the real environment variable. The table test passes a processor
 * count of 15, so its results do not depend on the machine; the last test compares with
 * available_processors() instead.
 */
#include "parallel/thread_setting.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace brevanto {
namespace {

struct Setting {
  const char* text;
  bool accepted;
  int threads;
};

class ThreadSettingTest : public ::testing::TestWithParam<Setting> {};

TEST_P(ThreadSettingTest, ParsesTheVariable) {
  const Setting s = GetParam();
  // No accepted row expects -1, so a parser that returns true without storing a count fails.
  int threads = -1;
  EXPECT_EQ(parse_thread_setting(s.text, 15, threads), s.accepted)
      << (s.text ? s.text : "(unset)");
  if (s.accepted) {
    EXPECT_EQ(threads, s.threads);
  }
}

// The text 015 must be read as decimal 15; as octal it would be 13.
INSTANTIATE_TEST_SUITE_P(
    Values, ThreadSettingTest,
    ::testing::Values(Setting{nullptr, true, 1}, Setting{"", true, 1},
                      Setting{"1", true, 1}, Setting{"0", true, 15},
                      Setting{"00", true, 15}, Setting{"7", true, 7},
                      Setting{"015", true, 15}, Setting{"1024", true, 1024},
                      Setting{"1025", false, 0},
                      Setting{"99999999999", false, 0}, Setting{"-2", false, 0},
                      Setting{"+2", false, 0}, Setting{" 2", false, 0},
                      Setting{"2 ", false, 0}, Setting{"two", false, 0},
                      Setting{"2.0", false, 0}, Setting{"0x4", false, 0}));

TEST(ThreadSetting, MessageNamesTheValueAndTheRange) {
  EXPECT_EQ(thread_setting_message("two"),
            "BREVANTO_THREADS=two is not a thread count (0 for all "
            "processors, or 1 to 1024)");
}

TEST(ThreadSetting, ZeroTakesEveryAvailableProcessor) {
  // The final 1 lets setenv replace an inherited value.
  ASSERT_EQ(setenv("BREVANTO_THREADS", "0", 1), 0);
  EXPECT_EQ(read_thread_setting(), available_processors());
  ASSERT_EQ(unsetenv("BREVANTO_THREADS"), 0);
  EXPECT_EQ(read_thread_setting(), 1);
}

}  // namespace
}  // namespace brevanto
