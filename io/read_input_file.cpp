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

// First room of a table that grows as its values arrive, in elements.
constexpr std::size_t kFirstRoom = 4096;

// Makes room in `table` for `needed` elements: none below kFirstRoom, then
// twice the room each time it runs out, never more than `most`. The room
// follows the values read, not what the file claims.
void make_room(Table<std::int32_t>& table, std::size_t needed,
               std::size_t most) {
  if (needed <= table.size()) return;
  std::size_t room =
      table.size() < kFirstRoom / 2 ? kFirstRoom : 2 * table.size();
  if (room < needed) room = needed;
  if (room > most) room = most;
  table.grow(room);
}

}  // namespace

std::string format_values_message(const char* message_template,
                                  std::initializer_list<std::string> values,
                                  int unit, const std::string& path) {
  return format_unit_message(fill_values(message_template, values).c_str(),
                             unit, path);
}

int parse_input(std::string_view bytes, int unit, const std::string& path,
                InputValues& input, std::string& message) {
  InputCursor cursor{bytes, 0};
  return parse_input(cursor, unit, path, input, message);
}

int parse_input(InputCursor& cursor, int unit, const std::string& path,
                InputValues& input, std::string& message) {
  ReadGap gap;
  const auto fail = [&](int error) {
    const char* text = error == kErrorEndOfFile ? kMessageEndOfFile
                       : error == kErrorSyntax  ? kMessageSyntax
                       : error == kErrorRead    ? kMessageRead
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

  // The counts, one read each; their sum in index order. The table grows
  // with the counts read.
  input.counts->allocate(0);
  std::int64_t sum = 0;
  for (int i = 1; i <= n; ++i) {
    make_room(*input.counts, static_cast<std::size_t>(i),
              static_cast<std::size_t>(n));
    const IVec counts = input.counts->vec();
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

  // The points, one read of n coordinates each. The table grows with the
  // points read, so a short file claiming many points ends in
  // kErrorEndOfFile, not in a claim the memory cannot meet.
  input.points->allocate(0);
  const std::size_t rows = static_cast<std::size_t>(n);
  for (int j = 1; j <= input.total; ++j) {
    make_room(*input.points, rows * static_cast<std::size_t>(j),
              rows * static_cast<std::size_t>(input.total));
    const IMat points = input.points->mat(n);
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
  InputSource source;
  switch (platform_open_input(kInputPath, source.file)) {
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

  InputCursor cursor;
  cursor.source = &source;
  std::string message;
  const int error = parse_input(cursor, kInputUnit, path, input, message);
  if (error != 0) fatal_stop(error, message);
  platform_close(source.file);
}

}  // namespace brevanto
