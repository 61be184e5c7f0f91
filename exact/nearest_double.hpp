// The double nearest to a rational, for the floating steps and states that
// an exact decision hands back to the floating kernel.
#pragma once

#include <gmpxx.h>

#include <cmath>

namespace brevanto {

// The double nearest to q (the one nearer zero on a tie); q's magnitude
// must lie in the double range.
inline double nearest_double(const mpq_class& q) {
  const double d = q.get_d();  // truncated toward zero
  const double away = std::nextafter(d, sgn(q) < 0 ? -HUGE_VAL : HUGE_VAL);
  if (!std::isfinite(away)) return d;
  const mpq_class near = abs(q - mpq_class(d));
  const mpq_class far = abs(mpq_class(away) - q);
  return far < near ? away : d;
}

}  // namespace brevanto
