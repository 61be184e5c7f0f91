/*
 * Formats the result of one run as text, either plain lines or a JSON object, and leaves the
 * writing to the caller. The JSON text is made of a head, the cells and a tail, which must be
 * joined in that order: when cells are listed, the head leaves their array open and the tail
 * closes it. The functions for a single cell append to the caller's string, so they serve both a
 * whole report and cells that arrive one at a time.
 */
#include "driver/command_line_report.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace brevanto {
namespace {

std::string seconds_text(double seconds) {
  char text[64];
  std::snprintf(text, sizeof text, "%.3f", seconds);
  return text;
}

// A double that reads back to the same value ("%.17g"), or null when it is
// not finite (JSON has no infinities or NaN).
std::string json_real(double value) {
  if (!std::isfinite(value)) return "null";
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// A double for the plain report: the shortest of %.17g that is exact
// enough to read back.
std::string plain_real(double value) {
  char text[64];
  // Adds digits until the text reads back equal: 0.1 stops at 6 digits, while 1.0/3 goes on to 16.
  // A NaN never compares equal, so its text is the one from the last try.
  for (int digits = 6; digits <= 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    if (std::strtod(text, nullptr) == value) break;
  }
  return text;
}

// A string as a JSON string: quotes, backslashes and control characters
// escaped.
std::string json_string(const std::string& text) {
  std::string out = "\"";
  // Control characters are tested as unsigned, so bytes from 0x80 up, as in UTF-8 text, are copied
  // unchanged even where char is signed.
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x",
                    static_cast<unsigned>(static_cast<unsigned char>(c)));
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

void append_point(std::string& out, const Point& point) {
  out += '[';
  for (std::size_t c = 0; c < point.size(); ++c) {
    if (c) out += ", ";
    out += std::to_string(point[c]);
  }
  out += ']';
}

}  // namespace

std::string plain_report(const CommandLineResult& result, bool with_cells,
                         bool quiet) {
  const MixedCells& cells = result.cells;
  // quiet wins over with_cells: one number and a line end, no cell lines.
  if (quiet) {
    return (result.stable ? result.stable_mixed_volume : cells.mixed_volume)
               .to_string() +
           "\n";
  }
  std::string out;
  out += "n: " + std::to_string(result.supports.size()) + "\n";
  if (!result.variables.empty()) {
    out += "variables:";
    for (const std::string& v : result.variables) out += " " + v;
    out += "\n";
  }
  out += "mixed volume: " + cells.mixed_volume.to_string() + "\n";
  if (result.stable) {
    out +=
        "stable mixed volume: " + result.stable_mixed_volume.to_string() + "\n";
    out += "shifted mixed volume: " + result.shifted_mixed_volume.to_string() +
           "\n";
  }
  out += "mixed cells: " + std::to_string(result.cell_count) + "\n";
  out += "seed: " + std::to_string(result.seed) + "\n";
  out += "seconds: " + seconds_text(result.seconds) + "\n";
  if (!result.cell_file.empty()) out += "cell file: " + result.cell_file + "\n";
  if (with_cells) {
    for (std::size_t k = 0; k < cells.cells.size(); ++k) {
      append_plain_cell(out, static_cast<std::int64_t>(k) + 1, cells.cells[k]);
    }
  }
  return out;
}

void append_plain_cell(std::string& out, std::int64_t k, const Cell& cell) {
  out += "cell " + std::to_string(k) + ": volume " + cell.volume.to_string() +
         "; pairs";
  // The separator goes before each pair, a comma for all but the first: pairs (0, 3) and (1, 2)
  // read 'pairs 0 3, 1 2'.
  for (std::size_t i = 0; i < cell.points.size(); ++i) {
    out += (i ? ", " : " ") + std::to_string(cell.points[i][0]) + " " +
           std::to_string(cell.points[i][1]);
  }
  out += "; normal";
  for (const double v : cell.normal) out += " " + plain_real(v);
  out += "\n";
}

void append_json_cell(std::string& out, std::int64_t k, const Cell& cell) {
  // The separator depends on k alone, so numbering must start at 1. Starting at 0 would leave out
  // the comma between the first two cells and break the JSON.
  out += k > 1 ? ",\n    " : "\n    ";
  out += "{\"volume\": " + cell.volume.to_string() + ", \"normal\": [";
  for (std::size_t c = 0; c < cell.normal.size(); ++c) {
    if (c) out += ", ";
    out += json_real(cell.normal[c]);
  }
  out += "], \"pairs\": [";
  for (std::size_t i = 0; i < cell.points.size(); ++i) {
    if (i) out += ", ";
    out += "[" + std::to_string(cell.points[i][0]) + ", " +
           std::to_string(cell.points[i][1]) + "]";
  }
  out += "]}";
}

std::string json_report(const CommandLineResult& result, bool with_cells) {
  std::string out = json_report_head(result, with_cells);
  if (with_cells) {
    for (std::size_t k = 0; k < result.cells.cells.size(); ++k) {
      append_json_cell(out, static_cast<std::int64_t>(k) + 1,
                       result.cells.cells[k]);
    }
  }
  return out + json_report_tail(result, with_cells);
}

// Head and tail must get the same with_cells, since it decides whether the cell array is opened
// here and closed there.
std::string json_report_head(const CommandLineResult& result, bool with_cells) {
  std::string out = "{\n";
  out += "  \"n\": " + std::to_string(result.supports.size()) + ",\n";
  if (!result.variables.empty()) {
    out += "  \"variables\": [";
    for (std::size_t i = 0; i < result.variables.size(); ++i) {
      if (i) out += ", ";
      out += json_string(result.variables[i]);
    }
    out += "],\n";
  }
  out += "  \"supports\": [";
  for (std::size_t i = 0; i < result.supports.size(); ++i) {
    out += i ? ",\n    [" : "\n    [";
    const Support& support = result.supports[i];
    for (std::size_t j = 0; j < support.size(); ++j) {
      if (j) out += ", ";
      append_point(out, support[j]);
    }
    out += ']';
  }
  out += "\n  ],\n";
  out += "  \"mixed_volume\": " + result.cells.mixed_volume.to_string() + ",\n";
  if (result.stable) {
    out +=
        "  \"stable_mixed_volume\": " + result.stable_mixed_volume.to_string() +
        ",\n";
    out += "  \"shifted_mixed_volume\": " +
           result.shifted_mixed_volume.to_string() + ",\n";
  }
  out += "  \"cells\": " + std::to_string(result.cell_count) + ",\n";
  out += "  \"seed\": " + std::to_string(result.seed) + ",\n";
  if (!result.cell_file.empty()) {
    out += "  \"cell_file\": " + json_string(result.cell_file) + ",\n";
  }
  // No comma follows the seconds: without cells this is the last member, and with them the next
  // line supplies it.
  out += "  \"seconds\": " + seconds_text(result.seconds);
  if (with_cells) out += ",\n  \"mixed_cells\": [";
  return out;
}

std::string json_report_tail(const CommandLineResult& result, bool with_cells) {
  const MixedCells& cells = result.cells;
  std::string out;
  if (with_cells) {
    // With no cells the array closes at once as []. The test uses cell_count because cells.cells
    // may be empty although cells were appended one by one.
    out += result.cell_count == 0 ? "]" : "\n  ]";
    out += ",\n  \"lifting\": [";
    for (std::size_t i = 0; i < cells.lifting.size(); ++i) {
      out += i ? ",\n    [" : "\n    [";
      const std::vector<double>& values = cells.lifting[i];
      for (std::size_t j = 0; j < values.size(); ++j) {
        if (j) out += ", ";
        // A value that is not finite becomes null instead of being skipped, so later values keep
        // their positions.
        out += json_real(values[j]);
      }
      out += ']';
    }
    out += "\n  ]";
  }
  // Closes the object in both forms; without cells this is the whole tail.
  out += "\n}\n";
  return out;
}

}  // namespace brevanto
