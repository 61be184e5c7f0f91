/*
 * Reduces a list of cells to sorted text lines, so that two searches can be compared whatever
 * order or labels they used. Labels are replaced by coordinates, then order is removed at three
 * levels: the points of an edge, the edges of a cell and the lines of the set. The digest hashes
 * the lines in the order given, so it stands for the set only after this sorting. The dimension is
 * read from the raw text first, since parsing a cell file needs it.
 */
#include "cell_set.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <sstream>
#include <utility>

namespace brevanto_test {

namespace {

using Coordinates = std::vector<std::int32_t>;

std::string coordinates_text(const Coordinates& p) {
  std::string text;
  for (std::size_t a = 0; a < p.size(); ++a) {
    if (a) text += ',';
    text += std::to_string(p[a]);
  }
  return text;
}

}  // namespace

std::string normalize_cells(int n, const std::vector<std::int32_t>& points,
                            int point_count,
                            const std::vector<std::int32_t>& cells,
                            int cell_count, std::vector<std::string>& lines) {
  lines.clear();
  // Label 1 is the first n values: for n = 3, label 2 covers indices 3 to 5.
  auto point = [&](std::int32_t label) {
    return Coordinates(points.begin() + static_cast<long>(n) * (label - 1),
                       points.begin() + static_cast<long>(n) * label);
  };
  // One buffer serves all cells, as each cell assigns all n entries before they are sorted.
  std::vector<std::pair<Coordinates, Coordinates>> edges(n);
  for (int c = 0; c < cell_count; ++c) {
    const std::int32_t* cell = cells.data() + 2L * n * c;
    for (int row = 0; row < n; ++row) {
      // Both labels are checked before point() turns them into a range of the array.
      for (const std::int32_t label : {cell[row], cell[n + row]}) {
        if (label < 1 || label > point_count)
          return "cell " + std::to_string(c + 1) + " names label " +
                 std::to_string(label);
      }
      Coordinates p = point(cell[row]);
      Coordinates q = point(cell[n + row]);
      // Vectors compare number by number, so 2 comes before 10; as text, "10" would come first.
      if (q < p) std::swap(p, q);
      edges[row] = {std::move(p), std::move(q)};
    }
    std::sort(edges.begin(), edges.end());
    std::string line;
    for (int row = 0; row < n; ++row) {
      if (row) line += ' ';
      line += coordinates_text(edges[row].first) + '|' +
              coordinates_text(edges[row].second);
    }
    lines.push_back(std::move(line));
  }
  // The lines themselves are sorted as plain text, which is enough to give equal sets the same
  // sequence.
  std::sort(lines.begin(), lines.end());
  return "";
}

std::string normalize_cells(const CellFile& file, int n,
                            std::vector<std::string>& lines) {
  // Passes the number of blocks actually parsed, not the count record, so the range matches the
  // stored cells.
  return normalize_cells(n, file.points, file.listed_points, file.cells,
                         file.listed_cells, lines);
}

int cell_file_dimension(const std::string& text) {
  const std::string head = "  Label:    point";
  std::size_t at = text.find(head);
  if (at == std::string::npos) return 0;
  at = text.find('\n', at);
  if (at == std::string::npos) return 0;
  const std::size_t end = text.find('\n', at + 1);
  const std::string record = text.substr(at + 1, end - at - 1);
  const std::size_t colon = record.find(" : ");
  if (colon == std::string::npos) return 0;
  // Label 1 in the fixed layout (I6, " : ", I4 fields that may touch), or
  // widened (" 1 : " and every value after one blank).
  std::size_t size = record.size();
  if (size > 0 && record[size - 1] == '\r') --size;
  // Nine characters precede the fields, so a record of 21 characters gives (21 - 9) / 4 = 3.
  if (colon == 6) return static_cast<int>((size - 9) / 4);
  std::istringstream fields(record.substr(colon + 3));
  int n = 0;
  std::int32_t value = 0;
  while (fields >> value) ++n;
  return n;
}

std::string short_sha256(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr);
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  // Eight bytes at two digits each, high half first: byte 0x3f becomes "3f".
  for (int i = 0; i < 8; ++i) {
    text += kHex[digest[i] >> 4];
    text += kHex[digest[i] & 15];
  }
  return text;
}

std::string cell_set_digest(const std::vector<std::string>& lines) {
  std::string all;
  // The LF keeps line boundaries in the hash: "ab" alone differs from "a" followed by "b".
  for (const std::string& line : lines) all += line + '\n';
  return short_sha256(all);
}

}  // namespace brevanto_test
