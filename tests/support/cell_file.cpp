/*
 * Turns the text of a cell file into a CellFile in one forward pass. The text is first cut into
 * records, then a single index walks them: up to the count record, through the cell blocks and on
 * into the label list, so these parts must come in that order. The count record and the number of
 * blocks found are stored separately, so a caller can compare them. After an error message, the
 * output keeps what was read before it.
 */
#include "cell_file.hpp"

#include <sstream>

namespace brevanto_test {

namespace {

// Splits at LF and drops the CR before it.
std::vector<std::string> split_records(const std::string& text) {
  std::vector<std::string> records;
  std::size_t from = 0;
  // A final LF adds no empty record, and a last record without an LF is still kept.
  while (from < text.size()) {
    std::size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    std::string record = text.substr(from, end - from);
    if (!record.empty() && record.back() == '\r') record.pop_back();
    records.push_back(record);
    from = end + 1;
  }
  return records;
}

}  // namespace

std::string parse_cell_file(const std::string& text, int n, CellFile& out) {
  out = CellFile{};
  const std::vector<std::string> records = split_records(text);
  const std::string count_head = " The # of mixed cells =  ";
  std::size_t r = 0;
  for (; r < records.size(); ++r) {
    if (records[r].compare(0, count_head.size(), count_head) == 0) {
      out.cell_count = std::stoi(records[r].substr(count_head.size()));
      ++r;
      break;
    }
  }
  // The count is still -1 from the reset above when the scan ran out of records.
  if (out.cell_count < 0) return "no cell count record";

  bool labels = false;
  for (; r < records.size(); ++r) {
    const std::string& record = records[r];
    if (!labels && record.find("-th cell:") != std::string::npos) {
      const int k = std::stoi(record.substr(0, record.find("-th cell:")));
      if (k != out.listed_cells + 1)
        return "cell block numbered " + std::to_string(k);
      for (int row = 0; row < n; ++row) {
        if (++r >= records.size())
          return "cell block " + std::to_string(k) + " is short";
        std::istringstream fields(records[r]);
        std::int32_t a = 0;
        std::int32_t b = 0;
        if (!(fields >> a >> b))
          return "bad row in cell block " + std::to_string(k);
        out.cells.push_back(a);
        out.cells.push_back(b);
      }
      // Stored per cell as two columns of n rows: reorder the pairs.
      std::vector<std::int32_t> block(out.cells.end() - 2 * n, out.cells.end());
      // The copy is needed because the writes overwrite the pairs they come from. For n = 2, the
      // rows "1 4" and "2 5" arrive as 1 4 2 5 and end as 1 2 4 5.
      for (int row = 0; row < n; ++row) {
        out.cells[out.cells.size() - 2 * n + row] = block[2 * row];
        out.cells[out.cells.size() - n + row] = block[2 * row + 1];
      }
      ++out.listed_cells;
    } else if (record == "  Label:    point") {
      // From here on a record is read as a label record, never as a cell block.
      labels = true;
    } else if (labels) {
      const std::size_t colon = record.find(" : ");
      if (colon == std::string::npos) break;  // the list has ended
      const int label = std::stoi(record.substr(0, colon));
      if (label != out.listed_points + 1)
        return "label " + std::to_string(label) + " out of sequence";
      // The fixed layout (I6, " : ", n x I4, whose fields may touch), or a
      // widened record: every value after one blank.
      const bool fixed =
          colon == 6 && record.size() == 9 + 4 * static_cast<std::size_t>(n);
      std::istringstream fields(record.substr(colon + 3));
      for (int a = 0; a < n; ++a) {
        std::int32_t value = 0;
        // Touching fields such as "10001000" would read as one number from the stream, so the
        // fixed layout is cut by position: value a starts at 9 + 4a.
        if (fixed) {
          value =
              std::stoi(record.substr(9 + 4 * static_cast<std::size_t>(a), 4));
        } else if (!(fields >> value)) {
          return "short label record " + std::to_string(label);
        }
        out.points.push_back(value);
      }
      ++out.listed_points;
    }
  }
  return "";
}

}  // namespace brevanto_test
