// The checked primitives of the traversal at the edges of their ranges: a
// value one past the range throws ArithmeticOverflow (the traversal then
// starts again in the next wider tier), a value on the edge passes exact.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "homotopy/traversal.hpp"

namespace brevanto {
namespace {

// Signed 128-bit edges, -2^127 and 2^127 - 1. The range is lopsided, which several cases rely on:
// -2^63 * 2^64 lands exactly on the minimum and passes, while 2^63 * 2^64 is one past the maximum
// and throws.
constexpr Wide kWideMax = std::numeric_limits<Wide>::max();
constexpr Wide kWideMin = std::numeric_limits<Wide>::min();
// The 64-bit edges are held as Wide so that kMax64 + 1 and kMin64 - 1 are computed in 128 bits. In
// 64-bit arithmetic these expressions would overflow before the checked function saw them.
constexpr Wide kMax64 = INT64_MAX;
constexpr Wide kMin64 = INT64_MIN;

// A 128-bit value as text (for the failure messages).
std::string text(Wide v) {
  // The digit loop below emits nothing for zero, so zero needs its own return.
  if (v == 0) return "0";
  const bool negative = v < 0;
  // The magnitude is taken in unsigned arithmetic because -v overflows for -2^127. Here 0 - (2^128
  // - 2^127) wraps to 2^127, the right magnitude.
  unsigned __int128 m = negative ? 0 - static_cast<unsigned __int128>(v) : v;
  std::string s;
  // Digits come out lowest first, so each goes in at the front: 120 yields "0", then "20", then
  // "120".
  for (; m != 0; m /= 10) s.insert(s.begin(), static_cast<char>('0' + m % 10));
  return negative ? "-" + s : s;
}

struct Case {
  std::string what;
  // Deferred, so that the operation runs inside the try block of the loop and not while the table
  // is being built.
  std::function<Wide()> op;
  bool overflows;
  // Rows that expect a throw put 0 here, and it is never compared.
  Wide value;  // when it does not overflow
};

TEST(CheckedArithmetic, EdgesOfTheSixtyFourAndOneHundredTwentyEightBitRanges) {
  // Expected values are computed with plain Wide operators, so each must itself fit in 128 bits:
  // (kMin64 - 1) squared is 2^126 + 2^64 + 1, which does.
  const std::vector<Case> cases{
      // narrow to 64 bits: both edges and one past each.
      {"narrow INT64_MIN - 1",
       [] { return Wide(narrow<std::int64_t>(kMin64 - 1)); }, true, 0},
      {"narrow INT64_MIN", [] { return Wide(narrow<std::int64_t>(kMin64)); },
       false, kMin64},
      {"narrow INT64_MAX", [] { return Wide(narrow<std::int64_t>(kMax64)); },
       false, kMax64},
      {"narrow INT64_MAX + 1",
       [] { return Wide(narrow<std::int64_t>(kMax64 + 1)); }, true, 0},
      {"narrow -2^127", [] { return Wide(narrow<std::int64_t>(kWideMin)); },
       true, 0},
      {"narrow 2^127 - 1", [] { return Wide(narrow<std::int64_t>(kWideMax)); },
       true, 0},
      {"narrow -1", [] { return Wide(narrow<std::int64_t>(-1)); }, false, -1},
      // narrow to 128 bits keeps every value.
      {"narrow128 -2^127", [] { return narrow<Wide>(kWideMin); }, false,
       kWideMin},
      {"narrow128 2^127 - 1", [] { return narrow<Wide>(kWideMax); }, false,
       kWideMax},
      // Products of two 64-bit factors are exact in 128 bits.
      {"INT64_MIN * INT64_MIN", [] { return wmul(INT64_MIN, INT64_MIN); },
       false, Wide(1) << 126},
      {"INT64_MIN * INT64_MAX", [] { return wmul(INT64_MIN, INT64_MAX); },
       false, kMin64 * kMax64},
      {"INT64_MAX * INT64_MAX", [] { return wmul(INT64_MAX, INT64_MAX); },
       false, kMax64 * kMax64},
      // Products of 128-bit factors, checked.
      {"2^63 * 2^64", [] { return wmul(Wide(1) << 63, Wide(1) << 64); }, true,
       0},
      {"-2^63 * 2^64", [] { return wmul(-(Wide(1) << 63), Wide(1) << 64); },
       false, kWideMin},
      {"-2^127 * -1", [] { return wmul(kWideMin, Wide(-1)); }, true, 0},
      {"-2^127 * 1", [] { return wmul(kWideMin, Wide(1)); }, false, kWideMin},
      {"(2^127 - 1) * -1", [] { return wmul(kWideMax, Wide(-1)); }, false,
       -kWideMax},
      {"(2^127 - 1) * 2", [] { return wmul(kWideMax, Wide(2)); }, true, 0},
      {"(INT64_MAX + 1) * (INT64_MAX + 1)",
       [] { return wmul(kMax64 + 1, kMax64 + 1); }, false, Wide(1) << 126},
      {"(INT64_MIN - 1) * (INT64_MIN - 1)",
       [] { return wmul(kMin64 - 1, kMin64 - 1); }, false,
       (kMin64 - 1) * (kMin64 - 1)},
      {"(INT64_MIN - 1) * 2^64", [] { return wmul(kMin64 - 1, Wide(1) << 64); },
       true, 0},
      // Sums.
      {"(2^127 - 1) + 1", [] { return wadd(kWideMax, 1); }, true, 0},
      {"(2^127 - 1) + 0", [] { return wadd(kWideMax, 0); }, false, kWideMax},
      {"-2^127 + -1", [] { return wadd(kWideMin, -1); }, true, 0},
      {"-2^127 + (2^127 - 1)", [] { return wadd(kWideMin, kWideMax); }, false,
       -1},
      {"-2^127 + -2^127", [] { return wadd(kWideMin, kWideMin); }, true, 0},
      {"INT64_MAX + 1", [] { return wadd(kMax64, 1); }, false, kMax64 + 1},
      {"INT64_MIN + -1", [] { return wadd(kMin64, -1); }, false, kMin64 - 1},
      // Differences.
      {"-2^127 - 1", [] { return wsub(kWideMin, 1); }, true, 0},
      {"0 - -2^127", [] { return wsub(0, kWideMin); }, true, 0},
      {"-1 - -2^127", [] { return wsub(-1, kWideMin); }, false, kWideMax},
      {"(2^127 - 1) - -1", [] { return wsub(kWideMax, -1); }, true, 0},
      {"-2^127 - (2^127 - 1)", [] { return wsub(kWideMin, kWideMax); }, true,
       0},
      {"(2^127 - 1) - (2^127 - 1)", [] { return wsub(kWideMax, kWideMax); },
       false, 0},
      {"INT64_MIN - 1", [] { return wsub(kMin64, 1); }, false, kMin64 - 1},
  };
  for (const Case& c : cases) {
    // Both are reset for each case, so a throw in one row cannot carry over to the next.
    bool threw = false;
    Wide got = 0;
    try {
      got = c.op();
    } catch (const ArithmeticOverflow&) {
      // Only ArithmeticOverflow counts as the expected outcome; an exception of another type
      // leaves the loop and the remaining rows do not run.
      threw = true;
    }
    EXPECT_EQ(threw, c.overflows) << c.what;
    // After a throw got is still 0, which would match a row whose true result is 0, such as (2^127
    // - 1) - (2^127 - 1). The value is therefore compared only when the operation returned and was
    // meant to.
    if (!threw && !c.overflows) {
      // Compared as a bool with the message built by text(), since standard streams define no
      // output for 128-bit integers.
      EXPECT_TRUE(got == c.value)
          << c.what << ": " << text(got) << ", expected " << text(c.value);
    }
  }
}

}  // namespace
}  // namespace brevanto
