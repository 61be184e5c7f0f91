#include <cstdint>

#include "enumeration/search_data.hpp"

namespace brevanto {

namespace {

// Rows up to which the base substitution carries the residual bound of W
// (a fixed buffer; larger programs form a full residual instead).
constexpr int kMaxBaseChange = 64;

// Plain constraints (p_t, -1) and point states of level M, whose labels
// start after `off`; b takes the base row (state 0).
void set_plain_constraints(SearchData& s, int M, int off, std::int32_t b) {
  const int n = s.n;
  const int N = s.N;
  const IMat c = s.columns.mat(N);
  const DVec r = s.rhs.vec();
  const IVec states = s.states.vec();
  const IVec mask = s.mask.vec();
  for (int t = s.level_first.vec()(M); t <= s.level_last.vec()(M); ++t) {
    const std::int32_t* p = &s.points(1, t + off);
    std::int32_t* ct = &c(1, t);
    for (int a = 0; a < n; ++a) ct[a] = p[a];
    ct[n] = -1;
    double* real = &s.columns_real.mat(N)(1, t);
    for (int a = 0; a <= n; ++a) real[a] = static_cast<double>(ct[a]);
    r(t) = -s.lifting(t + off);
    states(t) = mask(t + off) == 1 ? t : -1;
  }
  states(b) = 0;
}

// The base row passes to b: W(N, rho) = p_b . W(1..n, rho) for every other
// row, four columns at a time (each sum over a = 1..n in order), and the
// residual bound of W carried over the change where it is known.
void substitute_base_point(SearchData& s, int off, std::int32_t b) {
  const int n = s.n;
  const int N = s.N;
  const DMat W = s.inverse.mat(N);
  const IVec basis = s.basis.vec();
  // The change of the base column, for the residual bound of W.
  double change[kMaxBaseChange];
  const bool tracked = s.exact.has_residual && N <= kMaxBaseChange;
  const double w_one = tracked ? search_inverse_norm(s) : 0.0;
  if (tracked) {
    const CDMat creal = s.columns_real.mat(N);
    const int previous = basis(s.base_row);
    for (int a = 1; a <= N; ++a)
      change[a - 1] = previous > 0 ? creal(a, b) - creal(a, previous) : 0.0;
    s.exact.has_residual = previous > 0;
  }
  const double* pb = &s.points_real.mat(n)(1, b + off);
  int rows[4];
  int filled = 0;
  for (int rho = 1; rho <= N; ++rho) {
    if (rho != s.base_row) rows[filled++] = rho;
    if (filled == 4 || (rho == N && filled > 0)) {
      const double* v[4];
      for (int q = 0; q < 4; ++q) v[q] = &W(1, rows[q < filled ? q : 0]);
      double out[4];
      real_dot4(pb, v, n, out);
      for (int q = 0; q < filled; ++q) W(N, rows[q]) = out[q];
      filled = 0;
    }
  }
  basis(s.base_row) = b;
  if (tracked) {
    track_base_substitution(s, change, w_one);
  } else {
    forget_search_basis(s);
  }
}

// Pending pairs of level M: -1 for a related pair of points that are both
// not excluded, else 0; an excluded point also gets state -1 and a zero
// diagonal entry. At level 2 a point is excluded when it is unrelated to
// one of the chosen edge's points, further down when its mask is 0.
void mark_pending_pairs(SearchData& s, int M, int off) {
  const int first = s.level_first.vec()(M);
  const int last = s.level_last.vec()(M);
  const IVec states = s.states.vec();
  const IVec mask = s.mask.vec();
  const PairTable pending = pair_table(s);
  const IMat relation = s.relation.mat(s.T);
  if (M == 2) {
    std::int32_t* all = s.pending.data();
    const std::int64_t count = static_cast<std::int64_t>(s.T) * s.T;
    for (std::int64_t a = 0; a < count; ++a) all[a] = 0;
  }
  const int i = s.chosen.mat(s.n)(1, 1);
  const int j = s.chosen.mat(s.n)(1, 2);
  const IVec excluded = s.entry_work.excluded.vec();
  for (int t = first; t <= last; ++t) {
    const bool out =
        M == 2 ? relation(t + off, i) == 0 || relation(t + off, j) == 0
               : mask(t + off) == 0;
    excluded(t) = out ? 1 : 0;
    if (out) {
      states(t) = -1;
      pending(t, t) = 0;
    }
  }
  for (int u = first + 1; u <= last; ++u) {
    const std::int32_t* rel = &relation(1, u + off);
    const bool u_out = excluded(u) != 0;
    for (int t = first; t < u; ++t) {
      pending(t, u) =
          !u_out && excluded(t) == 0 && rel[t + off - 1] == 1 ? -1 : 0;
    }
  }
}

// Node 1 of level M: the pairs that the completed basis already makes
// tight (both points in the basis), saved when there is one.
void save_first_node(SearchData& s, int M) {
  const int first = s.level_first.vec()(M);
  const int last = s.level_last.vec()(M);
  const IVec states = s.states.vec();
  const PairTable pending = pair_table(s);
  s.node_counter = 1;
  bool saved = false;
  for (int t = first; t < last; ++t) {
    if (states(t) != 0) continue;
    for (int u = t + 1; u <= last; ++u) {
      if (states(u) != 0 || pending(t, u) != -1) continue;
      pending(t, u) = 1;
      if (!saved) {
        save_node(s, M, 1);
        saved = true;
      }
    }
  }
}

}  // namespace

// Base-point substitution. The base row passes from the previous base point
// to b, whose plain column (p_b, -1) must give 0 with every other column of
// W; only the last entry of those columns changes:
//   W(N, rho) := p_b(1) W(1, rho) + .. + p_b(n) W(n, rho)  (rho != base row).
// The rebased columns of earlier levels have a zero last entry, so their
// products with W are unchanged.
void enter_next_support(SearchData& s, int L, std::int32_t b) {
  const int M = L + 1;
  const int off = level_offset(s, M);
  set_plain_constraints(s, M, off, b);
  substitute_base_point(s, off, b);
  const std::int32_t pivots = complete_basis(s, L);
  mark_pending_pairs(s, M, off);
  s.node_counter = 0;
  if (pivots > 0) save_first_node(s, M);
}

}  // namespace brevanto
