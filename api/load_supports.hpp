// The arguments of a library call: checked, and loaded into a run.
#pragma once

#include "api/run_data.hpp"
#include "brevanto/brevanto.hpp"

namespace brevanto {

// load_supports: checks `supports` and sets n, input_counts, input_total and
// input_points of `run` (supports one after another, points in order).
// Rejections (kErrorInputRejected, supports and points counted from 1): no
// support; an empty support; a point whose number of coordinates is not the
// number of supports; more than 2^31 - 1 points in all. n beyond 32 bits is
// the fatal kErrorSizeOverflow stop (the cell store could not be sized).
void load_supports(const Supports& supports, RunData& run);

// check_lifting: `lifting` has one value per point of `supports`, shaped
// like them, and every value is finite; else a kErrorInputRejected stop.
// Expects supports that load_supports accepts.
void check_lifting(const Supports& supports, const Lifting& lifting);

}  // namespace brevanto
