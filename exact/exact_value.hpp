// Doubles of the floating kernels as exact rationals.
#pragma once

#include <gmpxx.h>

#include <cmath>

#include "common/fatal.hpp"

namespace brevanto {

// The rational value of a finite double, exactly. A value that is not
// finite (an infinity or a NaN that a floating state has run into) cannot
// be decided: that is an internal inconsistency of the kernel that hands it
// over, and the run stops with the internal error (never a signal of the
// rational arithmetic).
inline mpq_class exact_value(double v) {
  if (!std::isfinite(v)) {
    fatal_internal(
        "a floating value that is not finite reached an exact "
        "decision");
  }
  return mpq_class(v);
}

}  // namespace brevanto
