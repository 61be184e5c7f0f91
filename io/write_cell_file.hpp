// The cell file: every mixed cell as label pairs, then every labelled point.
#pragma once

#include <cstdint>
#include <string>

#include "common/arrays.hpp"
#include "common/cell_store.hpp"
#include "common/constants.hpp"
#include "common/mixed_volume.hpp"
#include "common/platform.hpp"

namespace brevanto {

// Records on their way to a file. With file.slot < 0 (no file) the records
// only collect in `buffer`; tests read them there.
struct RecordSink {
  std::string buffer;
  PlatformFile file;
  int unit = 0;      // for diagnostics
  std::string path;  // absolute path, for diagnostics
};

// Writes the buffered records to the sink's file and empties the buffer;
// nothing happens without a file. A file opened read-only is the fatal
// kErrorReadOnly stop, a failed write the fatal kErrorWrite stop.
void flush_records(RecordSink& sink);

// append_cell_file_records: every record of the cell file, in order.
//
// The cell count (I8) and mixed volume (F13.0) records, an empty record;
// per cell k = 1..cell_count: "k-th cell:" (k as I6), one free-format record
// per row i = 1..n with "     " and the labels cells(i, 2k-1), cells(i, 2k)
// as I12, an empty record; an empty record; the label list (" Label:    point",
// then per label j = 1..point_count the values j, points(1..n, j) laid out
// as I6, " : ", 40 x I4, restarting the layout after every 41 values); the
// trailer (empty, banner, empty, contact block, empty).
// cells: n x (2 * cell_count); points: n x point_count; both 1-based,
// column-major. Flushes the sink whenever its buffer is large. With
// `threads` > 1 the records of many cells are formed on that many threads
// (the same bytes).
void append_cell_file_records(RecordSink& sink, int n, std::int32_t cell_count,
                              MixedVolume mixed_volume, CIMat cells,
                              std::int32_t point_count, CIMat points,
                              int threads = 1);

// write_cell_file: writes every record into a replacement of kCellFileName
// (platform_open_replacement: a new temporary file beside it) and commits
// it (fsync, close, rename over the old file), so that the cell file is at
// every moment either the old one, whole, or the complete new one. A file
// whose write access is denied is the fatal kErrorReadOnly stop; a file or
// temporary that cannot be created, a directory of that name or a refused
// rename is kErrorAccessDenied; a failed write, fsync or close (a full
// device) is kErrorWrite. Every stop names kCellFileUnit and the absolute
// path of the cell file, and removes the temporary. `name` is the file's
// path (the command line's --cells), relative to the working directory.
void write_cell_file(int n, std::int32_t cell_count, MixedVolume mixed_volume,
                     CIMat cells, std::int32_t point_count, CIMat points,
                     int threads = 1, const std::string& name = kCellFileName);

// CellFileStream: the cell file written while the search runs, with the
// bytes of write_cell_file. open() makes the replacement's temporary at
// once; the cells' records go into it as they come (append_cells, in cell
// order), behind room for the three records before them, which need the
// count and the volume; finish() writes the label list and the trailer
// after them, the count and volume records into their room (the cells
// moved up when a field outgrew its width) and commits the file. Memory
// stays bounded whatever the cell count.
//
// When the name is a FIFO or device (written in place, as a stream) or
// the replacement cannot be made now (read-only, a directory, no room),
// the records wait in an unnamed scratch file instead and finish() writes
// the file as write_cell_file does, opening it then: the same failures at
// the same moment. open() returns false, with nothing made, only when no
// scratch file can be made either: the caller then keeps the cells and
// calls write_cell_file. A write that fails on the way is reported by
// finish() (kErrorWrite, after whatever the caller writes before it);
// failures of the commit as write_cell_file. A stream destroyed unfinished
// removes its temporary.
class CellFileStream : public CellSink {
 public:
  CellFileStream() = default;
  CellFileStream(const CellFileStream&) = delete;
  CellFileStream& operator=(const CellFileStream&) = delete;
  ~CellFileStream() override;

  bool open(const std::string& name = kCellFileName);
  // The records of cells first .. first + count - 1 (columns 2c-1, 2c of
  // `cells`, n rows), after the cells appended before.
  void append_cells(int n, CIMat cells, std::int64_t first, std::int32_t count);
  // As the sink of a cell store: append_cells.
  void take(CIMat cells, std::int64_t first, std::int32_t count,
            const PreparedCells* prepared) override;
  // The search lists its cells again from cell 1: the cells appended so far
  // are dropped.
  void restart() override;
  // cell_count must be the number of cells appended since the last restart.
  void finish(int n, std::int32_t cell_count, MixedVolume mixed_volume,
              std::int32_t point_count, CIMat points);

 private:
  void put(const std::string& bytes);
  void flush();
  void finish_from_scratch(int n, std::int32_t cell_count,
                           MixedVolume mixed_volume, std::int32_t point_count,
                           CIMat points);

  PlatformFile file_;  // the replacement's temporary, or the scratch file
  bool scratch_ = false;
  std::string name_;          // as given
  std::string path_;          // absolute, for diagnostics
  std::string buffer_;        // records not yet written
  std::uint64_t room_ = 0;    // bytes before the first cell's records
  std::uint64_t offset_ = 0;  // where the next bytes go
  std::uint64_t hinted_ = 0;  // bytes before it handed to writeback
  std::int64_t cells_ = 0;    // cells appended
  bool failed_ = false;
};

}  // namespace brevanto
