// The cell file: every mixed cell as label pairs, then every labelled point.
#pragma once

#include <cstdint>
#include <string>

#include "common/arrays.hpp"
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

}  // namespace brevanto
