#include "io/write_cell_file.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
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

// The size is checked after records are added, so the buffer can pass the limit by the records of
// one cell, block or label.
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

// The records of cell `number` (columns 2c-1, 2c of `cells`): "k-th cell:",
// its n rows, an empty record.
void append_cell_records(std::string& out, int n, CIMat cells, std::int64_t c,
                         std::int64_t number) {
  append_integer_field(out, number, 6);
  out += "-th cell:";
  append_record_end(out);
  for (int i = 1; i <= n; ++i) {
    out += "      ";  // the record's blank and the text item "     "
    append_integer_field(out, cells(i, 2 * c - 1), 12);
    append_integer_field(out, cells(i, 2 * c), 12);
    append_record_end(out);
  }
  append_free_record(out, "");
}

void append_cell_records(std::string& out, int n, CIMat cells, std::int32_t k) {
  append_cell_records(out, n, cells, k, k);
}

// The records after the cells: an empty record, the label list, the
// trailer.
void append_tail_records(RecordSink& sink, int n, std::int32_t point_count,
                         CIMat points) {
  std::string& out = sink.buffer;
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

// The three records before the cells.
std::string head_records(std::int32_t cell_count, MixedVolume mixed_volume) {
  std::string out;
  append_cell_count_record(out, cell_count);
  append_mixed_volume_record(out, mixed_volume);
  append_free_record(out, "");
  return out;
}

// The fatal stops of a replacement that could not be opened or committed.
[[noreturn]] void stop_opening(ReplaceOutcome outcome,
                               const std::string& path) {
  switch (outcome) {
    case ReplaceOutcome::kReadOnly:
      fatal_stop_unit(kErrorReadOnly, kMessageReadOnly, kCellFileUnit, path);
    case ReplaceOutcome::kNoSpace:
      fatal_stop_unit(kErrorWrite, kMessageWrite, kCellFileUnit, path);
    case ReplaceOutcome::kNoReader:
      fatal_stop_unit(kErrorAccessDenied, kMessageNoReader, kCellFileUnit,
                      path);
    case ReplaceOutcome::kOpened:
    case ReplaceOutcome::kDenied:
    case ReplaceOutcome::kIsDirectory:
      break;
  }
  fatal_stop_unit(kErrorAccessDenied, kMessageAccessDenied, kCellFileUnit,
                  path);
}

void commit_or_stop(PlatformFile& file, const std::string& path) {
  switch (platform_commit(file)) {
    case CommitOutcome::kCommitted:
      return;
    case CommitOutcome::kWriteFailed:
      fatal_stop_unit(kErrorWrite, kMessageWrite, kCellFileUnit, path);
    case CommitOutcome::kDenied:
      fatal_stop_unit(kErrorAccessDenied, kMessageAccessDenied, kCellFileUnit,
                      path);
  }
}

// Files of fewer cells are formed on one thread; cells per block of a
// thread otherwise.
constexpr std::int32_t kThreadedCellRecords = 8192;
constexpr std::int64_t kCellRecordBlock = 512;

}  // namespace

void flush_records(RecordSink& sink) {
  if (sink.file.slot < 0 || sink.buffer.empty()) return;
  // The stop cases have no break and rely on fatal_stop_unit not returning; a return would lead on
  // to the clear below and drop unwritten records.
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
  append_tail_records(sink, n, point_count, points);
}

void write_cell_file(int n, std::int32_t cell_count, MixedVolume mixed_volume,
                     CIMat cells, std::int32_t point_count, CIMat points,
                     int threads, const std::string& name) {
  RecordSink sink;
  sink.unit = kCellFileUnit;
  sink.path = platform_absolute_path(name);
  const ReplaceOutcome opened = platform_open_replacement(name, sink.file);
  if (opened != ReplaceOutcome::kOpened) stop_opening(opened, sink.path);
  append_cell_file_records(sink, n, cell_count, mixed_volume, cells,
                           point_count, points, threads);
  flush_records(sink);
  commit_or_stop(sink.file, sink.path);
}

// ---------------------------------------------------------------------------
// CellFileStream.

namespace {

// Bytes of the body written between two writeback requests.
constexpr std::uint64_t kWritebackBytes = std::uint64_t{8} << 20;

// The shortest head: every field at its width (a count and a volume of 0).
std::uint64_t head_room() { return head_records(0, MixedVolume{}).size(); }

}  // namespace

CellFileStream::~CellFileStream() {
  if (file_.slot >= 0) platform_close(file_);
}

bool CellFileStream::open(const std::string& name) {
  if (file_.slot >= 0) platform_close(file_);
  name_ = name;
  path_ = platform_absolute_path(name);
  scratch_ = false;
  room_ = head_room();
  if (platform_is_stream(name) ||
      platform_open_replacement(name, file_) != ReplaceOutcome::kOpened) {
    // The cells wait in a scratch file; the file is opened at the end.
    file_ = PlatformFile{};
    const char* dir = std::getenv("TMPDIR");
    if (!(dir != nullptr && *dir != '\0' &&
          platform_open_scratch(dir, file_)) &&
        !platform_open_scratch("/tmp", file_)) {
      file_ = PlatformFile{};
      return false;
    }
    scratch_ = true;
    room_ = 0;
  }
  restart();
  return true;
}

void CellFileStream::restart() {
  buffer_.clear();
  offset_ = room_;
  hinted_ = room_;
  cells_ = 0;
}

void CellFileStream::put(const std::string& bytes) {
  if (failed_) return;
  if (platform_write_at(file_, offset_, bytes) != WriteOutcome::kWritten) {
    failed_ = true;
    return;
  }
  offset_ += bytes.size();
  if (!scratch_ && offset_ - hinted_ >= kWritebackBytes) {
    platform_start_writeback(file_, hinted_, offset_ - hinted_);
    hinted_ = offset_;
  }
}

void CellFileStream::flush() {
  if (buffer_.empty()) return;
  put(buffer_);
  buffer_.clear();
}

void CellFileStream::append_cells(int n, CIMat cells, std::int64_t first,
                                  std::int32_t count) {
  for (std::int64_t c = 1; c <= count; ++c) {
    append_cell_records(buffer_, n, cells, c, first + c - 1);
    if (buffer_.size() >= kSinkFlushBytes) flush();
  }
  cells_ = first + count - 1;
}

void CellFileStream::finish_from_scratch(int n, std::int32_t cell_count,
                                         MixedVolume mixed_volume,
                                         std::int32_t point_count,
                                         CIMat points) {
  // The file written whole now, as write_cell_file writes it (the same
  // open, at the same moment, with the same failures), the cells' records
  // read back from the scratch file.
  RecordSink sink;
  sink.unit = kCellFileUnit;
  sink.path = path_;
  const ReplaceOutcome opened = platform_open_replacement(name_, sink.file);
  if (opened != ReplaceOutcome::kOpened) {
    platform_close(file_);
    stop_opening(opened, path_);
  }
  sink.buffer = head_records(cell_count, mixed_volume);
  std::string chunk;
  for (std::uint64_t at = 0; !failed_ && at < offset_;) {
    const std::uint64_t size = offset_ - at < kSinkFlushBytes
                                   ? offset_ - at
                                   : std::uint64_t{kSinkFlushBytes};
    chunk.resize(static_cast<std::size_t>(size));
    std::size_t got = 0;
    if (!platform_read_at(file_, at, &chunk[0], chunk.size(), got) ||
        got == 0) {
      failed_ = true;
      break;
    }
    sink.buffer.append(chunk, 0, got);
    at += got;
    flush_if_large(sink);
  }
  platform_close(file_);
  if (failed_) {
    platform_close(sink.file);
    fatal_stop_unit(kErrorWrite, kMessageWrite, kCellFileUnit, path_);
  }
  append_tail_records(sink, n, point_count, points);
  flush_records(sink);
  commit_or_stop(sink.file, path_);
}

void CellFileStream::take(CIMat cells, std::int64_t first, std::int32_t count,
                          const PreparedCells* prepared) {
  (void)prepared;
  append_cells(cells.ld, cells, first, count);
}

void CellFileStream::finish(int n, std::int32_t cell_count,
                            MixedVolume mixed_volume, std::int32_t point_count,
                            CIMat points) {
  if (cells_ != cell_count) fatal_internal("the cell file misses cells");
  flush();
  if (scratch_) {
    finish_from_scratch(n, cell_count, mixed_volume, point_count, points);
    return;
  }
  // The label list and the trailer after the cells.
  RecordSink tail;
  append_tail_records(tail, n, point_count, points);
  put(tail.buffer);
  tail.buffer.clear();
  std::string head = head_records(cell_count, mixed_volume);
  std::uint64_t end = offset_;
  if (!failed_ && head.size() > room_) {
    // A field past its width: the body moves up by the difference, from
    // its end down.
    const std::uint64_t shift = head.size() - room_;
    std::string chunk;
    std::uint64_t top = end;
    while (!failed_ && top > room_) {
      const std::uint64_t size = top - room_ < kSinkFlushBytes
                                     ? top - room_
                                     : std::uint64_t{kSinkFlushBytes};
      chunk.resize(static_cast<std::size_t>(size));
      std::size_t got = 0;
      if (!platform_read_at(file_, top - size, &chunk[0], chunk.size(), got) ||
          got != chunk.size() ||
          platform_write_at(file_, top - size + shift, chunk) !=
              WriteOutcome::kWritten) {
        failed_ = true;
      }
      top -= size;
    }
    end += shift;
  }
  if (!failed_ &&
      (platform_write_at(file_, 0, head) != WriteOutcome::kWritten ||
       !platform_truncate(file_, end))) {
    failed_ = true;
  }
  if (failed_) {
    platform_close(file_);
    fatal_stop_unit(kErrorWrite, kMessageWrite, kCellFileUnit, path_);
  }
  commit_or_stop(file_, path_);
}

}  // namespace brevanto
