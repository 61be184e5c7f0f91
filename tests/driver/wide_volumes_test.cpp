// Volumes of any size through the whole program: coordinates at the edges of
// 32 bits in n = 4 (single cells in [2^127, 2^128) and past 2^128, sums past
// 2^128 of cells below it) and scaled systems whose many cells take their
// volumes on threads. Every case has a closed form; the report must print it
// whole, the cell file must repeat it, and the listed cells' volumes (taken
// here in rationals from the label list) must add up to it.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "brevanto/brevanto.hpp"
#include "support/pipeline_systems.hpp"
#include "support/run_binary.hpp"
#include "support/wide_systems.hpp"

namespace {

using brevanto_test::binary_path;
using brevanto_test::input_file_text;
using brevanto_test::make_scratch_dir;
using brevanto_test::Point;
using brevanto_test::read_file;
using brevanto_test::remove_tree;
using brevanto_test::run_binary;
using brevanto_test::RunOutput;
using brevanto_test::Support;
using brevanto_test::System;
using brevanto_test::WideSystem;
using brevanto_test::write_file;

const std::string kContactBlock =
    " Brevanto Project, Department of Polyhedral Computing\r\n"
    " Contact Info: \r\n"
    "               Maintainers   : team@example.org\r\n"
    "               Issue triage  : bug@example.org\r\n";

const std::string kConsoleTail =
    " mixed cells are listed in file \"MixedCell.dat\"\r\n \r\n \r\n" +
    kContactBlock + " \r\n";

// |det| of an n x n integer matrix (rows of `rows`), by elimination in
// rationals.
mpz_class abs_det(std::vector<std::vector<mpq_class>> rows) {
  const std::size_t n = rows.size();
  mpq_class det = 1;
  for (std::size_t k = 0; k < n; ++k) {
    std::size_t p = k;
    while (p < n && rows[p][k] == 0) ++p;
    if (p == n) return 0;
    std::swap(rows[p], rows[k]);
    det *= rows[k][k];
    for (std::size_t r = k + 1; r < n; ++r) {
      const mpq_class f = rows[r][k] / rows[k][k];
      for (std::size_t c = k; c < n; ++c) rows[r][c] -= f * rows[k][c];
    }
  }
  return mpz_class(abs(det));
}

// The coordinates of a label record: I4 each when all fit, else each at its
// natural width after one blank.
std::string coordinate_fields(const Point& p) {
  bool fits = true;
  for (const int x : p) fits = fits && std::to_string(x).size() <= 4;
  std::string text;
  for (const int x : p) {
    const std::string digits = std::to_string(x);
    text += fits ? std::string(4 - digits.size(), ' ') + digits : " " + digits;
  }
  return text;
}

// The cell file read back: the cells' label pairs and the label list, whose
// records are matched with the system's points (the I4 fields of adjacent
// values may touch, so the text is compared, not split).
struct CellFile {
  std::string count_record;
  std::string volume_record;
  std::vector<std::vector<std::pair<int, int>>> cells;
  std::vector<Point> points;  // label j at j - 1
  std::string fault;          // a record that is no label of the system
};

CellFile read_cell_file(const std::string& bytes, const System& system) {
  const int n = static_cast<int>(system.size());
  std::vector<std::string> records;
  for (std::size_t start = 0, end;
       (end = bytes.find("\r\n", start)) != std::string::npos;
       start = end + 2) {
    records.push_back(bytes.substr(start, end - start));
  }
  CellFile file;
  if (records.size() < 3) return file;
  file.count_record = records[0];
  file.volume_record = records[1];
  std::size_t r = 3;
  for (;
       r < records.size() && records[r].find("-th cell:") != std::string::npos;
       r += static_cast<std::size_t>(n) + 2) {
    std::vector<std::pair<int, int>> rows;
    for (int i = 1; i <= n && r + i < records.size(); ++i) {
      std::istringstream row(records[r + static_cast<std::size_t>(i)]);
      int a = 0, b = 0;
      row >> a >> b;
      rows.emplace_back(a, b);
    }
    file.cells.push_back(rows);
  }
  for (; r < records.size() && records[r] != "  Label:    point"; ++r) {
  }
  for (++r; r < records.size() && records[r].find(" : ") != std::string::npos;
       ++r) {
    const std::string fields = records[r].substr(records[r].find(" : ") + 3);
    const Point* match = nullptr;
    for (const Support& support : system)
      for (const Point& p : support)
        if (coordinate_fields(p) == fields) match = &p;
    if (match == nullptr) {
      file.fault = "no point of the system: " + records[r];
      return file;
    }
    file.points.push_back(*match);
  }
  return file;
}

// The sum of |det| of every listed cell's edges, on the listed points; ""
// and the sum's digits, or what is wrong.
std::string listed_volume(const CellFile& file, int n, std::string& digits) {
  mpz_class sum = 0;
  for (std::size_t k = 0; k < file.cells.size(); ++k) {
    std::vector<std::vector<mpq_class>> edges;
    for (const auto& [a, b] : file.cells[k]) {
      if (a < 1 || b < 1 || a > static_cast<int>(file.points.size()) ||
          b > static_cast<int>(file.points.size()))
        return "cell " + std::to_string(k + 1) + ": label out of the list";
      std::vector<mpq_class> edge;
      for (int i = 0; i < n; ++i) {
        const mpz_class d = mpz_class(std::to_string(file.points[a - 1][i])) -
                            mpz_class(std::to_string(file.points[b - 1][i]));
        edge.emplace_back(d);
      }
      edges.push_back(edge);
    }
    const mpz_class volume = abs_det(edges);
    if (volume == 0) return "cell " + std::to_string(k + 1) + ": singular";
    sum += volume;
  }
  digits = sum.get_str();
  return "";
}

class WideVolumes : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = make_scratch_dir(); }
  void TearDown() override { remove_tree(dir_); }
  std::string dir_;
};

TEST_F(WideVolumes, PrintedWholeUnderEveryPinAndThreadCount) {
  std::vector<WideSystem> cases = brevanto_test::edge_of_32_bit_systems();
  for (WideSystem& c : brevanto_test::scaled_cyclic_systems())
    cases.push_back(std::move(c));
  for (const WideSystem& c : cases) {
    ASSERT_EQ(::system(("mkdir -p " + dir_ + "/bin").c_str()), 0);
    write_file(dir_ + "/bin/input.num", input_file_text(c.system));
    const int n = static_cast<int>(c.system.size());
    const bool large = n > 4;
    const std::vector<int> walls =
        large ? std::vector<int>{1700000000}
              : std::vector<int>{1, 2, 3, 1262304000, 1700000000};
    for (const int wall : walls) {
      std::string one_thread_cells;
      for (const char* threads : {"1", "4"}) {
        SCOPED_TRACE(c.name + ", wall " + std::to_string(wall) + ", threads " +
                     threads);
        std::remove((dir_ + "/MixedCell.dat").c_str());
        const RunOutput r =
            run_binary(binary_path("brevanto_pinned"),
                       {"--wall=" + std::to_string(wall), "--elapsed=0",
                        "--cpu=2", "--cpu-step=0.125"},
                       dir_, {std::string("BREVANTO_THREADS=") + threads});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const std::string bytes = read_file(dir_ + "/MixedCell.dat");
        const CellFile file = read_cell_file(bytes, c.system);
        EXPECT_EQ(file.fault, "");
        char count[16];
        std::snprintf(count, sizeof count, "%8d",
                      static_cast<int>(file.cells.size()));
        const std::string volume_record =
            " The mixed volume =   " + c.volume + ".";
        EXPECT_EQ(r.out, " \r\n The # of mixed cells =  " + std::string(count) +
                             "\r\n" + volume_record +
                             "\r\n The running time =             0.125 s\r\n" +
                             kConsoleTail);
        EXPECT_EQ(file.count_record,
                  " The # of mixed cells =  " + std::string(count));
        EXPECT_EQ(file.volume_record, volume_record);
        std::size_t labels = 0;
        for (const Support& s : c.system) labels += s.size();
        ASSERT_EQ(file.points.size(), labels);  // every point a vertex
        std::string listed;
        EXPECT_EQ(listed_volume(file, n, listed), "");
        EXPECT_EQ(listed, c.volume);
        // The library's reader takes the volume whole too.
        const brevanto::CellFile read =
            brevanto::read_cell_file(dir_ + "/MixedCell.dat", c.system);
        EXPECT_EQ(read.mixed_volume.to_string(), c.volume);
        EXPECT_EQ(read.cells.size(), file.cells.size());
        if (one_thread_cells.empty()) {
          one_thread_cells = bytes;
        } else {
          EXPECT_EQ(bytes, one_thread_cells);
        }
      }
    }
  }
}

}  // namespace
