// Negation, the two divisions and the narrowing of GMP integers at the edges
// of the checked integer's tiers: the least value of a machine tier has no
// negative and no quotient by -1; floor and truncation differ exactly on
// negative inexact quotients; a GMP integer narrows to a machine tier
// exactly when it fits there.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "arithmetic/checked_integer.hpp"

namespace brevanto {
namespace {

// The two ends of the 128-bit tier. The negative end is one larger in magnitude, which is why
// negating it or dividing it by -1 has no 128-bit result.
constexpr Wide kWideMax = std::numeric_limits<Wide>::max();
constexpr Wide kWideMin = std::numeric_limits<Wide>::min();

// The cast selects mpz_class's constructor from long, which keeps the value exact where long has
// 64 bits.
std::string text(std::int64_t v) { return Big(static_cast<long>(v)).get_str(); }
// This goes through widen<Big>, so the text of a 128-bit result depends on that conversion too;
// checked_integer_test.cpp compares it with fixed digits.
std::string text(Wide v) { return widen<Big>(v).get_str(); }
std::string text(const Big& v) { return v.get_str(); }

TEST(CheckedDivision, NegationAndQuotientsAtTheEdgesOfEachTier) {
  using I = std::int64_t;
  const I min64 = INT64_MIN, max64 = INT64_MAX;
  const Big two200 = Big(1) << 200;
  // The operation is stored as a function and not as a result, so that an overflow is thrown
  // inside the loop's try block and not while the table is being built.
  struct Case {
    const char* what;
    std::function<std::string()> op;
    std::string expected;
  };
  // The lambdas capture min64, max64 and two200 by reference and so must run while these locals
  // are alive, as the loop below does. Truncation and floor part on -7 / 2 = -3.5, giving -3 and
  // -4; the exact -8 / 2 stays -4 under floor. INT64_MIN / INT64_MAX is just below -1, so its
  // floor is -2.
  const Case cases[] = {
      {"-(INT64_MIN)", [&] { return text(negated<I>(min64)); }, "overflow"},
      {"-(INT64_MIN + 1)", [&] { return text(negated<I>(min64 + 1)); },
       "9223372036854775807"},
      {"-(INT64_MAX)", [&] { return text(negated<I>(max64)); },
       "-9223372036854775807"},
      {"-(2^127 - 1)", [&] { return text(negated<Wide>(kWideMax)); },
       "-170141183460469231731687303715884105727"},
      {"-(-2^127)", [&] { return text(negated<Wide>(kWideMin)); }, "overflow"},
      {"-(-2^200)", [&] { return text(negated<Big>(Big(-two200))); },
       two200.get_str()},
      {"INT64_MIN / -1", [&] { return text(quotient<I>(min64, -1)); },
       "overflow"},
      {"(INT64_MIN + 1) / -1", [&] { return text(quotient<I>(min64 + 1, -1)); },
       "9223372036854775807"},
      {"INT64_MIN / 1", [&] { return text(quotient<I>(min64, 1)); },
       "-9223372036854775808"},
      {"-2^127 / -1", [&] { return text(quotient<Wide>(kWideMin, -1)); },
       "overflow"},
      {"-2^127 / 2", [&] { return text(quotient<Wide>(kWideMin, 2)); },
       "-85070591730234615865843651857942052864"},
      {"-7 / 2 truncated", [&] { return text(quotient<I>(-7, 2)); }, "-3"},
      {"-7 / -2 truncated", [&] { return text(quotient<I>(-7, -2)); }, "3"},
      {"GMP -7 / 2 truncated",
       [&] { return text(quotient<Big>(Big(-7), Big(2))); }, "-3"},
      {"floor(-7 / 2)", [&] { return text(floor_quotient<I>(-7, 2)); }, "-4"},
      {"floor(7 / 2)", [&] { return text(floor_quotient<I>(7, 2)); }, "3"},
      {"floor(-8 / 2)", [&] { return text(floor_quotient<I>(-8, 2)); }, "-4"},
      {"floor(INT64_MIN / 3)",
       [&] { return text(floor_quotient<I>(min64, 3)); },
       "-3074457345618258603"},
      {"floor(INT64_MIN / INT64_MAX)",
       [&] { return text(floor_quotient<I>(min64, max64)); }, "-2"},
      {"floor(INT64_MAX / INT64_MAX)",
       [&] { return text(floor_quotient<I>(max64, max64)); }, "1"},
      {"floor(-2^127 / 3)",
       [&] { return text(floor_quotient<Wide>(kWideMin, 3)); },
       "-56713727820156410577229101238628035243"},
      {"floor(-(2^127 - 1) / 2^127 - 1)",
       [&] { return text(floor_quotient<Wide>(-kWideMax, kWideMax)); }, "-1"},
      {"GMP floor((-2^200 - 1) / 2^100)",
       [&] {
         // The exact value is -2^100 - 2^-100, so the floor is one below -2^100. The outer
         // Big(...) turns gmpxx's unevaluated expressions into integers.
         return text(floor_quotient<Big>(Big(-two200 - 1), Big(Big(1) << 100)));
       },
       "-1267650600228229401496703205377"},
  };
  for (const Case& c : cases) {
    std::string got;
    // The try block is inside the loop, so an overflow becomes the text of its own row and the
    // remaining rows still run.
    try {
      got = c.op();
    } catch (const ArithmeticOverflow&) {
      got = "overflow";
    }
    EXPECT_EQ(got, c.expected) << c.what;
  }
}

TEST(CheckedNarrowing, GmpIntegersIntoEachTier) {
  // Tier 64 or 128 selects a machine type; other numbers mean GMP. The return type is spelled out
  // because the branches return both std::string and a string literal, which could not be deduced
  // as one type.
  const auto narrowed = [](const char* decimal, int tier) -> std::string {
    // The value is built from decimal text because the rows reach past what a machine integer can
    // hold.
    const Big v(decimal);
    try {
      if (tier == 64) return text(narrow<std::int64_t>(v));
      if (tier == 128) return text(narrow<Wide>(v));
      return text(narrow<Big>(v));
    } catch (const ArithmeticOverflow&) {
      return "overflow";
    }
  };
  const char* const max64 = "9223372036854775807";
  const char* const min64 = "-9223372036854775808";
  const char* const max128 = "170141183460469231731687303715884105727";
  const char* const min128 = "-170141183460469231731687303715884105728";
  // The low 128 bits of 2^128 are all zero, so a narrowing that merely cut off the high part would
  // return 0 here instead of throwing. 2^64 plays the same part for the 64-bit tier.
  const char* const two128 = "340282366920938463463374607431768211456";
  struct Case {
    const char* value;
    const char* in64;
    const char* in128;
  };
  // Each edge stands next to the first value beyond it, on the positive and on the negative side.
  // A value that overflows 64 bits may still pass in 128, so the two columns are independent.
  const Case cases[] = {
      {"0", "0", "0"},
      {"-1", "-1", "-1"},
      {max64, max64, max64},
      {"9223372036854775808", "overflow", "9223372036854775808"},
      {min64, min64, min64},
      {"-9223372036854775809", "overflow", "-9223372036854775809"},
      {"18446744073709551616", "overflow", "18446744073709551616"},
      {max128, "overflow", max128},
      {"170141183460469231731687303715884105728", "overflow", "overflow"},
      {min128, "overflow", min128},
      {"-170141183460469231731687303715884105729", "overflow", "overflow"},
      {two128, "overflow", "overflow"},
      {"-340282366920938463463374607431768211457", "overflow", "overflow"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(narrowed(c.value, 64), c.in64) << c.value;
    EXPECT_EQ(narrowed(c.value, 128), c.in128) << c.value;
    // Narrowing to GMP has no range to leave, so the text must come back unchanged.
    EXPECT_EQ(narrowed(c.value, 0), c.value) << c.value;
  }
}

}  // namespace
}  // namespace brevanto
