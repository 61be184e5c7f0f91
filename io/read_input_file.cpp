#include "io/read_input_file.hpp"

#include <cstddef>
#include <initializer_list>
#include <utility>

#include "common/constants.hpp"
#include "common/errors.hpp"
#include "common/fatal.hpp"
#include "common/platform.hpp"
#include "io/read_record.hpp"

namespace brevanto {
namespace {

const char* unset_cause(const ReadGap& gap) {
  return gap.slash ? "a slash" : "a null value";
}

}  // namespace

std::string format_values_message(const char* message_template,
                                  std::initializer_list<std::string> values,
                                  int unit, const std::string& path) {
  std::string filled;
  auto next = values.begin();
  for (const char* c = message_template; *c != '\0'; ++c) {
    if (c[0] == '%' && c[1] == 'v' && next != values.end()) {
      filled += *next++;
      ++c;
    } else {
      filled += *c;
    }
  }
  return format_unit_message(filled.c_str(), unit, path);
}

int parse_input(std::string_view bytes, int unit, const std::string& path,
                InputValues& input, std::string& message) {
  InputCursor cursor{bytes, 0};
  ReadGap gap;
  const auto fail = [&](int error) {
    const char* text = error == kErrorEndOfFile ? kMessageEndOfFile
                       : error == kErrorSyntax  ? kMessageSyntax
                                                : kMessageConversion;
    message = format_unit_message(text, unit, path);
    return error;
  };
  const auto reject = [&](std::string text) {
    message = std::move(text);
    return static_cast<int>(kErrorInputRejected);
  };

  // The dimension.
  std::int32_t n = 0;
  if (const int error = read_record(cursor, IVec{&n}, 1, gap))
    return fail(error);
  if (gap.position != 0) {
    return reject(format_values_message(kMessageRejectDimensionUnset,
                                        {unset_cause(gap)}, unit, path));
  }
  if (n <= 0) {
    return reject(format_values_message(kMessageRejectDimension,
                                        {std::to_string(n)}, unit, path));
  }
  input.n = n;

  // The counts, one read each; their sum in index order.
  input.counts->allocate(static_cast<std::size_t>(n));
  const IVec counts = input.counts->vec();
  std::int64_t sum = 0;
  for (int i = 1; i <= n; ++i) {
    if (const int error = read_record(cursor, IVec{&counts(i)}, 1, gap)) {
      return fail(error);
    }
    const std::string support = std::to_string(i);
    if (gap.position != 0) {
      return reject(format_values_message(
          kMessageRejectCountUnset, {support, unset_cause(gap)}, unit, path));
    }
    if (counts(i) < 0) {
      return reject(format_values_message(kMessageRejectCountNegative,
                                          {std::to_string(counts(i)), support},
                                          unit, path));
    }
    if (counts(i) == 0) {
      return reject(format_values_message(kMessageRejectCountZero, {support},
                                          unit, path));
    }
    sum += counts(i);
  }
  if (sum > 2147483647) {
    return reject(format_values_message(kMessageRejectTotal,
                                        {std::to_string(sum)}, unit, path));
  }
  input.total = static_cast<std::int32_t>(sum);

  // The points, one read of n coordinates each.
  input.points->allocate(static_cast<std::size_t>(n) *
                         static_cast<std::size_t>(input.total));
  const IMat points = input.points->mat(n);
  for (int j = 1; j <= input.total; ++j) {
    if (const int error = read_record(cursor, points.col(j), n, gap)) {
      return fail(error);
    }
    if (gap.position != 0) {
      return reject(format_values_message(
          kMessageRejectCoordinateUnset,
          {std::to_string(gap.position), std::to_string(j), unset_cause(gap)},
          unit, path));
    }
  }
  return 0;
}

void read_input_file(InputValues& input) {
  const std::string path = platform_absolute_path(kInputPath);
  PlatformFile file;
  std::string bytes;
  switch (platform_open_or_create(kInputPath, file)) {
    case OpenOutcome::kReadWrite:
    case OpenOutcome::kReadOnly:
      break;
    case OpenOutcome::kNoDirectory:
      fatal_stop_unit(kErrorFileNotFound, kMessageFileNotFound, kInputUnit,
                      path);
    case OpenOutcome::kIsDirectory:
      // A directory opens but cannot be read as a file.
      fatal_stop_unit(kErrorRead, kMessageRead, kInputUnit, path);
    case OpenOutcome::kDenied:
      fatal_stop_unit(kErrorAccessDenied, kMessageAccessDenied, kInputUnit,
                      path);
  }
  if (!platform_read_all(file, bytes)) {
    fatal_stop_unit(kErrorRead, kMessageRead, kInputUnit, path);
  }
  platform_close(file);

  std::string message;
  const int error = parse_input(bytes, kInputUnit, path, input, message);
  if (error != 0) fatal_stop(error, message);
}

}  // namespace brevanto
