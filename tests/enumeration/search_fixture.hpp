// A small SearchData over hand-written supports, for the unit tests of the
// search operations.
#pragma once

#include <cstdint>
#include <vector>

#include "enumeration/search_data.hpp"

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

// Largest |c_{basis(q)} . W(:, rho) - delta(q, rho)| over all rows, an empty
// row q standing for the unit row e_q.
inline double inverse_residual(const SearchData& s) {
  const int N = s.N;
  const CIMat c = s.columns.mat(N);
  const CDMat W = s.inverse.mat(N);
  double worst = 0.0;
  for (int q = 1; q <= N; ++q) {
    const int held = s.basis.vec()(q);
    for (int rho = 1; rho <= N; ++rho) {
      double value = 0.0;
      for (int a = 1; a <= N; ++a) {
        const double entry = held == 0 ? (a == q ? 1.0 : 0.0) : c(a, held);
        value += entry * W(a, rho);
      }
      const double deviation = value - (q == rho ? 1.0 : 0.0);
      if (deviation > worst) worst = deviation;
      if (-deviation > worst) worst = -deviation;
    }
  }
  return worst;
}

}  // namespace brevanto
