// A small SearchData over hand-written supports, for the unit tests of the
// search operations.
#pragma once

#include <cstdint>
#include <vector>

#include "enumeration/search_data.hpp"
#include "simplex/check_invariants.hpp"

namespace brevanto {

// Owns the problem arrays the SearchData views.
struct SearchFixture {
  int n = 0;
  std::vector<std::int32_t> points;        // n x T
  std::vector<double> lifting;             // T
  std::vector<std::int32_t> first_labels;  // n
  std::vector<std::int32_t> last_labels;   // n
  std::vector<std::int32_t> counts;        // n
  SearchData s;
};

// Builds the fixture from supports (each a list of points of n coordinates)
// and one lifting value per point, supports one after another.
inline void make_fixture(
    SearchFixture& f,
    const std::vector<std::vector<std::vector<int>>>& supports,
    const std::vector<double>& lifting) {
  f.n = static_cast<int>(supports.size());
  int label = 1;
  for (const auto& support : supports) {
    f.first_labels.push_back(label);
    f.counts.push_back(static_cast<std::int32_t>(support.size()));
    for (const auto& p : support) {
      for (int a : p) f.points.push_back(a);
      ++label;
    }
    f.last_labels.push_back(label - 1);
  }
  f.lifting = lifting;
  create_search_data(f.s, f.n, label - 1, CIVec{f.last_labels.data()},
                     CIVec{f.first_labels.data()}, CIVec{f.counts.data()},
                     CIMat{f.points.data(), f.n}, CDVec{f.lifting.data()});
}

// The kernel's inverse residual of the search's vertex (the real copies of
// the columns must be written).
inline double inverse_residual(const SearchData& s) {
  return inverse_residual(s.N, search_columns(s), search_vertex(s));
}

}  // namespace brevanto
