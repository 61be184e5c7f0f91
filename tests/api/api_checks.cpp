/*
 * Tests a mixed-cell result in two kinds of arithmetic. Indices, determinants and the running sum
 * of volumes are exact integers, so those comparisons allow no error; the lifted heights depend on
 * rounded normals, so they are taken in long double with a relative tolerance. Within each cell
 * the size and index tests come first, because the later steps index the supports and the lifting
 * with the cell's own numbers. The comparison of two results allows no tolerance at all and works
 * on the bits of the doubles.
 */
#include "api_checks.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <set>
#include <sstream>
#include <vector>

#include "support/bareiss_oracle.hpp"

namespace brevanto_test {

using brevanto::Cell;
using brevanto::MixedCells;
using brevanto::Supports;

namespace {

// Digits come out lowest first, so each goes in at the front: 120 grows as "0", "20", "120". The
// do loop runs once even for zero, which gives "0" and not an empty text.
std::string unsigned_text(unsigned __int128 v) {
  std::string text;
  do {
    text.insert(text.begin(),
                static_cast<char>('0' + static_cast<int>(v % 10)));
    v /= 10;
  } while (v != 0);
  return text;
}

// Unlike ==, this holds for two NaNs of the same pattern, the mark of a dropped point in a
// lifting, and tells 0.0 from -0.0.
bool same_bits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

std::string check_mixed_cells(const Supports& supports,
                              const MixedCells& result) {
  const std::size_t n = supports.size();
  std::set<std::vector<std::size_t>> seen;
  unsigned __int128 sum = 0;
  for (std::size_t c = 0; c < result.cells.size(); ++c) {
    const Cell& cell = result.cells[c];
    std::ostringstream where;
    where << "cell " << c << ": ";
    if (cell.points.size() != n || cell.normal.size() != n) {
      return where.str() + "not one pair and one normal entry per support";
    }
    // Since p < q is enforced below, a cell has just one key, p and q of each support in turn, so
    // the set finds a repeat wherever it stands in the list.
    std::vector<std::size_t> key;
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t p = cell.points[i][0];
      const std::size_t q = cell.points[i][1];
      if (!(p < q && q < supports[i].size())) {
        return where.str() + "bad pair in support " + std::to_string(i);
      }
      if (std::isnan(result.lifting[i][p]) ||
          std::isnan(result.lifting[i][q])) {
        return where.str() + "a point that is not a hull vertex";
      }
      key.push_back(p);
      key.push_back(q);
    }
    if (!seen.insert(key).second) return where.str() + "listed twice";

    // Edge matrix, column-major: column i = p_i - q_i.
    std::vector<__int128> edges(n * n);
    for (std::size_t i = 0; i < n; ++i) {
      const brevanto::Point& p = supports[i][cell.points[i][0]];
      const brevanto::Point& q = supports[i][cell.points[i][1]];
      for (std::size_t r = 0; r < n; ++r) {
        // Widening before the subtraction keeps the difference in 128 bits.
        edges[r + i * n] = static_cast<__int128>(p[r]) - q[r];
      }
    }
    const __int128 volume = bareiss_absolute(static_cast<int>(n), edges);
    if (volume == 0) return where.str() + "singular edge matrix";
    // Decimal text is the common ground of the library's volume type and the 128-bit determinant.
    if (cell.volume.to_string() !=
        unsigned_text(static_cast<unsigned __int128>(volume))) {
      return where.str() + "volume " + cell.volume.to_string() + ", |det| " +
             unsigned_text(static_cast<unsigned __int128>(volume));
    }
    sum += static_cast<unsigned __int128>(volume);

    const auto lifted = [&](std::size_t i, std::size_t j) {
      long double value = result.lifting[i][j];
      for (std::size_t r = 0; r < n; ++r) {
        value += static_cast<long double>(supports[i][j][r]) * cell.normal[r];
      }
      return value;
    };
    // For points 0, 1, 3 lifted to 0, NaN, 5 with normal -5/3, both ends stand at level 0 and the
    // middle point is passed over.
    for (std::size_t i = 0; i < n; ++i) {
      const long double level = lifted(i, cell.points[i][0]);
      // Starting at 1 keeps the tolerance at 1e-9 or more; lifted values of size 1e6 raise it to
      // about 1e-3.
      long double scale = 1.0L;
      for (std::size_t j = 0; j < supports[i].size(); ++j) {
        if (!std::isnan(result.lifting[i][j])) {
          scale = std::max(scale, 1.0L + std::fabs(lifted(i, j)));
        }
      }
      const long double tolerance = 1e-9L * scale;
      if (std::fabs(lifted(i, cell.points[i][1]) - level) > tolerance) {
        return where.str() + "pair of support " + std::to_string(i) +
               " not level along the normal";
      }
      for (std::size_t j = 0; j < supports[i].size(); ++j) {
        if (!std::isnan(result.lifting[i][j]) &&
            lifted(i, j) < level - tolerance) {
          return where.str() + "point " + std::to_string(j) + " of support " +
                 std::to_string(i) + " lies below the cell's pair";
        }
      }
    }
  }
  // With no cells the sum stays 0, so the reported mixed volume must then read "0".
  if (result.mixed_volume.to_string() != unsigned_text(sum)) {
    return "cell volumes add up to " + unsigned_text(sum) + ", mixed volume " +
           result.mixed_volume.to_string();
  }
  return "";
}

std::string compare_results(const MixedCells& a, const MixedCells& b) {
  if (a.cells.size() != b.cells.size()) {
    return std::to_string(a.cells.size()) + " cells against " +
           std::to_string(b.cells.size());
  }
  for (std::size_t c = 0; c < a.cells.size(); ++c) {
    const Cell& x = a.cells[c];
    const Cell& y = b.cells[c];
    const std::string where = "cell " + std::to_string(c) + ": ";
    if (x.points != y.points) return where + "other points";
    if (x.volume != y.volume) return where + "other volume";
    if (x.normal.size() != y.normal.size()) return where + "other normal";
    for (std::size_t i = 0; i < x.normal.size(); ++i) {
      if (!same_bits(x.normal[i], y.normal[i])) return where + "other normal";
    }
  }
  if (a.mixed_volume != b.mixed_volume) return "other mixed volume";
  if (a.lifting.size() != b.lifting.size()) return "other lifting";
  for (std::size_t i = 0; i < a.lifting.size(); ++i) {
    if (a.lifting[i].size() != b.lifting[i].size()) return "other lifting";
    for (std::size_t j = 0; j < a.lifting[i].size(); ++j) {
      if (!same_bits(a.lifting[i][j], b.lifting[i][j])) return "other lifting";
    }
  }
  return "";
}

}  // namespace brevanto_test
