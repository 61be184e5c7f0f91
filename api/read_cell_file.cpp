// Reading a cell file back: the count and volume records, the cells as
// label pairs, the label list (fixed or widened records), and the labels
// mapped back to the caller's supports.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fstream>
#include <istream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "api/guard_call.hpp"
#include "brevanto/brevanto.hpp"
#include "common/errors.hpp"
#include "common/fatal.hpp"

namespace brevanto {
namespace {

constexpr int kValuesPerRecord = 41;  // label list: I6 field, then 40 x I4
const char* const kCountHead = " The # of mixed cells =  ";
const char* const kVolumeHead = " The mixed volume =  ";
const char* const kLabelHead = "  Label:    point";
const char* const kCellTail = "-th cell:";

[[noreturn]] void bad_record(std::size_t record, const std::string& what) {
  throw Error(kErrorSyntax, without_location(kMessageSyntax) + ", line " +
                                std::to_string(record + 1) + ": " + what);
}

// The records of `text`: split at LF, a CR before it dropped.
std::vector<std::string> split_records(const std::string& text) {
  std::vector<std::string> records;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    std::string record = text.substr(from, end - from);
    if (!record.empty() && record.back() == '\r') record.pop_back();
    records.push_back(std::move(record));
    from = end + 1;
  }
  return records;
}

// An integer field: blanks, then an optional '-', then digits, nothing
// after; within 64 bits.
bool parse_field(const std::string& text, std::int64_t& value) {
  std::size_t i = text.find_first_not_of(' ');
  if (i == std::string::npos) return false;
  const bool negative = text[i] == '-';
  if (negative) ++i;
  if (i >= text.size()) return false;
  std::uint64_t v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    if (v > (std::numeric_limits<std::uint64_t>::max() - 9) / 10) return false;
    v = v * 10 + static_cast<std::uint64_t>(text[i] - '0');
  }
  if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
    return false;
  value =
      negative ? -static_cast<std::int64_t>(v) : static_cast<std::int64_t>(v);
  return true;
}

std::int32_t as_int32(std::int64_t value, std::size_t record) {
  if (value < std::numeric_limits<std::int32_t>::min() ||
      value > std::numeric_limits<std::int32_t>::max()) {
    bad_record(record, "a value outside 32 bits");
  }
  return static_cast<std::int32_t>(value);
}

// The blank-separated tokens of a record.
std::vector<std::string> tokens_of(const std::string& record) {
  std::istringstream in(record);
  return {std::istream_iterator<std::string>(in),
          std::istream_iterator<std::string>()};
}

// A decimal string (digits only) as a Volume.
Volume decimal_volume(const std::string& digits) {
  std::vector<std::uint32_t> limbs;
  for (const char c : digits) {
    std::uint64_t carry = static_cast<std::uint64_t>(c - '0');
    for (std::uint32_t& limb : limbs) {
      const std::uint64_t v = static_cast<std::uint64_t>(limb) * 10 + carry;
      limb = static_cast<std::uint32_t>(v);
      carry = v >> 32;
    }
    if (carry != 0) limbs.push_back(static_cast<std::uint32_t>(carry));
  }
  return Volume::from_limbs(std::move(limbs));
}

// One record of the label list: its first value (a label, or a coordinate
// for the records after a label's first) and its further values.
struct LabelRecord {
  std::int64_t first = 0;
  std::vector<std::int64_t> values;
};

// The fixed layout with `count` values after the first: I6, " : ", count
// x I4, nothing more.
bool parse_fixed(const std::string& record, std::size_t count,
                 LabelRecord& out) {
  if (record.size() != 9 + 4 * count || record.compare(6, 3, " : ") != 0) {
    return false;
  }
  if (!parse_field(record.substr(0, 6), out.first)) return false;
  out.values.resize(count);
  for (std::size_t f = 0; f < count; ++f) {
    if (!parse_field(record.substr(9 + 4 * f, 4), out.values[f])) return false;
  }
  return true;
}

// The widened layout: every value after one blank, ":" after the first.
bool parse_widened(const std::string& record, LabelRecord& out) {
  const std::vector<std::string> tokens = tokens_of(record);
  if (tokens.size() < 2 || tokens[1] != ":") return false;
  if (!parse_field(tokens[0], out.first)) return false;
  out.values.resize(tokens.size() - 2);
  for (std::size_t t = 2; t < tokens.size(); ++t) {
    if (!parse_field(tokens[t], out.values[t - 2])) return false;
  }
  return true;
}

// A record of the label list with `count` values after its first (any
// count when `count` is npos: the first record, n not yet known).
LabelRecord parse_label_record(const std::string& record, std::size_t count,
                               std::size_t line) {
  LabelRecord out;
  if (count == std::string::npos) {
    if (record.size() >= 9 && (record.size() - 9) % 4 == 0 &&
        parse_fixed(record, (record.size() - 9) / 4, out)) {
      return out;
    }
  } else if (parse_fixed(record, count, out)) {
    return out;
  }
  if (parse_widened(record, out) &&
      (count == std::string::npos || out.values.size() == count)) {
    return out;
  }
  bad_record(line, "not a record of the label list");
}

// The number of records one label takes for dimension n.
std::size_t records_per_label(int n) {
  return static_cast<std::size_t>(n) / kValuesPerRecord + 1;
}

// The records of a cell file read in order: `r` is the next record.
class CellTextParser {
 public:
  explicit CellTextParser(const std::string& text)
      : records_(split_records(text)) {}
  // The whole file; `known_n` is the dimension when the supports are
  // known, else 0.
  CellFile parse(int known_n);

 private:
  const std::string& record(std::size_t at) const;
  void expect(std::size_t at, const char* want) const;
  void parse_count_and_volume(CellFile& file);
  CellFileCell parse_cell(std::int64_t k, int& n);
  int dimension_from_labels(std::size_t end) const;
  std::size_t values_after_first(std::size_t at) const;
  void parse_labels(std::size_t end, CellFile& file) const;
  void expect_banner() const;

  const std::vector<std::string> records_;
  std::size_t r_ = 0;
};

const std::string& CellTextParser::record(std::size_t at) const {
  if (at >= records_.size()) bad_record(at, "the file ends early");
  return records_[at];
}

void CellTextParser::expect(std::size_t at, const char* want) const {
  if (record(at) != want)
    bad_record(at, std::string("expected \"") + want + "\"");
}

CellFile CellTextParser::parse(int known_n) {
  CellFile file;
  parse_count_and_volume(file);
  expect(r_++, " ");
  // The cells: "k-th cell:", its rows, an empty record.
  int n = known_n;
  for (std::int64_t k = 1; k <= file.cell_count; ++k)
    file.cells.push_back(parse_cell(k, n));
  expect(r_++, " ");
  expect(r_++, kLabelHead);
  // The label list, up to the empty record before the banner.
  std::size_t end = r_;
  while (record(end) != " ") ++end;
  if (n == 0 && end > r_) n = dimension_from_labels(end);
  if (n == 0) bad_record(r_, "no cell and no label: the dimension is unknown");
  file.n = n;
  parse_labels(end, file);
  r_ = end + 1;
  expect_banner();
  const std::int64_t labels = static_cast<std::int64_t>(file.points.size());
  for (std::size_t k = 0; k < file.cells.size(); ++k) {
    for (const auto& row : file.cells[k].rows) {
      if (row[0] < 1 || row[1] < 1 || row[0] > labels || row[1] > labels) {
        throw Error(kErrorSyntax, without_location(kMessageSyntax) + ": cell " +
                                      std::to_string(k + 1) +
                                      " names a label that is not listed");
      }
    }
  }
  return file;
}

// The count and volume records.
void CellTextParser::parse_count_and_volume(CellFile& file) {
  const std::string& count_record = record(r_);
  std::int64_t count = 0;
  if (count_record.rfind(kCountHead, 0) != 0 ||
      !parse_field(count_record.substr(std::string(kCountHead).size()),
                   count) ||
      count < 0) {
    bad_record(r_, "not the cell count record");
  }
  file.cell_count = count;
  ++r_;
  const std::string& volume_record = record(r_);
  std::string volume =
      volume_record.rfind(kVolumeHead, 0) == 0
          ? volume_record.substr(std::string(kVolumeHead).size())
          : std::string();
  volume.erase(0, std::min(volume.find_first_not_of(' '), volume.size()));
  if (volume.size() < 2 || volume.back() != '.' ||
      volume.find_first_not_of("0123456789") != volume.size() - 1) {
    bad_record(r_, "not the mixed volume record");
  }
  volume.pop_back();
  file.mixed_volume = decimal_volume(volume);
  ++r_;
}

// Cell k: its header, its rows of two labels and the empty record after
// them. The first cell sets n when it is not known; every cell has n rows.
CellFileCell CellTextParser::parse_cell(std::int64_t k, int& n) {
  const std::string& head = record(r_);
  std::int64_t number = 0;
  const std::size_t tail = head.size() >= 9 ? head.size() - 9 : 0;
  if (head.size() < 10 || head.compare(tail, 9, kCellTail) != 0 ||
      !parse_field(head.substr(0, tail), number) || number != k) {
    bad_record(r_, "expected the header of cell " + std::to_string(k));
  }
  ++r_;
  CellFileCell cell;
  while (record(r_) != " ") {
    const std::vector<std::string> tokens = tokens_of(records_[r_]);
    std::int64_t a = 0;
    std::int64_t b = 0;
    if (tokens.size() != 2 || !parse_field(tokens[0], a) ||
        !parse_field(tokens[1], b)) {
      bad_record(r_, "not a row of two labels");
    }
    cell.rows.push_back({as_int32(a, r_), as_int32(b, r_)});
    ++r_;
  }
  if (n == 0) n = static_cast<int>(cell.rows.size());
  if (static_cast<int>(cell.rows.size()) != n || n == 0) {
    bad_record(r_, "cell " + std::to_string(k) + " has " +
                       std::to_string(cell.rows.size()) + " rows, not " +
                       std::to_string(n));
  }
  ++r_;
  return cell;
}

std::size_t CellTextParser::values_after_first(std::size_t at) const {
  return parse_label_record(records_[at], std::string::npos, at).values.size();
}

// No cell and no supports: n from the records of the label list (records
// r .. end - 1). A label of n < 41 coordinates takes one record; a label of
// g records has 40 values after the first of each but the last: n = 41 (g -
// 1) + the values after the first of its last record. The least g whose
// groups all start with their label wins.
int CellTextParser::dimension_from_labels(std::size_t end) const {
  const std::size_t r = r_;
  const int n = static_cast<int>(values_after_first(r));
  if (n != kValuesPerRecord - 1) return n;
  const std::size_t listed = end - r;
  for (std::size_t g = 1; g <= listed; ++g) {
    if (listed % g != 0) continue;
    bool fits = true;
    for (std::size_t at = r, j = 1; at < end && fits; at += g, ++j) {
      fits = parse_label_record(records_[at], std::string::npos, at).first ==
             static_cast<std::int64_t>(j);
      for (std::size_t q = 1; q + 1 < g && fits; ++q) {
        fits = values_after_first(at + q) == kValuesPerRecord - 1;
      }
    }
    if (!fits) continue;
    return static_cast<int>(
        kValuesPerRecord * (g - 1) +
        (g == 1 ? kValuesPerRecord - 1 : values_after_first(r + g - 1)));
  }
  return n;
}

// The labels of records r .. end - 1, each of records_per_label(n) records,
// in order from label 1, into file.points.
void CellTextParser::parse_labels(std::size_t end, CellFile& file) const {
  const int n = file.n;
  const std::size_t per_label = records_per_label(n);
  if ((end - r_) % per_label != 0) {
    bad_record(end, "the label list ends inside a label");
  }
  for (std::size_t at = r_; at < end; at += per_label) {
    const std::int64_t label =
        static_cast<std::int64_t>(file.points.size()) + 1;
    Point point;
    point.reserve(static_cast<std::size_t>(n));
    for (std::size_t q = 0; q < per_label; ++q) {
      // Values of this record: the first and up to 40 more.
      const std::size_t before = q * kValuesPerRecord;  // values so far
      const std::size_t in_record = std::min<std::size_t>(
          kValuesPerRecord, static_cast<std::size_t>(n) + 1 - before);
      const LabelRecord lr =
          parse_label_record(records_[at + q], in_record - 1, at + q);
      if (q == 0) {
        if (lr.first != label) {
          bad_record(at, "expected label " + std::to_string(label));
        }
      } else {
        point.push_back(as_int32(lr.first, at + q));
      }
      for (const std::int64_t v : lr.values)
        point.push_back(as_int32(v, at + q));
    }
    file.points.push_back(std::move(point));
  }
}

void CellTextParser::expect_banner() const {
  if (r_ >= records_.size() ||
      records_[r_].find("==========>") == std::string::npos) {
    bad_record(r_, "expected the banner after the label list");
  }
}

CellFile parse_cell_text(const std::string& text, int known_n) {
  CellTextParser parser(text);
  return parser.parse(known_n);
}

[[noreturn]] void mismatch(const std::string& what) {
  throw Error(kErrorInputRejected,
              "the cell file does not belong to these supports: " + what);
}

// The search for the label list's blocks: support by support in label
// order, each block the hull vertices of an unused support, earlier
// supports first; a complete split counts when every cell has one row in
// every block. Supports with the same hull points are interchangeable, so
// only the first unused one of them is tried (no permutations of twins).
struct BlockSearch {
  const CellFile& file;
  const Supports& supports;
  const std::vector<std::vector<std::size_t>>& hull;
  std::vector<std::size_t> twin;  // twin[i]: the first support with i's hull
  std::vector<bool> used;
  std::vector<std::size_t> blocks;
  std::vector<std::int32_t> first_labels;

  BlockSearch(const CellFile& f, const Supports& s,
              const std::vector<std::vector<std::size_t>>& h)
      : file(f), supports(s), hull(h), twin(s.size()), used(s.size()) {
    for (std::size_t i = 0; i < s.size(); ++i) {
      twin[i] = i;
      for (std::size_t j = 0; j < i && twin[i] == i; ++j) {
        if (same_hull(i, j)) twin[i] = twin[j];
      }
    }
  }

  bool same_hull(std::size_t i, std::size_t j) const {
    if (hull[i].size() != hull[j].size()) return false;
    for (std::size_t t = 0; t < hull[i].size(); ++t) {
      if (supports[i][hull[i][t]] != supports[j][hull[j][t]]) return false;
    }
    return true;
  }

  // Every cell: the labels of a row in one block, every block once.
  bool cells_fit() const {
    const std::size_t total = file.points.size();
    std::vector<std::size_t> block_of(total);
    for (std::size_t b = 0; b < blocks.size(); ++b) {
      const std::size_t from = static_cast<std::size_t>(first_labels[b]) - 1;
      const std::size_t to =
          b + 1 < blocks.size()
              ? static_cast<std::size_t>(first_labels[b + 1]) - 1
              : total;
      for (std::size_t j = from; j < to; ++j) block_of[j] = b;
    }
    std::vector<bool> seen(blocks.size());
    for (const CellFileCell& cell : file.cells) {
      seen.assign(seen.size(), false);
      for (const auto& row : cell.rows) {
        const std::size_t b = block_of[static_cast<std::size_t>(row[0]) - 1];
        if (b != block_of[static_cast<std::size_t>(row[1]) - 1] || seen[b]) {
          return false;
        }
        seen[b] = true;
      }
    }
    return true;
  }

  // Blocks from label index `label` (0-based) on; true when found.
  bool search(std::size_t label) {
    const std::size_t total = file.points.size();
    if (label == total) return blocks.size() == supports.size() && cells_fit();
    for (std::size_t i = 0; i < supports.size(); ++i) {
      if (used[i] || label + hull[i].size() > total) continue;
      bool first_of_twins = true;
      for (std::size_t j = 0; j < i && first_of_twins; ++j) {
        first_of_twins = used[j] || twin[j] != twin[i];
      }
      if (!first_of_twins) continue;
      bool same = true;
      for (std::size_t t = 0; t < hull[i].size() && same; ++t) {
        same = file.points[label + t] == supports[i][hull[i][t]];
      }
      if (!same) continue;
      used[i] = true;
      blocks.push_back(i);
      first_labels.push_back(static_cast<std::int32_t>(label + 1));
      if (search(label + hull[i].size())) return true;
      used[i] = false;
      blocks.pop_back();
      first_labels.pop_back();
    }
    return false;
  }
};

void map_to_supports(CellFile& file, const Supports& supports) {
  const std::vector<std::vector<std::size_t>> hull = hull_vertices(supports);
  BlockSearch search(file, supports, hull);
  if (!search.search(0)) {
    mismatch("the label list is not their hull vertices, support by support");
  }
  file.blocks = std::move(search.blocks);
  file.first_labels = std::move(search.first_labels);
  file.labels.resize(file.points.size());
  for (std::size_t b = 0; b < file.blocks.size(); ++b) {
    const std::size_t from = static_cast<std::size_t>(file.first_labels[b]) - 1;
    const std::size_t i = file.blocks[b];
    for (std::size_t t = 0; t < hull[i].size(); ++t) {
      file.labels[from + t] = {i, hull[i][t]};
    }
  }
  for (CellFileCell& cell : file.cells) {
    cell.points.assign(supports.size(), {0, 0});
    for (const auto& row : cell.rows) {
      const auto& a = file.labels[static_cast<std::size_t>(row[0]) - 1];
      const auto& b = file.labels[static_cast<std::size_t>(row[1]) - 1];
      cell.points[a[0]] = {std::min(a[1], b[1]), std::max(a[1], b[1])};
    }
  }
}

std::string read_stream(std::istream& in) {
  std::string text{std::istreambuf_iterator<char>(in),
                   std::istreambuf_iterator<char>()};
  if (in.bad()) throw Error(kErrorRead, without_location(kMessageRead));
  return text;
}

std::string read_path(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) {
    if (errno == EACCES) {
      throw Error(kErrorAccessDenied, without_location(kMessageAccessDenied));
    }
    throw Error(kErrorFileNotFound, without_location(kMessageFileNotFound));
  }
  if (S_ISDIR(info.st_mode)) {
    throw Error(kErrorRead, without_location(kMessageRead));
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw Error(kErrorAccessDenied, without_location(kMessageAccessDenied));
  }
  return read_stream(in);
}

CellFile read_text(const std::string& text, const Supports* supports) {
  if (supports != nullptr && supports->empty()) mismatch("no support");
  CellFile file = parse_cell_text(
      text, supports != nullptr ? static_cast<int>(supports->size()) : 0);
  if (supports != nullptr) map_to_supports(file, *supports);
  return file;
}

}  // namespace

CellFile read_cell_file(const std::string& path) {
  return guard_call([&] { return read_text(read_path(path), nullptr); });
}

CellFile read_cell_file(std::istream& in) {
  return guard_call([&] { return read_text(read_stream(in), nullptr); });
}

CellFile read_cell_file(const std::string& path, const Supports& supports) {
  return guard_call([&] { return read_text(read_path(path), &supports); });
}

CellFile read_cell_file(std::istream& in, const Supports& supports) {
  return guard_call([&] { return read_text(read_stream(in), &supports); });
}

}  // namespace brevanto
