// Checked integer arithmetic in three tiers: 64-bit integers, 128-bit
// integers (Wide) and GMP integers (Big). A computation runs in the narrowest
// tier first; an operation that leaves the range of its tier throws
// ArithmeticOverflow, and the caller starts again in the next wider one. The
// GMP tier never overflows.
//
// Sums and products of a tier are formed in its Accumulator (128 bits for the
// machine tiers) and stored back through narrow, which checks. A value moves
// to a wider tier only through widen.
//
// Every definition here has internal linkage, deliberately: each translation
// unit that includes this header compiles its own copies, so the GMP tier's
// instantiations (compiled in their own file) do not change how the
// machine-integer tiers are inlined and optimized in theirs.
#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <limits>
#include <type_traits>

#include "common/fatal.hpp"

namespace brevanto {

namespace {

// An operation of the exact arithmetic left the range of its type; the
// computation starts again in the next wider type.
struct ArithmeticOverflow {};

using Wide = __int128;
using Unsigned = unsigned __int128;

// The third tier: GMP integers, which never overflow. Its values allocate
// (a computation that passes 128 bits is rare, and slow anyway); the 64-bit
// and 128-bit tiers allocate nothing.
using Big = mpz_class;

template <class T>
constexpr bool kBig = std::is_same_v<T, Big>;

// The type of sums and products in a computation of type T: 128 bits for
// the machine-integer tiers, GMP integers for the GMP tier.
template <class T>
using Accumulator = std::conditional_t<kBig<T>, Big, Wide>;

// How a value of type V is handed to a function: by value for machine
// integers, by reference for GMP integers.
template <class V>
using ArgOf = std::conditional_t<kBig<V>, const Big&, V>;

// The one way to a wider tier: widen<To>(v) is v in type To (64 -> 128 bits,
// 64 or 128 bits -> GMP); exact, never throws.
template <class To>
inline To widen(std::int64_t v) {
  if constexpr (kBig<To>) {
    return Big(static_cast<long>(v));
  } else {
    static_assert(sizeof(To) >= sizeof(std::int64_t), "widen only widens");
    return static_cast<To>(v);
  }
}
// A 128-bit value as a GMP integer: high half times 2^64 plus the low half.
template <class To>
inline To widen(Wide v) {
  static_assert(kBig<To> || std::is_same_v<To, Wide>, "widen only widens");
  if constexpr (kBig<To>) {
    if (v >= INT64_MIN && v <= INT64_MAX) {
      return Big(static_cast<long>(v));
    }
    Big r(static_cast<long>(v >> 64));
    r <<= 64;
    r += static_cast<unsigned long>(static_cast<std::uint64_t>(v));
    return r;
  } else {
    return v;
  }
}

// The checked machine operations that report instead of throwing, for an
// algorithm whose every step tests its own overflow: false when the exact
// result does not fit in T (out is then unspecified). The throwing
// operations below are built on them.
template <class T>
inline bool sum_fits(T a, T b, T& out) {
  return !__builtin_add_overflow(a, b, &out);
}
template <class T>
inline bool difference_fits(T a, T b, T& out) {
  return !__builtin_sub_overflow(a, b, &out);
}
template <class T>
inline bool product_fits(T a, T b, T& out) {
  return !__builtin_mul_overflow(a, b, &out);
}

// Products are formed in 128 bits: exact for two 64-bit factors, checked for
// two 128-bit ones. Sums and differences of 128-bit values are checked; a
// value is stored back in the computation's type T through narrow (checked).
inline Wide wmul(std::int64_t a, std::int64_t b) {
  return static_cast<Wide>(a) * static_cast<Wide>(b);
}
inline Wide wmul(Wide a, Wide b) {
  Wide r;
  if (!product_fits(a, b, r)) throw ArithmeticOverflow{};
  return r;
}
inline Wide wadd(Wide a, Wide b) {
  Wide r;
  if (!sum_fits(a, b, r)) throw ArithmeticOverflow{};
  return r;
}
inline Wide wsub(Wide a, Wide b) {
  Wide r;
  if (!difference_fits(a, b, r)) throw ArithmeticOverflow{};
  return r;
}
template <class T>
inline T narrow(Wide v) {
  if constexpr (sizeof(T) < sizeof(Wide)) {
    if (v > std::numeric_limits<T>::max() || v < std::numeric_limits<T>::min())
      throw ArithmeticOverflow{};
  }
  return static_cast<T>(v);
}

// The GMP tier: the same operations, unchecked (nothing overflows).
inline Big wmul(const Big& a, const Big& b) { return a * b; }
inline Big wadd(const Big& a, const Big& b) { return a + b; }
inline Big wsub(const Big& a, const Big& b) { return a - b; }
template <>
inline Big narrow<Big>(Wide v) {
  return widen<Big>(v);
}
// A GMP integer in type T: itself in the GMP tier; in a machine tier when
// it fits there (ArithmeticOverflow otherwise).
template <class T>
inline T narrow(const Big& v) {
  if constexpr (kBig<T>) {
    return v;
  } else {
    static_assert(GMP_NUMB_BITS == 64, "two limbs hold 128 bits");
    if (mpz_sizeinbase(v.get_mpz_t(), 2) > 128) throw ArithmeticOverflow{};
    const Unsigned m =
        static_cast<Unsigned>(mpz_getlimbn(v.get_mpz_t(), 0)) |
        (static_cast<Unsigned>(mpz_getlimbn(v.get_mpz_t(), 1)) << 64);
    const Unsigned largest =
        static_cast<Unsigned>(std::numeric_limits<Wide>::max());  // 2^127 - 1
    if (m > largest + (sgn(v) < 0 ? 1 : 0)) throw ArithmeticOverflow{};
    return narrow<T>(static_cast<Wide>(sgn(v) < 0 ? Unsigned(0) - m : m));
  }
}

// A sum of products whose first factors are coordinates or coordinate
// differences. In 64-bit computations those stay below 2^43 (input
// coordinates are 32-bit; the homotopy's corners add a dilation below n 2^33
// with n < 2^9), the second factors below 2^63: every product is below 2^106
// and a sum of at most 2^9 of them below 2^115, so the 128-bit sum needs no
// check. A 128-bit computation checks every step.
template <class T>
inline Wide accumulate(Wide sum, Wide product) {
  if constexpr (sizeof(T) < sizeof(Wide)) {
    return sum + product;
  } else {
    return wadd(sum, product);
  }
}
template <class T>
inline Big accumulate(const Big& sum, const Big& product) {
  return sum + product;
}

// sum over q = 0..n-1 of a[q] b[q] (a: coordinates), exact or
// ArithmeticOverflow.
template <class T>
inline T dot(const T* a, const T* b, int n) {
  Accumulator<T> s = 0;
  for (int q = 0; q < n; ++q) s = accumulate<T>(s, wmul(a[q], b[q]));
  return narrow<T>(s);
}

// The exact quotient a / b (b != 0); a remainder means the caller's
// fraction-free update has gone wrong, which no input can cause. 64-bit
// division when both fit; one 128-by-64-bit division when b and the
// quotient fit in 64 bits; else the 128-bit division.
inline Wide exact_quotient(Wide a, Wide b) {
  if (b == -1) return wsub(0, a);
  const bool b_fits = b >= INT64_MIN && b <= INT64_MAX;
  if (a >= INT64_MIN && a <= INT64_MAX && b_fits) {
    const std::int64_t a64 = static_cast<std::int64_t>(a);
    const std::int64_t b64 = static_cast<std::int64_t>(b);
    const std::int64_t q = a64 / b64;
    if (q * b64 != a64) {
      fatal_internal("an exact quotient has a remainder");
    }
    return q;
  }
#if defined(__x86_64__)
  if (b_fits) {
    // |a| < 2^63 |b|: the unsigned quotient of the magnitudes is below
    // 2^63, so the division cannot trap.
    const unsigned __int128 ua = a < 0 ? 0 - static_cast<unsigned __int128>(a)
                                       : static_cast<unsigned __int128>(a);
    const std::uint64_t ub = b < 0 ? 0 - static_cast<std::uint64_t>(b)
                                   : static_cast<std::uint64_t>(b);
    if ((ua >> 63) < ub) {
      std::uint64_t q;
      std::uint64_t r;
      __asm__("divq %4"
              : "=a"(q), "=d"(r)
              : "a"(static_cast<std::uint64_t>(ua)),
                "d"(static_cast<std::uint64_t>(ua >> 64)), "rm"(ub)
              : "cc");
      if (r != 0) fatal_internal("homotopy adjugate update is not exact");
      const Wide magnitude_q = static_cast<Wide>(q);
      return (a < 0) != (b < 0) ? -magnitude_q : magnitude_q;
    }
  }
#endif
  const Wide q = a / b;
  if (q * b != a) fatal_internal("an exact quotient has a remainder");
  return q;
}

inline int sign_of(Wide v) { return (v > 0) - (v < 0); }

// Exact division by one 64-bit divisor b != 0 without a division: b =
// 2^shift odd with odd inverted modulo 2^64, so for a = q b the quotient is
// (a >> shift) inverse modulo 2^64. quotient(a, q) is true, with q, only when
// that candidate times b is a (so q is the exact quotient and fits in 64
// bits); else false, and the caller divides in full (which reports a
// remainder, or a quotient past 64 bits, as exact_quotient does).
struct ExactDivisor {
  explicit ExactDivisor(std::int64_t b) : divisor(b) {
    const std::uint64_t bits = static_cast<std::uint64_t>(b);
    shift = __builtin_ctzll(bits);
    const std::uint64_t odd = static_cast<std::uint64_t>(b >> shift);
    std::uint64_t x = odd;  // right modulo 2^3; each step doubles the bits
    for (int step = 0; step < 5; ++step) x *= 2 - odd * x;
    inverse = x;
  }
  bool quotient(Wide a, std::int64_t& q) const {
    const std::uint64_t shifted =
        static_cast<std::uint64_t>(static_cast<unsigned __int128>(a) >> shift);
    const std::int64_t candidate = static_cast<std::int64_t>(shifted * inverse);
    if (static_cast<Wide>(candidate) * divisor != a) return false;
    q = candidate;
    return true;
  }
  std::int64_t divisor;
  int shift;
  std::uint64_t inverse;
};

inline Big exact_quotient(const Big& a, const Big& b) {
  Big q, r;
  mpz_tdiv_qr(q.get_mpz_t(), r.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
  if (r != 0) fatal_internal("an exact quotient has a remainder");
  return q;
}

inline int sign_of(const Big& v) { return sgn(v); }

inline bool fits_64(Wide v) { return v >= INT64_MIN && v <= INT64_MAX; }

// The 256-bit product x y of two unsigned 128-bit numbers as (high, low).
inline void multiply_256(Unsigned x, Unsigned y, Unsigned& high,
                         Unsigned& low) {
  const Unsigned mask = ~static_cast<std::uint64_t>(0);
  const Unsigned x0 = x & mask, x1 = x >> 64;
  const Unsigned y0 = y & mask, y1 = y >> 64;
  const Unsigned p00 = x0 * y0, p01 = x0 * y1, p10 = x1 * y0, p11 = x1 * y1;
  const Unsigned middle = (p00 >> 64) + (p01 & mask) + (p10 & mask);
  low = (middle << 64) | (p00 & mask);
  high = p11 + (p01 >> 64) + (p10 >> 64) + (middle >> 64);
}

// |v| of a 64-bit value (2^63 for INT64_MIN).
inline std::uint64_t magnitude_64(std::int64_t v) {
  return v < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(v)
               : static_cast<std::uint64_t>(v);
}

inline Unsigned magnitude(Wide v) {
  return v < 0 ? Unsigned(0) - static_cast<Unsigned>(v)
               : static_cast<Unsigned>(v);
}

// sign(a b - c d) in 256-bit magnitudes, for any 128-bit factors.
__attribute__((noinline)) inline int compare_wide_products(Wide a, Wide b,
                                                           Wide c, Wide d) {
  const int sl = sign_of(a) * sign_of(b);
  const int sr = sign_of(c) * sign_of(d);
  if (sl != sr) return sl > sr ? 1 : -1;
  if (sl == 0) return 0;
  Unsigned lh, ll, rh, rl;
  multiply_256(magnitude(a), magnitude(b), lh, ll);
  multiply_256(magnitude(c), magnitude(d), rh, rl);
  const int m = lh != rh ? (lh > rh ? 1 : -1) : (ll > rl) - (ll < rl);
  return sl > 0 ? m : -m;
}

// sign(a b - c d), exact for any 128-bit factors (a 128-bit product when all
// four fit in 64 bits, else 256-bit magnitudes).
inline int compare_products(Wide a, Wide b, Wide c, Wide d) {
  if (fits_64(a) && fits_64(b) && fits_64(c) && fits_64(d)) {
    const Wide left = a * b;
    const Wide right = c * d;
    return (left > right) - (left < right);
  }
  return compare_wide_products(a, b, c, d);
}

// sign(a b - c d) in GMP integers.
inline int compare_products(const Big& a, const Big& b, const Big& c,
                            const Big& d) {
  const int m = cmp(Big(a * b), Big(c * d));
  return (m > 0) - (m < 0);
}

// sign(a + b), the sum formed in the caller's `scratch` (no allocation once
// the scratch has grown).
inline int sign_of_sum(const Big& a, const Big& b, Big& scratch) {
  mpz_add(scratch.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
  return sgn(scratch);
}

// A value known to fit in 64 bits, as a 64-bit integer.
inline std::int64_t to_64(Wide v) { return static_cast<std::int64_t>(v); }
inline std::int64_t to_64(const Big& v) { return v.get_si(); }

// -v in type T, checked: the least value of a machine tier has no negative.
template <class T>
inline T negated(ArgOf<T> v) {
  return narrow<T>(wsub(Accumulator<T>(0), v));
}

// The quotient a / b truncated toward 0 (b != 0), checked: only the least
// value of a machine tier over -1 overflows.
template <class T>
inline T quotient(ArgOf<T> a, ArgOf<T> b) {
  if constexpr (kBig<T>) {
    return a / b;
  } else {
    return b == -1 ? negated<T>(a) : static_cast<T>(a / b);
  }
}

// floor(a / b) for b > 0: the truncated quotient, one less when the
// remainder is negative (never overflows).
template <class T>
inline T floor_quotient(ArgOf<T> a, ArgOf<T> b) {
  const T q = quotient<T>(a, b);
  return wsub(a, wmul(q, b)) < 0 ? narrow<T>(wsub(q, Accumulator<T>(1))) : q;
}

}  // namespace

}  // namespace brevanto
