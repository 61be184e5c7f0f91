// Errors of the library calls: the error number and the program's message
// text without a file, thrown as brevanto::Error and never a process exit.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "brevanto/brevanto.hpp"
#include "common/platform.hpp"
#include "support/expect_error.hpp"

namespace {

using brevanto::Lifting;
using brevanto::Supports;

// Two equal unit triangles, of mixed volume 1. The liftings tested below are measured against this
// shape of two supports with three points each.
const Supports kTriangles = {{{0, 0}, {1, 0}, {0, 1}},
                             {{0, 0}, {1, 0}, {0, 1}}};

TEST(LibraryErrors, SupportsNoStepCanHandle) {
  struct Case {
    const char* name;
    Supports supports;
    int number;
    const char* message;
  };
  // The messages count from 1 and take the number of supports as the dimension: a lone support
  // whose point has three coordinates should have 1. The 269 case has matching coordinate counts,
  // so it gets past the shape errors and fails on the size.
  const std::vector<Case> cases = {
      {"no support", {}, 95, "dimension 0 is not positive"},
      {"an empty support",
       {{{0, 0}, {1, 0}}, {}},
       95,
       "count 0 of support 2 leaves the support empty"},
      {"a point with too few coordinates",
       {{{0, 0}, {1, 0}}, {{0, 0}, {1}}},
       95,
       "point 2 of support 2 has 1 coordinates, not 2"},
      {"a point with too many coordinates",
       {{{0, 0, 0}}},
       95,
       "point 1 of support 1 has 3 coordinates, not 1"},
      {"n of 269: the cell store's size passes 32 bits",
       Supports(269, {brevanto::Point(269, 0)}), 179,
       "Cannot allocate array - overflow on array size calculation."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_ERROR(brevanto::mixed_volume(c.supports), c.number, c.message);
    EXPECT_ERROR(brevanto::mixed_cells(c.supports, 1u), c.number, c.message);
    // The size error is expected only from the two calls above; hull_vertices is held to the shape
    // errors alone.
    if (c.number == 95) {
      EXPECT_ERROR(brevanto::hull_vertices(c.supports), c.number, c.message);
    }
  }
}

TEST(LibraryErrors, LiftingOfTheWrongShapeOrNotFinite) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    Lifting lifting;
    const char* message;
  };
  // Each lifting breaks one rule, and positions are reported from 1: inf at index 1 of the first
  // support is value 2 of support 1.
  const std::vector<Case> cases = {
      {"one support short", {{0.1, 0.2, 0.3}}, "lifting has 1 supports, not 2"},
      {"a value short",
       {{0.1, 0.2, 0.3}, {0.1, 0.2}},
       "lifting of support 2 has 2 values, not 3"},
      {"infinite",
       {{0.1, inf, 0.3}, {0.1, 0.2, 0.3}},
       "lifting value 2 of support 1 is not finite"},
      {"NaN",
       {{0.1, 0.2, 0.3}, {0.1, 0.2, nan}},
       "lifting value 3 of support 2 is not finite"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_ERROR(brevanto::mixed_cells(kTriangles, c.lifting), 95, c.message);
  }
}

// A table the allocator refuses (the cell store here) is error 41 thrown
// to the caller; the process goes on, and the next call succeeds.
TEST(LibraryErrors, RefusedAllocationIsThrownNotAnExit) {
  // The limit stays in force across calls until it is set to 0, so the reset has to come before
  // the last call, which would otherwise be refused like the two before it.
  brevanto::platform_refuse_allocations_from(std::size_t{1} << 20);
  EXPECT_ERROR(brevanto::mixed_volume(kTriangles), 41,
               "insufficient virtual memory");
  EXPECT_ERROR(brevanto::mixed_cells(kTriangles, 0u), 41,
               "insufficient virtual memory");
  brevanto::platform_refuse_allocations_from(0);
  EXPECT_EQ(brevanto::mixed_volume(kTriangles), brevanto::Volume(1));
}

TEST(LibraryErrors, ErrorIsARuntimeErrorWithItsNumber) {
  // Catching the standard base class shows that a caller who knows only std::runtime_error still
  // gets the message; the cast then reaches the number.
  try {
    brevanto::mixed_volume({});
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    const auto* error = dynamic_cast<const brevanto::Error*>(&e);
    // Ends the test on a null cast result, before error is dereferenced.
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->number(), 95);
    EXPECT_STREQ(e.what(), "dimension 0 is not positive");
  }
}

}  // namespace
