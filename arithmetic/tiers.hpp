// The one place where a computation over the checked integer tiers starts
// again in the next wider tier after an ArithmeticOverflow.
#pragma once

#include <cstdint>

#include "arithmetic/checked_integer.hpp"

namespace brevanto {

namespace {

// The tier a computation runs in: Tier<T>::Type is std::int64_t, Wide or Big.
template <class T>
struct Tier {
  using Type = T;
};

// in_narrowest_tier: attempt(Tier<std::int64_t>{}), and when that throws
// ArithmeticOverflow attempt(Tier<Wide>{}), and after that
// attempt(Tier<Big>{}), which cannot overflow; the first result. An attempt
// builds its own data in its tier (nothing of a failed attempt is kept) and
// returns the same type in every tier.
template <class Attempt>
inline auto in_narrowest_tier(Attempt&& attempt) {
  try {
    return attempt(Tier<std::int64_t>{});
  } catch (const ArithmeticOverflow&) {
  }
  try {
    return attempt(Tier<Wide>{});
  } catch (const ArithmeticOverflow&) {
  }
  return attempt(Tier<Big>{});
}

}  // namespace

}  // namespace brevanto
