// Mixed cells as a set of edges, independent of the order a search finds
// them in: what two searches over the same lifting must agree on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cell_file.hpp"

namespace brevanto_test {

// One text line per cell, sorted. A cell is its n edges; an edge is the
// unordered pair of its two points' coordinates ("0,1,1|1,0,0", the smaller
// point first, comparing coordinates as integers); the edges of a line are
// sorted the same way and separated by one blank. Labels are 1-based into
// `points` (n x point_count, column-major); `cells` holds per cell two
// columns of n labels (n x (2 cell_count), column-major), as CellFile and
// PipelineRun store them. Duplicate cells stay as separate lines. Returns ""
// on success, else the first label out of range.
std::string normalize_cells(int n, const std::vector<std::int32_t>& points,
                            int point_count,
                            const std::vector<std::int32_t>& cells,
                            int cell_count, std::vector<std::string>& lines);

// The same for a parsed cell file: its listed cells over its label list.
std::string normalize_cells(const CellFile& file, int n,
                            std::vector<std::string>& lines);

// The dimension of a cell file's text: the number of coordinates in its
// first label record; 0 when it has none.
int cell_file_dimension(const std::string& text);

// The first 16 hexadecimal digits of the SHA-256 of `bytes` (what
// `sha256sum | cut -c1-16` prints).
std::string short_sha256(const std::string& bytes);

// short_sha256 of the lines, each ended by LF.
std::string cell_set_digest(const std::vector<std::string>& lines);

}  // namespace brevanto_test
