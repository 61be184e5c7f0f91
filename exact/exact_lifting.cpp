/*
 * Turns doubles into integers without rounding, in three passes. Each value is split into an odd
 * mantissa and an exponent, all are shifted by the same power of two, and the minimum of each
 * support is then subtracted.
 */
#include "exact/exact_lifting.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

#include "arithmetic/checked_integer.hpp"
#include "common/fatal.hpp"

namespace brevanto {

void exact_lifting(int n, CIVec first_labels, CIVec last_labels,
                   int point_count, CDVec lifting, ExactLifting& out) {
  // value = mantissa 2^exponent, the mantissa an odd integer below 2^53.
  std::vector<std::int64_t> mantissa(static_cast<std::size_t>(point_count));
  std::vector<long> exponent(static_cast<std::size_t>(point_count), 0);
  long least = std::numeric_limits<long>::max();
  for (int j = 1; j <= point_count; ++j) {
    const double v = lifting(j);
    if (!std::isfinite(v)) fatal_internal("a lifting value is not finite");
    std::int64_t m = 0;
    long e = 0;
    if (v != 0.0) {
      int binary = 0;
      const double f = std::frexp(v, &binary);  // v = f 2^binary
      // As 0.5 <= |f| < 1, scaling by 2^53 gives an integer. For v = 0.75, m = 3 * 2^51 and e =
      // -53, which the loop reduces to m = 3, e = -2.
      m = static_cast<std::int64_t>(std::ldexp(f, 53));
      e = static_cast<long>(binary) - 53;
      while ((m & 1) == 0) {
        m /= 2;
        ++e;
      }
      if (e < least) least = e;
    }
    mantissa[j - 1] = m;
    exponent[j - 1] = e;
  }
  // Zeros never lower least, so it keeps its initial maximum only when all values are 0.
  out.shift = least == std::numeric_limits<long>::max() ? 0 : -least;
  out.weights.assign(static_cast<std::size_t>(point_count), mpz_class(0));
  for (int j = 1; j <= point_count; ++j) {
    mpz_class& w = out.weights[j - 1];
    if (mantissa[j - 1] == 0) continue;
    w = widen<Big>(mantissa[j - 1]);
    // The shift count cannot be negative, since no exponent is below least. Values 0.75 and 2 have
    // exponents -2 and 1, so shift = 2 gives 3 and 8.
    w <<= static_cast<mp_bitcnt_t>(exponent[j - 1] + out.shift);
  }
  for (int k = 1; k <= n; ++k) {
    if (first_labels(k) > last_labels(k)) continue;
    mpz_class low = out.weights[first_labels(k) - 1];
    for (int j = first_labels(k) + 1; j <= last_labels(k); ++j) {
      if (out.weights[j - 1] < low) low = out.weights[j - 1];
    }
    for (int j = first_labels(k); j <= last_labels(k); ++j) {
      out.weights[j - 1] -= low;
    }
  }
}

}  // namespace brevanto
