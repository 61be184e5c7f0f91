/*
 * Recomputes products and row counts from the arguments, so a drifted state shows as a residual or
 * false; nothing is modified.
 */
#include "simplex/check_invariants.hpp"

#include <cmath>

namespace brevanto {

namespace {

// A NaN b compares false, so a is kept.
double max_of(double a, double b) { return b > a ? b : a; }

}  // namespace

double tightness_residual(int N, CDMat A, CDVec c, const VertexState& state) {
  double worst = 0.0;
  for (int q = 1; q <= N; ++q) {
    const int b = state.basis(q);
    const double r =
        b != 0 ? sum_products(1, N, A.col(b), state.y) - c(b) : state.y(q);
    worst = max_of(worst, std::fabs(r));
  }
  return worst;
}

double feasibility_violation(int N, int M, CDMat A, CDVec c, CDVec y) {
  double worst = 0.0;
  for (int j = 1; j <= M; ++j) {
    worst = max_of(worst, c(j) - sum_products(1, N, A.col(j), y));
  }
  return worst;
}

// Free means exactly 1, so flags holding a point's own label fail for j > 1.
bool free_flags_match_basis(int N, int M, const VertexState& state) {
  for (int j = 1; j <= M; ++j) {
    int rows = 0;
    for (int q = 1; q <= N; ++q) rows += state.basis(q) == j ? 1 : 0;
    if (rows > 1) return false;
    if (state.free_flags(j) != (rows == 1 ? 0 : 1)) return false;
  }
  // Entries outside 0..M match no j above, so this pass has to catch them.
  for (int q = 1; q <= N; ++q) {
    if (state.basis(q) < 0 || state.basis(q) > M) return false;
  }
  return true;
}

}  // namespace brevanto
