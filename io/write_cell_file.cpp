#include "io/write_cell_file.hpp"

#include <cstddef>
#include <string>
#include <vector>

#include "common/constants.hpp"
#include "common/errors.hpp"
#include "common/fatal.hpp"
#include "io/format_fields.hpp"
#include "io/write_report.hpp"
#include "parallel/for_blocks.hpp"

namespace brevanto {
namespace {

// Bytes collected before the sink writes them out.
constexpr std::size_t kSinkFlushBytes = std::size_t{1} << 20;

void flush_if_large(RecordSink& sink) {
  if (sink.buffer.size() >= kSinkFlushBytes) flush_records(sink);
}

// Label j and the n coordinates of column j: I6, " : ", 40 x I4, with the
// layout restarted on a new record after every 41 values. A record in which
// any value needs more columns than its field has every value written at
// its natural width after one blank (" 7 :  123 4567 1234567": the literal
// " : " stays), so that its values stay apart; records whose values all fit
// keep the fixed layout.
void append_label_records(std::string& out, std::int32_t label, int n,
                          CIVec column) {
  constexpr int kValuesPerRecord = 41;
  const int values = n + 1;  // value 0 is the label, value i coordinate i
  for (int v = 0; v < values;) {
    const int first = v;
    const int end =
        v + kValuesPerRecord < values ? v + kValuesPerRecord : values;
    bool fits = true;
    for (int u = first; u < end && fits; ++u) {
      fits = integer_field_fits(u == 0 ? label : column(u), u == first ? 6 : 4);
    }
    for (; v < end; ++v) {
      const std::int32_t value = v == 0 ? label : column(v);
      if (fits) {
        append_integer_field(out, value, v == first ? 6 : 4);
      } else {
        append_integer_field(out, value, 0);
      }
      if (v == first) out += " : ";
    }
    append_record_end(out);
  }
}

// The records of cell k: "k-th cell:", its n rows, an empty record.
void append_cell_records(std::string& out, int n, CIMat cells, std::int32_t k) {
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
}

// Files of fewer cells are formed on one thread; cells per block of a
// thread otherwise.
constexpr std::int32_t kThreadedCellRecords = 8192;
constexpr std::int64_t kCellRecordBlock = 512;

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
                              std::int32_t point_count, CIMat points,
                              int threads) {
  std::string& out = sink.buffer;
  append_cell_count_record(out, cell_count);
  append_mixed_volume_record(out, mixed_volume);
  append_free_record(out, "");

  if (threads <= 1 || cell_count < kThreadedCellRecords) {
    for (std::int32_t k = 1; k <= cell_count; ++k) {
      append_cell_records(out, n, cells, k);
      flush_if_large(sink);
    }
  } else {
    // Rounds of one block per thread: the blocks' records are formed side
    // by side, then appended in cell order.
    std::vector<std::string> blocks(static_cast<std::size_t>(threads));
    const std::int64_t round = kCellRecordBlock * threads;
    for (std::int64_t start = 1; start <= cell_count; start += round) {
      const std::int64_t end =
          start + round - 1 < cell_count ? start + round - 1 : cell_count;
      for_blocks(threads, end - start + 1, kCellRecordBlock,
                 [&](int, std::int64_t first, std::int64_t last) {
                   std::string& text = blocks[static_cast<std::size_t>(
                       (first - 1) / kCellRecordBlock)];
                   text.clear();
                   for (std::int64_t k = start + first - 1;
                        k <= start + last - 1; ++k) {
                     append_cell_records(text, n, cells,
                                         static_cast<std::int32_t>(k));
                   }
                 });
      const std::int64_t used = (end - start) / kCellRecordBlock + 1;
      for (std::int64_t b = 0; b < used; ++b) {
        out += blocks[static_cast<std::size_t>(b)];
        flush_if_large(sink);
      }
    }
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
                     CIMat cells, std::int32_t point_count, CIMat points,
                     int threads, const std::string& name) {
  RecordSink sink;
  sink.unit = kCellFileUnit;
  sink.path = platform_absolute_path(name);
  switch (platform_open_replacement(name, sink.file)) {
    case ReplaceOutcome::kOpened:
      break;
    case ReplaceOutcome::kReadOnly:
      fatal_stop_unit(kErrorReadOnly, kMessageReadOnly, sink.unit, sink.path);
    case ReplaceOutcome::kNoSpace:
      fatal_stop_unit(kErrorWrite, kMessageWrite, sink.unit, sink.path);
    case ReplaceOutcome::kNoReader:
      fatal_stop_unit(kErrorAccessDenied, kMessageNoReader, sink.unit,
                      sink.path);
    case ReplaceOutcome::kDenied:
    case ReplaceOutcome::kIsDirectory:
      fatal_stop_unit(kErrorAccessDenied, kMessageAccessDenied, sink.unit,
                      sink.path);
  }
  append_cell_file_records(sink, n, cell_count, mixed_volume, cells,
                           point_count, points, threads);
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
