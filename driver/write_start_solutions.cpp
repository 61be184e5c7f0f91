/*
 * Writes a start system and the start solutions of its cells as text into a replacement file that
 * is committed only after the last line. Both writers follow one shape: header, supports with
 * their coefficients, one record per cell, then the line "end". Their text gathers in the buffer
 * of one Output, which goes out in blocks between solution rows and once more at commit. An
 * exception before that leaves the temporary to be abandoned.
 */
#include "driver/write_start_solutions.hpp"

#include <complex>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/errors.hpp"
#include "common/platform.hpp"

namespace brevanto {
namespace {

// Text is gathered in blocks of about this many bytes per write.
constexpr std::size_t kWriteBlock = std::size_t{1} << 20;

// The file being written: failures become the errors of the table.
class Output {
 public:
  // Each failing case ends in fail, which throws, so no case runs on into the next and a
  // constructed Output holds an open file.
  explicit Output(const std::string& path) : path_(path) {
    switch (platform_open_replacement(path, file_)) {
      case ReplaceOutcome::kOpened:
        return;
      case ReplaceOutcome::kReadOnly:
        fail(kErrorReadOnly, "write to READONLY file");
      case ReplaceOutcome::kNoReader:
        fail(kErrorAccessDenied, "FIFO without a reader");
      case ReplaceOutcome::kNoSpace:
        fail(kErrorWrite, "error during write");
      case ReplaceOutcome::kDenied:
      case ReplaceOutcome::kIsDirectory:
        fail(kErrorAccessDenied, "permission to access file denied");
    }
  }
  ~Output() {
    if (file_.slot >= 0) platform_close(file_);  // abandons the temporary
  }
  // The writers keep this reference to their end. It stays valid across flushes because flush
  // clears the same string and does not replace it.
  std::string& text() { return text_; }
  // Called after a whole row, so a block can exceed 1048576 bytes by the text added since the last
  // check.
  void flush_if_full() {
    if (text_.size() >= kWriteBlock) flush();
  }
  void commit() {
    flush();
    if (platform_commit(file_) != CommitOutcome::kCommitted)
      fail(kErrorWrite, "error during write");
  }

 private:
  void flush() {
    if (platform_write(file_, text_) != WriteOutcome::kWritten)
      fail(kErrorWrite, "error during write");
    text_.clear();
  }
  [[noreturn]] void fail(int number, const char* what) {
    // Closing here matters for the constructor: when it throws, the destructor does not run. A
    // negative slot means there is nothing to close.
    if (file_.slot >= 0) platform_close(file_);
    throw Error(number,
                std::string(what) + ", file " + platform_absolute_path(path_));
  }

  std::string path_;
  PlatformFile file_;
  std::string text_;
};

void add_real(std::string& out, double v) {
  // The longest finite value, such as -1.7976931348623157e+308, takes 24 characters; with the
  // leading space and the final zero that is 26 of the 32. Seventeen significant digits let a
  // reader get the same double back.
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, " %.17g", v);
  out += buffer;
}

// The head of a cell's record: its number (from 1), volume, certification
// and largest residual, then the line of its pairs (without its newline).
template <class CellVolume, class Pairs>
void add_cell_head(std::string& t, std::size_t k, const CellVolume& volume,
                   const BinomialSolutions& s, const Pairs& points) {
  char residual[32];
  std::snprintf(residual, sizeof residual, "%.3g", s.max_residual);
  t += "cell " + std::to_string(k + 1) + " volume " + volume.to_string() +
       " certified " + (s.certified ? "yes" : "no") + " max_residual " +
       residual + "\n";
  t += "pairs";
  for (const auto& pair : points)
    t += " " + std::to_string(pair[0]) + " " + std::to_string(pair[1]);
}

// A cell's solutions, one line "x" each of n (real, imaginary) pairs.
void add_solution_rows(Output& out, const BinomialSolutions& s, std::size_t n) {
  std::string& t = out.text();
  for (std::size_t r = 0; r < s.count(); ++r) {
    t += "x";
    for (std::size_t q = 0; q < n; ++q) {
      // Values lie row after row, n per solution: with n = 3, solution r = 2 and unknown q = 1 are
      // at index 7.
      add_real(t, s.values[r * n + q].real());
      add_real(t, s.values[r * n + q].imag());
    }
    t += "\n";
    out.flush_if_full();
  }
}

}  // namespace

void write_start_solutions(const std::string& path, const Supports& supports,
                           const MixedCells& cells, std::uint32_t seed) {
  StartSystem system;
  // Drawn from the same seed that goes into the header, and before the file is opened, so a
  // failure here leaves no temporary behind.
  system.coefficients = start_coefficients(supports, seed);
  system.cells = cells;
  Output out(path);
  std::string& t = out.text();
  const std::size_t n = supports.size();
  t += "brevanto start solutions\nn " + std::to_string(n) + "\nseed " +
       std::to_string(seed) + "\nmixed_volume " +
       cells.mixed_volume.to_string() + "\ncells " +
       std::to_string(cells.cells.size()) + "\n";
  for (std::size_t i = 0; i < n; ++i) {
    t += "support " + std::to_string(i + 1) + " " +
         std::to_string(supports[i].size()) + "\n";
    for (std::size_t j = 0; j < supports[i].size(); ++j) {
      t += "c";
      add_real(t, system.coefficients[i][j].real());
      add_real(t, system.coefficients[i][j].imag());
      t += " :";
      for (const std::int32_t e : supports[i][j]) t += " " + std::to_string(e);
      t += "\n";
    }
  }
  for (std::size_t k = 0; k < cells.cells.size(); ++k) {
    const Cell& cell = cells.cells[k];
    // Solved one cell at a time and dropped once its record is in the text, so the solutions of
    // different cells are not held together.
    const BinomialSolutions s = start_solutions(supports, system, k);
    add_cell_head(t, k, cell.volume, s, cell.points);
    t += "\nnormal";
    for (const double v : cell.normal) add_real(t, v);
    t += "\n";
    add_solution_rows(out, s, n);
  }
  t += "end\n";
  out.commit();
}

void write_affine_start_solutions(const std::string& path,
                                  const Supports& supports,
                                  const AffineStartSystem& system,
                                  std::uint32_t seed) {
  Output out(path);
  std::string& t = out.text();
  const std::size_t n = supports.size();
  const std::vector<StableCell>& cells = system.cells.cells;
  t += "brevanto affine start solutions\nn " + std::to_string(n) + "\nseed " +
       std::to_string(seed) + "\nstable_mixed_volume " +
       system.cells.stable_mixed_volume.to_string() + "\ncells " +
       std::to_string(cells.size()) + "\n";
  // A point that takes no part prints a dash, which keeps it distinct from a lifting of 0, printed
  // as "lift 0".
  const auto add_lift = [&t](std::int64_t w) {
    t += w == kNotLifted ? " lift -" : " lift " + std::to_string(w);
  };
  for (std::size_t i = 0; i < n; ++i) {
    const std::vector<std::complex<double>>& c = system.coefficients[i];
    t += "support " + std::to_string(i + 1) + " " +
         std::to_string(supports[i].size()) + "\n";
    for (std::size_t j = 0; j < supports[i].size(); ++j) {
      t += "c";
      add_real(t, c[j].real());
      add_real(t, c[j].imag());
      add_lift(system.lifting[i][j]);
      t += " :";
      for (const std::int32_t e : supports[i][j]) t += " " + std::to_string(e);
      t += "\n";
    }
    // One coefficient more than points means an origin was added, stored last: with 3 points and 4
    // coefficients, c[3] goes on the origin line while the support line still says 3. The lifting
    // row must have the same extra last entry.
    if (c.size() > supports[i].size()) {
      t += "origin";
      add_real(t, c.back().real());
      add_real(t, c.back().imag());
      add_lift(system.lifting[i].back());
      t += "\n";
    }
  }
  for (std::size_t k = 0; k < cells.size(); ++k) {
    const StableCell& cell = cells[k];
    const AffineStartSolutions a = affine_start_solutions(supports, system, k);
    const BinomialSolutions& s = a.solutions;
    add_cell_head(t, k, cell.volume, s, cell.points);
    t += "\nnormal";
    for (const Volume& g : cell.normal) t += " " + g.to_string();
    t += " / " + cell.denominator.to_string() + "\nvanishing";
    for (const bool v : a.vanishing) t += v ? " 1" : " 0";
    t += "\nlifted_normal";
    for (const double v : a.lifted_normal) add_real(t, v);
    t += "\n";
    add_solution_rows(out, s, n);
  }
  t += "end\n";
  out.commit();
}

}  // namespace brevanto
