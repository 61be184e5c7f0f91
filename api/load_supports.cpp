/*
 * Validates the caller's nested vectors and flattens supports into the column-major tables of a
 * run. load_supports finishes its checks before it narrows a size, allocates or writes, so
 * rejected input leaves the run as it was. check_lifting only compares and changes nothing. Both
 * stop at the first mismatch they meet.
 */
#include "api/load_supports.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "common/errors.hpp"
#include "common/fatal.hpp"

namespace brevanto {
namespace {

// Strips the location from the template before filling in the values, and does not return, so the
// code after a failed check may rely on that check.
[[noreturn]] void reject(const char* message_template,
                         std::initializer_list<std::string> values) {
  fatal_stop(kErrorInputRejected,
             fill_values(without_location(message_template).c_str(), values));
}

std::string number(std::size_t value) { return std::to_string(value); }

}  // namespace

void load_supports(const Supports& supports, RunData& run) {
  const std::size_t n = supports.size();
  if (n == 0) reject(kMessageRejectDimension, {"0"});
  std::size_t total = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const Support& support = supports[k];
    if (support.empty()) reject(kMessageRejectCountZero, {number(k + 1)});
    for (std::size_t j = 0; j < support.size(); ++j) {
      if (support[j].size() != n) {
        reject(kMessageRejectPointSize, {number(j + 1), number(k + 1),
                                         number(support[j].size()), number(n)});
      }
    }
    total += support.size();
  }
  // The total is summed in size_t and compared here, so the 32-bit casts below keep its value.
  const std::size_t limit = std::numeric_limits<std::int32_t>::max();
  if (total > limit) reject(kMessageRejectTotal, {number(total)});
  if (n > limit) fatal_stop(kErrorSizeOverflow, kMessageSizeOverflow);

  run.n = static_cast<std::int32_t>(n);
  run.input_total = static_cast<std::int32_t>(total);
  run.input_counts.allocate(n);
  run.input_points.allocate(n * total);
  const IVec counts = run.input_counts.vec();
  const IMat points = run.input_points.mat(run.n);
  // The column runs on across supports. With counts 3 and 2, the first point of support 2 lands in
  // column 4.
  int column = 0;
  for (std::size_t k = 0; k < n; ++k) {
    counts(static_cast<int>(k) + 1) =
        static_cast<std::int32_t>(supports[k].size());
    for (const Point& point : supports[k]) {
      ++column;
      for (std::size_t i = 0; i < n; ++i) {
        points(static_cast<int>(i) + 1, column) = point[i];
      }
    }
  }
}

void check_lifting(const Supports& supports, const Lifting& lifting) {
  // The outer sizes must agree first, because the loop indexes lifting by every support number.
  if (lifting.size() != supports.size()) {
    reject(kMessageRejectLiftingSupports,
           {number(lifting.size()), number(supports.size())});
  }
  for (std::size_t k = 0; k < supports.size(); ++k) {
    if (lifting[k].size() != supports[k].size()) {
      reject(kMessageRejectLiftingSize,
             {number(k + 1), number(lifting[k].size()),
              number(supports[k].size())});
    }
    for (std::size_t j = 0; j < lifting[k].size(); ++j) {
      // Refuses NaN as well as both infinities.
      if (!std::isfinite(lifting[k][j])) {
        reject(kMessageRejectLiftingValue, {number(j + 1), number(k + 1)});
      }
    }
  }
}

}  // namespace brevanto
