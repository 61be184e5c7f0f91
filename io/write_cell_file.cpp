#include "io/write_cell_file.hpp"

#include <cstddef>

#include "common/constants.hpp"
#include "common/errors.hpp"
#include "common/fatal.hpp"
#include "io/format_fields.hpp"
#include "io/write_report.hpp"

namespace brevanto {
namespace {

// Bytes collected before the sink writes them out.
constexpr std::size_t kSinkFlushBytes = std::size_t{1} << 20;

void flush_if_large(RecordSink& sink) {
  if (sink.buffer.size() >= kSinkFlushBytes) flush_records(sink);
}

// Label j and the n coordinates of column j: I6, " : ", 40 x I4, with the
// layout restarted on a new record after every 41 values.
void append_label_records(std::string& out, std::int32_t label, int n,
                          CIVec column) {
  constexpr int kValuesPerRecord = 41;
  const int values = n + 1;  // value 0 is the label, value i coordinate i
  for (int v = 0; v < values;) {
    append_integer_field(out, v == 0 ? label : column(v), 6);
    ++v;
    out += " : ";
    for (int f = 1; f < kValuesPerRecord && v < values; ++f, ++v) {
      append_integer_field(out, column(v), 4);
    }
    append_record_end(out);
  }
}

}  // namespace

void flush_records(RecordSink& sink) {
  if (sink.file.slot < 0 || sink.buffer.empty()) return;
  switch (platform_write(sink.file, sink.buffer)) {
    case WriteOutcome::kWritten:
      break;
    case WriteOutcome::kReadOnly:
      fatal_stop_unit(kErrorReadOnly, kMessageReadOnly, sink.unit, sink.path);
    case WriteOutcome::kFailed:
      fatal_stop_unit(kErrorWrite, kMessageWrite, sink.unit, sink.path);
  }
  sink.buffer.clear();
}

void append_cell_file_records(RecordSink& sink, int n, std::int32_t cell_count,
                              MixedVolume mixed_volume, CIMat cells,
                              std::int32_t point_count, CIMat points) {
  std::string& out = sink.buffer;
  append_cell_count_record(out, cell_count);
  append_mixed_volume_record(out, mixed_volume);
  append_free_record(out, "");

  for (std::int32_t k = 1; k <= cell_count; ++k) {
    append_integer_field(out, k, 6);
    out += "-th cell:";
    append_record_end(out);
    for (int i = 1; i <= n; ++i) {
      out += "      ";  // the record's blank and the text item "     "
      append_integer_field(out, cells(i, 2 * k - 1), 12);
      append_integer_field(out, cells(i, 2 * k), 12);
      append_record_end(out);
    }
    append_free_record(out, "");
    flush_if_large(sink);
  }
  append_free_record(out, "");

  append_free_record(out, " Label:    point");
  for (std::int32_t j = 1; j <= point_count; ++j) {
    append_label_records(out, j, n, points.col(j));
    flush_if_large(sink);
  }

  append_free_record(out, "");
  append_free_record(out, kBanner);
  append_free_record(out, "");
  append_contact_block(out);
  append_free_record(out, "");
}

void write_cell_file(int n, std::int32_t cell_count, MixedVolume mixed_volume,
                     CIMat cells, std::int32_t point_count, CIMat points) {
  RecordSink sink;
  sink.unit = kCellFileUnit;
  sink.path = platform_absolute_path(kCellFileName);
  switch (platform_open_replacement(kCellFileName, sink.file)) {
    case ReplaceOutcome::kOpened:
      break;
    case ReplaceOutcome::kReadOnly:
      fatal_stop_unit(kErrorReadOnly, kMessageReadOnly, sink.unit, sink.path);
    case ReplaceOutcome::kNoSpace:
      fatal_stop_unit(kErrorWrite, kMessageWrite, sink.unit, sink.path);
    case ReplaceOutcome::kDenied:
    case ReplaceOutcome::kIsDirectory:
      fatal_stop_unit(kErrorAccessDenied, kMessageAccessDenied, sink.unit,
                      sink.path);
  }
  append_cell_file_records(sink, n, cell_count, mixed_volume, cells,
                           point_count, points);
  flush_records(sink);
  switch (platform_commit(sink.file)) {
    case CommitOutcome::kCommitted:
      break;
    case CommitOutcome::kWriteFailed:
      fatal_stop_unit(kErrorWrite, kMessageWrite, sink.unit, sink.path);
    case CommitOutcome::kDenied:
      fatal_stop_unit(kErrorAccessDenied, kMessageAccessDenied, sink.unit,
                      sink.path);
  }
}

}  // namespace brevanto
