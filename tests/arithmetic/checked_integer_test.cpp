// The checked integer at the edges of its tiers: a value one past the range
// of its type throws ArithmeticOverflow (the caller then starts again in the
// next wider tier), a value on the edge passes exact. Every primitive, in
// every tier it has, on one table; the expected values are decimal text, and
// every result is turned into text without the primitives under test.
#include "arithmetic/checked_integer.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace brevanto {
namespace {

// The ends of the 128-bit tier. Their decimal forms stand below as separate literals, so the
// expected text does not come from the code that computes with these values.
constexpr Wide kWideMax = std::numeric_limits<Wide>::max();
constexpr Wide kWideMin = std::numeric_limits<Wide>::min();
// The 64-bit edges are held as Wide on purpose: kMax64 + 1, kMin64 - 1 and kMax64 * 5 are then
// plain exact 128-bit arithmetic, where the same expressions in std::int64_t would overflow before
// a primitive under test was reached.
constexpr Wide kMax64 = INT64_MAX;
constexpr Wide kMin64 = INT64_MIN;
// The least positive value whose low 64 bits are all zero and whose high half is not, used to
// separate the two halves of a 128-bit number.
constexpr Wide kTwo64 = Wide(1) << 64;

// Stands for a thrown ArithmeticOverflow in the expected column and in the loop's catch. It cannot
// be confused with a result, since the results are digits, a minus sign or a colon.
const char* const kOverflow = "overflow";
const char* const kWideMaxText = "170141183460469231731687303715884105727";
const char* const kWideMinText = "-170141183460469231731687303715884105728";

// Takes the digits from the lowest up and puts each in front of the last. Zero needs its own line
// because the loop would not run and would leave an empty string.
std::string text(Unsigned m) {
  if (m == 0) return "0";
  std::string s;
  for (; m != 0; m /= 10) s.insert(s.begin(), static_cast<char>('0' + m % 10));
  return s;
}
// The magnitude is formed in unsigned arithmetic, modulo 2^128. For -2^127 a signed -v would
// overflow, while 0 - 2^127 modulo 2^128 is 2^127, the right magnitude.
std::string text(Wide v) {
  return v < 0 ? "-" + text(Unsigned(0) - static_cast<Unsigned>(v))
               : text(static_cast<Unsigned>(v));
}
std::string text(std::int64_t v) { return text(Wide(v)); }
// Takes the results of sign_of and the comparisons. Without an exact match for int the call would
// be ambiguous, as int converts equally well to the 64-bit and to the 128-bit types.
std::string text(int v) { return text(Wide(v)); }
// GMP prints its own integers, so this text does not depend on the primitives under test either.
std::string text(const Big& v) { return v.get_str(); }

Big big(const char* decimal) { return Big(decimal); }

// The high and low halves of a 256-bit product, as "high:low".
std::string product_256(Unsigned x, Unsigned y) {
  // multiply_256 hands back its result through the last two arguments; the product is high * 2^128
  // + low. The halves are printed separately because no type here holds 256 bits.
  Unsigned high = 0, low = 0;
  multiply_256(x, y, high, low);
  return text(high) + ":" + text(low);
}

struct Case {
  const char* what;
  // Run by the loop at the end of the test, not while the table is built, so that a throw is
  // caught and counted as this row's result.
  std::function<std::string()> op;
  std::string expected;  // decimal text, or kOverflow
};

// The 64-bit values of a dot product's operands.
std::string dot64(std::int64_t a0, std::int64_t a1, std::int64_t b0,
                  std::int64_t b1) {
  // The operands are two-element vectors, so the result is a0 * b0 + a1 * b1. In this tier the
  // products and their sum may pass 64 bits: INT64_MAX * 2 + INT64_MAX * -2 is 0 and must pass, as
  // just the final sum has to fit.
  const std::int64_t a[2] = {a0, a1};
  const std::int64_t b[2] = {b0, b1};
  return text(dot<std::int64_t>(a, b, 2));
}
// The same sum in the 128-bit tier. Here no wider machine type catches a product, so (2^127 - 1) *
// 2 + 0 * 0 overflows in its first product already.
std::string dot128(Wide a0, Wide a1, Wide b0, Wide b1) {
  const Wide a[2] = {a0, a1};
  const Wide b[2] = {b0, b1};
  return text(dot<Wide>(a, b, 2));
}

TEST(CheckedInteger, EveryPrimitiveAtTheEdgesOfItsTiers) {
  // The rows set the last value that passes beside the first that throws. 2^63 * 2^64 = 2^127 is
  // one past the maximum and throws, while -2^63 * 2^64 = -2^127 is the minimum and passes. In the
  // same way 0 - -2^127 throws but -1 - -2^127 = 2^127 - 1 passes. The lambdas capture nothing;
  // they use the constants above and literals.
  const std::vector<Case> cases{
      // narrow to 64 bits: both edges and one past each.
      {"narrow INT64_MIN - 1",
       [] { return text(narrow<std::int64_t>(kMin64 - 1)); }, kOverflow},
      {"narrow INT64_MIN", [] { return text(narrow<std::int64_t>(kMin64)); },
       "-9223372036854775808"},
      {"narrow INT64_MAX", [] { return text(narrow<std::int64_t>(kMax64)); },
       "9223372036854775807"},
      {"narrow INT64_MAX + 1",
       [] { return text(narrow<std::int64_t>(kMax64 + 1)); }, kOverflow},
      {"narrow -2^127", [] { return text(narrow<std::int64_t>(kWideMin)); },
       kOverflow},
      {"narrow 2^127 - 1", [] { return text(narrow<std::int64_t>(kWideMax)); },
       kOverflow},
      {"narrow -1", [] { return text(narrow<std::int64_t>(-1)); }, "-1"},
      // narrow to 128 bits keeps every value; to GMP too.
      {"narrow128 -2^127", [] { return text(narrow<Wide>(kWideMin)); },
       kWideMinText},
      {"narrow128 2^127 - 1", [] { return text(narrow<Wide>(kWideMax)); },
       kWideMaxText},
      {"narrow GMP -2^127", [] { return text(narrow<Big>(kWideMin)); },
       kWideMinText},
      {"narrow GMP of a GMP 2^200",
       [] { return text(narrow<Big>(Big(Big(1) << 200))); },
       "1606938044258990275541962092341162602522202993782792835301376"},
      // widen: 64 -> 128 bits and 64 / 128 bits -> GMP, at every edge of
      // the two halves of a 128-bit value.
      {"widen128 INT64_MIN",
       [] { return text(widen<Wide>(std::int64_t{INT64_MIN})); },
       "-9223372036854775808"},
      {"widenGMP INT64_MIN",
       [] { return text(widen<Big>(std::int64_t{INT64_MIN})); },
       "-9223372036854775808"},
      {"widenGMP INT64_MAX",
       [] { return text(widen<Big>(std::int64_t{INT64_MAX})); },
       "9223372036854775807"},
      {"widenGMP INT64_MIN - 1", [] { return text(widen<Big>(kMin64 - 1)); },
       "-9223372036854775809"},
      {"widenGMP INT64_MAX + 1", [] { return text(widen<Big>(kMax64 + 1)); },
       "9223372036854775808"},
      {"widenGMP 2^64 - 1", [] { return text(widen<Big>(kTwo64 - 1)); },
       "18446744073709551615"},
      {"widenGMP 2^64", [] { return text(widen<Big>(kTwo64)); },
       "18446744073709551616"},
      {"widenGMP -2^64", [] { return text(widen<Big>(-kTwo64)); },
       "-18446744073709551616"},
      {"widenGMP -2^64 - 1", [] { return text(widen<Big>(-kTwo64 - 1)); },
       "-18446744073709551617"},
      {"widenGMP -2^127", [] { return text(widen<Big>(kWideMin)); },
       kWideMinText},
      {"widenGMP 2^127 - 1", [] { return text(widen<Big>(kWideMax)); },
       kWideMaxText},
      // Products of two 64-bit factors are exact in 128 bits.
      {"INT64_MIN * INT64_MIN", [] { return text(wmul(INT64_MIN, INT64_MIN)); },
       "85070591730234615865843651857942052864"},
      {"INT64_MIN * INT64_MAX", [] { return text(wmul(INT64_MIN, INT64_MAX)); },
       "-85070591730234615856620279821087277056"},
      {"INT64_MAX * INT64_MAX", [] { return text(wmul(INT64_MAX, INT64_MAX)); },
       "85070591730234615847396907784232501249"},
      // Products of 128-bit factors, checked.
      {"2^63 * 2^64", [] { return text(wmul(Wide(1) << 63, kTwo64)); },
       kOverflow},
      {"-2^63 * 2^64", [] { return text(wmul(-(Wide(1) << 63), kTwo64)); },
       kWideMinText},
      {"-2^127 * -1", [] { return text(wmul(kWideMin, Wide(-1))); }, kOverflow},
      {"-2^127 * 1", [] { return text(wmul(kWideMin, Wide(1))); },
       kWideMinText},
      {"(2^127 - 1) * -1", [] { return text(wmul(kWideMax, Wide(-1))); },
       "-170141183460469231731687303715884105727"},
      {"(2^127 - 1) * 2", [] { return text(wmul(kWideMax, Wide(2))); },
       kOverflow},
      {"(INT64_MAX + 1) * (INT64_MAX + 1)",
       [] { return text(wmul(kMax64 + 1, kMax64 + 1)); },
       "85070591730234615865843651857942052864"},
      {"(INT64_MIN - 1) * (INT64_MIN - 1)",
       [] { return text(wmul(kMin64 - 1, kMin64 - 1)); },
       "85070591730234615884290395931651604481"},
      {"(INT64_MIN - 1) * 2^64", [] { return text(wmul(kMin64 - 1, kTwo64)); },
       kOverflow},
      // Sums.
      {"(2^127 - 1) + 1", [] { return text(wadd(kWideMax, 1)); }, kOverflow},
      {"(2^127 - 1) + 0", [] { return text(wadd(kWideMax, 0)); }, kWideMaxText},
      {"-2^127 + -1", [] { return text(wadd(kWideMin, -1)); }, kOverflow},
      {"-2^127 + (2^127 - 1)", [] { return text(wadd(kWideMin, kWideMax)); },
       "-1"},
      {"-2^127 + -2^127", [] { return text(wadd(kWideMin, kWideMin)); },
       kOverflow},
      {"INT64_MAX + 1", [] { return text(wadd(kMax64, 1)); },
       "9223372036854775808"},
      {"INT64_MIN + -1", [] { return text(wadd(kMin64, -1)); },
       "-9223372036854775809"},
      // Differences.
      {"-2^127 - 1", [] { return text(wsub(kWideMin, 1)); }, kOverflow},
      {"0 - -2^127", [] { return text(wsub(0, kWideMin)); }, kOverflow},
      {"-1 - -2^127", [] { return text(wsub(-1, kWideMin)); }, kWideMaxText},
      {"(2^127 - 1) - -1", [] { return text(wsub(kWideMax, -1)); }, kOverflow},
      {"-2^127 - (2^127 - 1)", [] { return text(wsub(kWideMin, kWideMax)); },
       kOverflow},
      {"(2^127 - 1) - (2^127 - 1)",
       [] { return text(wsub(kWideMax, kWideMax)); }, "0"},
      {"INT64_MIN - 1", [] { return text(wsub(kMin64, 1)); },
       "-9223372036854775809"},
      // The GMP tier's operations pass every 128-bit edge.
      {"GMP (2^127 - 1) + 1",
       [] { return text(wadd(widen<Big>(kWideMax), Big(1))); },
       "170141183460469231731687303715884105728"},
      {"GMP -2^127 - 1",
       [] { return text(wsub(widen<Big>(kWideMin), Big(1))); },
       "-170141183460469231731687303715884105729"},
      {"GMP -2^127 * -1",
       [] { return text(wmul(widen<Big>(kWideMin), Big(-1))); },
       "170141183460469231731687303715884105728"},
      // accumulate: unchecked in a 64-bit computation (its sums stay far
      // inside 128 bits), checked in a 128-bit one.
      {"accumulate64 2^114 + 2^114",
       [] {
         // The template argument names the tier of the computation, not the type of the operands,
         // which are 128-bit in both tiers. The sum is 2^115, far beyond 64 bits, and must come
         // back whole and not narrowed.
         return text(accumulate<std::int64_t>(Wide(1) << 114, Wide(1) << 114));
       },
       "41538374868278621028243970633760768"},
      {"accumulate128 (2^127 - 1) + 1",
       [] { return text(accumulate<Wide>(kWideMax, 1)); }, kOverflow},
      {"accumulate128 -2^127 + -1",
       [] { return text(accumulate<Wide>(kWideMin, -1)); }, kOverflow},
      {"accumulate128 -2^127 + 0",
       [] { return text(accumulate<Wide>(kWideMin, 0)); }, kWideMinText},
      // dot: the sum is narrowed to the computation's type, on both sides.
      {"dot64 = INT64_MAX", [] { return dot64(INT64_MAX - 1, 1, 1, 1); },
       "9223372036854775807"},
      {"dot64 = INT64_MAX + 1", [] { return dot64(INT64_MAX, 1, 1, 1); },
       kOverflow},
      {"dot64 = INT64_MIN", [] { return dot64(INT64_MIN + 1, -1, 1, 1); },
       "-9223372036854775808"},
      {"dot64 = INT64_MIN - 1", [] { return dot64(INT64_MIN, -1, 1, 1); },
       kOverflow},
      {"dot64 product past 64 bits, sum back inside",
       [] { return dot64(INT64_MAX, INT64_MAX, 2, -2); }, "0"},
      {"dot128 = 2^127 - 1", [] { return dot128(kWideMax - 1, 1, 1, 1); },
       kWideMaxText},
      {"dot128 = 2^127", [] { return dot128(kWideMax, 1, 1, 1); }, kOverflow},
      {"dot128 = -2^127 - 1", [] { return dot128(kWideMin, -1, 1, 1); },
       kOverflow},
      {"dot128 product past 128 bits", [] { return dot128(kWideMax, 0, 2, 0); },
       kOverflow},
      // exact_quotient: the -1 divisor, the 64-bit division and the 128-bit
      // one on each side of their boundary.
      {"-2^127 / -1", [] { return text(exact_quotient(kWideMin, -1)); },
       kOverflow},
      {"(2^127 - 1) / -1", [] { return text(exact_quotient(kWideMax, -1)); },
       "-170141183460469231731687303715884105727"},
      {"INT64_MIN / -1", [] { return text(exact_quotient(kMin64, -1)); },
       "9223372036854775808"},
      {"INT64_MIN / 2", [] { return text(exact_quotient(kMin64, 2)); },
       "-4611686018427387904"},
      {"(INT64_MIN - 1) / 3",
       [] { return text(exact_quotient(kMin64 - 1, 3)); },
       "-3074457345618258603"},
      {"(INT64_MAX + 1) / 2^62",
       [] { return text(exact_quotient(kMax64 + 1, Wide(1) << 62)); }, "2"},
      {"-2^127 / (INT64_MAX + 1)",
       [] { return text(exact_quotient(kWideMin, kMax64 + 1)); },
       "-18446744073709551616"},
      {"-2^127 / -2^64", [] { return text(exact_quotient(kWideMin, -kTwo64)); },
       "9223372036854775808"},
      // ... and the 128-by-64-bit division: a past 64 bits, b and the
      // quotient inside.
      {"5 INT64_MAX / 5", [] { return text(exact_quotient(kMax64 * 5, 5)); },
       "9223372036854775807"},
      {"5 INT64_MAX / -5", [] { return text(exact_quotient(kMax64 * 5, -5)); },
       "-9223372036854775807"},
      {"-5 INT64_MAX / INT64_MAX",
       [] { return text(exact_quotient(-kMax64 * 5, kMax64)); }, "-5"},
      {"INT64_MAX^2 / INT64_MAX",
       [] { return text(exact_quotient(kMax64 * kMax64, kMax64)); },
       "9223372036854775807"},
      {"INT64_MAX^2 / -INT64_MAX",
       [] { return text(exact_quotient(kMax64 * kMax64, -kMax64)); },
       "-9223372036854775807"},
      {"-3 2^63 / 3 (quotient -2^63)",
       [] { return text(exact_quotient(kMin64 * 3, 3)); },
       "-9223372036854775808"},
      {"3 2^63 / -3 (quotient -2^63)",
       [] { return text(exact_quotient(-kMin64 * 3, -3)); },
       "-9223372036854775808"},
      {"2^126 / INT64_MIN (quotient -2^63)",
       [] { return text(exact_quotient(kMin64 * kMin64, kMin64)); },
       "-9223372036854775808"},
      {"2^126 / 2 (quotient past 64 bits)",
       [] { return text(exact_quotient(kMin64 * kMin64, 2)); },
       "42535295865117307932921825928971026432"},
      {"GMP -2^127 / -1",
       [] { return text(exact_quotient(widen<Big>(kWideMin), Big(-1))); },
       "170141183460469231731687303715884105728"},
      {"GMP 2^200 / -2^100",
       [] {
         // The outer Big(...) evaluates gmpxx's lazy shift and negation. Without it the arguments
         // would have expression types, not Big, for the template to be matched against. The
         // quotient is -2^100.
         return text(exact_quotient(Big(Big(1) << 200), Big(-(Big(1) << 100))));
       },
       "-1267650600228229401496703205376"},
      // sign_of, fits_64, magnitude, to_64.
      {"sign -2^127", [] { return text(sign_of(kWideMin)); }, "-1"},
      {"sign 2^127 - 1", [] { return text(sign_of(kWideMax)); }, "1"},
      {"sign 0", [] { return text(sign_of(Wide(0))); }, "0"},
      {"sign GMP -2^200", [] { return text(sign_of(Big(-(Big(1) << 200)))); },
       "-1"},
      {"fits_64 INT64_MIN - 1", [] { return text(int{fits_64(kMin64 - 1)}); },
       "0"},
      {"fits_64 INT64_MIN", [] { return text(int{fits_64(kMin64)}); }, "1"},
      {"fits_64 INT64_MAX", [] { return text(int{fits_64(kMax64)}); }, "1"},
      {"fits_64 INT64_MAX + 1", [] { return text(int{fits_64(kMax64 + 1)}); },
       "0"},
      {"magnitude -2^127", [] { return text(magnitude(kWideMin)); },
       "170141183460469231731687303715884105728"},
      {"magnitude INT64_MIN", [] { return text(magnitude(kMin64)); },
       "9223372036854775808"},
      {"magnitude_64 INT64_MIN",
       [] { return text(Unsigned(magnitude_64(INT64_MIN))); },
       "9223372036854775808"},
      {"magnitude_64 -INT64_MAX",
       [] { return text(Unsigned(magnitude_64(-INT64_MAX))); },
       "9223372036854775807"},
      {"to_64 INT64_MIN", [] { return text(to_64(kMin64)); },
       "-9223372036854775808"},
      {"to_64 GMP INT64_MAX", [] { return text(to_64(widen<Big>(kMax64))); },
       "9223372036854775807"},
      // multiply_256: the largest factors, and carries out of the middle.
      {"(2^128 - 1)^2", [] { return product_256(~Unsigned(0), ~Unsigned(0)); },
       "340282366920938463463374607431768211454:1"},
      {"2^127 * 2", [] { return product_256(Unsigned(1) << 127, 2); }, "1:0"},
      {"(2^64 + 1) (2^64 - 1)",
       [] { return product_256(Unsigned(kTwo64) + 1, Unsigned(kTwo64) - 1); },
       "0:340282366920938463463374607431768211455"},
      // compare_products: sign(a b - c d), in 128 bits while every factor
      // fits in 64, else in 256-bit magnitudes.
      {"INT64_MAX^2 vs INT64_MIN^2",
       [] { return text(compare_products(kMax64, kMax64, kMin64, kMin64)); },
       "-1"},
      {"INT64_MIN INT64_MAX vs INT64_MAX INT64_MIN",
       [] { return text(compare_products(kMin64, kMax64, kMax64, kMin64)); },
       "0"},
      {"(INT64_MAX + 1)^2 vs INT64_MIN^2",
       [] {
         // INT64_MAX + 1 = 2^63 no longer fits in 64 bits while INT64_MIN = -2^63 does, so this
         // row takes the wide path. Both squares are 2^126, and the two minus signs on the right
         // must cancel for the answer 0.
         return text(compare_products(kMax64 + 1, kMax64 + 1, kMin64, kMin64));
       },
       "0"},
      {"(INT64_MIN - 1)^2 vs INT64_MIN^2",
       [] {
         // (2^63 + 1)^2 = 2^126 + 2^64 + 1, so the left side is larger although its factors are
         // the smaller numbers.
         return text(compare_products(kMin64 - 1, kMin64 - 1, kMin64, kMin64));
       },
       "1"},
      {"(2^127 - 1)^2 vs (-2^127)^2",
       [] {
         // In halves of 128 bits, 2^254 is 2^126 : 0 and (2^127 - 1)^2 = 2^254 - 2^128 + 1 is
         // (2^126 - 1) : 1. The high halves must decide; the low halves alone would give the
         // opposite answer.
         return text(compare_products(kWideMax, kWideMax, kWideMin, kWideMin));
       },
       "-1"},
      {"-2^127 (2^127 - 1) vs (2^127 - 1) -2^127",
       [] {
         // The same negative product with its factors exchanged: the order of the factors and the
         // place of the minus sign must not matter.
         return text(compare_products(kWideMin, kWideMax, kWideMax, kWideMin));
       },
       "0"},
      {"-2^127 2^127-1 vs -(2^127 - 1)^2",
       [] {
         // Both products are negative, so the order of the magnitudes has to be turned round:
         // 2^127 * (2^127 - 1) is the larger magnitude, and the left side is therefore the smaller
         // value.
         return text(compare_products(kWideMin, kWideMax, -kWideMax, kWideMax));
       },
       "-1"},
      {"-2^127 * 0 vs 1 * 1",
       [] { return text(compare_products(kWideMin, 0, 1, 1)); }, "-1"},
      {"2^64 (2^64 + 1) vs (2^64 + 1) 2^64 - low bits only",
       [] {
         // Both sides are 2^128 + 2^64, with a nonzero part in the high and in the low half, so
         // equality needs both halves to agree.
         return text(compare_products(kTwo64, kTwo64 + 1, kTwo64 + 1, kTwo64));
       },
       "0"},
      {"2^64 (2^64 + 1) vs (2^64 - 1) (2^64 + 2)",
       [] {
         // The right side is 2^128 + 2^64 - 2. The high halves are both 1, and the answer comes
         // from the low halves, 2^64 against 2^64 - 2.
         return text(
             compare_products(kTwo64, kTwo64 + 1, kTwo64 - 1, kTwo64 + 2));
       },
       "1"},
      {"GMP 2^200 vs (2^100 + 1)^2",
       [] {
         // With p = 2^100 the right side is p^2 + 2p + 1, larger than p^2 by 2^101 + 1. Neither
         // product fits in 128 bits, which the GMP tier must not mind.
         const Big p = Big(1) << 100;
         return text(compare_products(Big(p), p, Big(p + 1), Big(p + 1)));
       },
       "-1"},
      // sign_of_sum in a scratch integer.
      {"sign GMP 2^200 + -2^200",
       [] {
         // The caller supplies the integer that sign_of_sum may work in. The two terms cancel
         // completely here, so the sign is 0.
         Big scratch;
         const Big p = Big(1) << 200;
         return text(sign_of_sum(p, Big(-p), scratch));
       },
       "0"},
      {"sign GMP -2^200 + (2^200 - 1)",
       [] {
         // The scratch integer starts with an old value on purpose. The sum is -1; if 12345 leaked
         // into it the sign would turn positive, so the row shows that leftovers do not count.
         Big scratch = big("12345");
         const Big p = Big(1) << 200;
         return text(sign_of_sum(Big(-p), Big(p - 1), scratch));
       },
       "-1"},
  };
  for (const Case& c : cases) {
    std::string got;
    // Just ArithmeticOverflow is turned into text. An exception of an unrelated type leaves the
    // loop and fails the test, so an internal error cannot pass for an expected overflow.
    try {
      got = c.op();
    } catch (const ArithmeticOverflow&) {
      got = kOverflow;
    }
    EXPECT_EQ(got, c.expected) << c.what;
  }
}

// Division by multiplication with the inverse: the exact quotient when it
// fits in 64 bits, else no answer (a remainder, or a quotient past 64
// bits), at the edges of the divisor and of the quotient.
TEST(CheckedInteger, ExactDivisorAnswersOnlyExactSixtyFourBitQuotients) {
  // One division a / b. The field q has a meaning just in rows where answers is true; in the
  // others its 0 is a filler and is not compared.
  struct DivisorCase {
    Wide a;
    std::int64_t b;
    bool answers;
    std::int64_t q;
  };
  // The rows without an answer are of two kinds. 14 / 4 and 2^126 / INT64_MAX leave a remainder,
  // the latter 1, since 2^126 = (2^63 - 1)(2^63 + 1) + 1. 12 * 2^64 / 12 is exact but gives 2^64;
  // the low 64 bits of that dividend are all zero, so judging by them alone would suggest the
  // quotient 0. Even divisors such as 12 and 2^62 matter because an even number has no inverse
  // modulo 2^64.
  const std::vector<DivisorCase> cases{
      {kMax64 * 3, 3, true, INT64_MAX},
      {kMax64 * 3, -3, true, -INT64_MAX},
      {kMin64 * 3, 3, true, INT64_MIN},
      {kMin64 * 3, -3, false, 0},  // 2^63
      {kMax64 * 3 + 1, 3, false, 0},
      {kMin64 * kMin64, INT64_MIN, true, INT64_MIN},
      {kMin64 * kMin64, INT64_MAX, false, 0},
      {kMax64 * kMax64, INT64_MAX, true, INT64_MAX},
      {kMax64 * kMax64, -INT64_MAX, true, -INT64_MAX},
      {kMin64, INT64_MIN, true, 1},
      {kMin64, -1, false, 0},  // 2^63
      {kMin64 + 1, -1, true, INT64_MAX},
      {kTwo64 * 12, 12, false, 0},  // 2^64
      {kTwo64 * 6, 12, false, 0},   // 2^63
      {-kTwo64 * 6, 12, true, INT64_MIN},
      {kTwo64 * 3, std::int64_t{1} << 62, true, 12},
      {kTwo64 * 3 + 2, std::int64_t{1} << 62, false, 0},
      {Wide(0), 7, true, 0},
      {Wide(14), 4, false, 0},
      {kWideMax, 1, false, 0},
      {kWideMin, 2, false, 0},
  };
  for (const DivisorCase& c : cases) {
    // The divisor is set up from b alone, before a dividend is known; quotient then reports
    // through its return value whether q holds an answer.
    const ExactDivisor divisor(c.b);
    // No row expects 12345, so a call that claims an answer without writing q is noticed.
    std::int64_t q = 12345;
    const bool answers = divisor.quotient(c.a, q);
    EXPECT_EQ(answers, c.answers) << text(c.a) << " / " << c.b;
    // The quotient is compared just when both sides say there is one. A disagreement about that
    // has already been reported by the line above.
    if (answers && c.answers) {
      EXPECT_EQ(q, c.q) << text(c.a) << " / " << c.b;
    }
  }
}

// A remainder in an exact quotient is an internal error, in either machine
// division and in GMP.
TEST(CheckedInteger, AnInexactQuotientIsAnInternalError) {
  // Dividend and divisor both fit in 64 bits; the remainder is 1.
  EXPECT_THROW(exact_quotient(Wide(7), Wide(2)), Error);
  // The dividend, -2^63 - 1, is one past 64 bits and odd, so dividing it by 2 leaves a remainder.
  EXPECT_THROW(exact_quotient(kMin64 - 1, Wide(2)), Error);
  // Here the divisor itself is past 64 bits. 2^127 - 1 = (2^63 - 1) * 2^64 + (2^64 - 1), the
  // largest remainder this divisor can leave.
  EXPECT_THROW(exact_quotient(kWideMax, kTwo64), Error);
  EXPECT_THROW(exact_quotient(kMax64 * 5 + 1, Wide(5)), Error);
  // The truncated quotient is INT64_MAX, which fits in 64 bits, with remainder -4, the largest in
  // magnitude for a divisor of -5. A quotient inside the range is thus not enough; the remainder
  // has to be checked too.
  EXPECT_THROW(exact_quotient(-kMax64 * 5 - 4, Wide(-5)), Error);
  // The GMP division must refuse a remainder as well: 7 / -2 truncates to -3 and leaves 1.
  EXPECT_THROW(exact_quotient(Big(7), Big(-2)), Error);
}

}  // namespace
}  // namespace brevanto
