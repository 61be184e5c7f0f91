#include "relation/walk_to_optimum.hpp"

#include <cstddef>
#include <string>

#include "common/constants.hpp"
#include "common/fatal.hpp"

namespace brevanto {

std::int64_t walk_pivot_cap(int N, int M) {
  return kRelationWalkPivotCapBase + kRelationWalkPivotCapFactor *
                                         static_cast<std::int64_t>(N) *
                                         static_cast<std::int64_t>(M);
}

int find_release_row(int N, const WalkState& state, CDVec g,
                     double& reduced_cost) {
  const DMat W = state.inverse;
  for (int i = 1; i <= N; ++i) {
    const double r = sum_products(1, N, W.col(i), g);
    if (r < -kSignTolerance) {
      reduced_cost = r;
      return i;
    }
  }
  return 0;
}

void copy_point_rows(int N, int M, CDMat A, DMat point_rows, IMat row_kinds) {
  for (int k = 1; k <= N; ++k) {
    for (int l = 1; l <= M; ++l) point_rows(l, k) = A(k, l);
  }
  for (int b = 1; b <= M / kPointBlock; ++b) {
    const int first = (b - 1) * kPointBlock + 1;
    for (int k = 1; k <= N; ++k) {
      bool minus_one = true;
      bool zero = true;
      for (int l = first; l < first + kPointBlock; ++l) {
        minus_one = minus_one && A(k, l) == -1.0;
        zero = zero && A(k, l) == 0.0;
      }
      row_kinds(k, b) = minus_one ? kRowMinusOne
                        : zero    ? kRowZero
                                  : kRowGeneral;
    }
  }
}

namespace {

// Two doubles side by side; every operation on it is the IEEE operation on
// each lane (no reassociation across lanes).
typedef double Lanes2 __attribute__((vector_size(16)));

inline Lanes2 load_lanes(const double* p) {
  Lanes2 v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}

inline void store_lanes(double* p, Lanes2 v) {
  __builtin_memcpy(p, &v, sizeof v);
}

// The ratio screen. A blocking point l (delta_l < tau < 0) with the
// numerator u_l = c_l - y . a_l can replace the current minimum `best` only if
// fl(u_l / delta_l) < best. Since rounding is monotone and best is a double,
// that needs the exact quotient below best, i.e. u_l > best * delta_l. The
// screen compares u_l with fl(scale * delta_l) instead, where scale is chosen
// so that fl(scale * delta_l) <= best * delta_l for every delta_l < tau; a
// point with u_l <= fl(scale * delta_l) (or a NaN u_l) therefore cannot win,
// and only the other points are divided and compared exactly, in index order.
//   best > kScreenFloor: scale = fl(best (1 + 2^-50)) >= best (1 + 2^-51), and
//     |scale delta_l| > 2^-900 |tau| is a normal number for |tau| >= 2^-100,
//     so fl(scale delta_l) <= scale delta_l (1 - 2^-53) <= best delta_l (a
//     negative number moved further from zero); an overflow gives -inf.
//   best = 0: scale = 0, fl(0 delta_l) = -0 = best * delta_l exactly.
//   otherwise (a negative or tiny best, NaN): scale = +inf, the screen is
//     -inf and lets every point through.
constexpr double kScreenWiden = 1.0 + 0x1p-50;
constexpr double kScreenFloor = 0x1p-900;
constexpr double kScreenTauLimit = -0x1p-100;

double screen_scale(double best, bool screen_on) {
  if (!screen_on) return __builtin_inf();
  if (best == 0.0) return 0.0;
  if (best > kScreenFloor) return best * kScreenWiden;
  return __builtin_inf();
}

bool is_finite(double x) { return x - x == 0.0; }

}  // namespace

int choose_entering_point(int N, int M, CDMat point_rows, CIMat row_kinds,
                          CDVec c, const WalkState& state, int i,
                          double reduced_cost, int own_point, double tau,
                          double& step, const WalkWork& work) {
  const CIVec free_flags = state.free_flags;
  const DVec delta = work.slopes;
  const DVec height = work.heights;
  const double* const w = &state.inverse(1, i);
  const double* const y = &state.y(1);
  const double* const rows = &point_rows(1, 1);
  const std::ptrdiff_t ld = point_rows.ld;

  // delta_l = W(:, i) . a_l and height_l = y . a_l, summed over the rows in
  // row order from 0.0. The sums never hold -0 (0.0 + x is never -0, and a
  // sum of two numbers is -0 only if both are), so a row of
  // 0.0 adds nothing when w_k and y_k are finite, and a row of -1.0 adds
  // w_k (-1.0) = -w_k, i.e. the sum decreases by w_k: such rows of a block
  // are taken without their products, with the same results.
  bool finite = true;
  for (int k = 0; k < N; ++k)
    finite = finite && is_finite(w[k]) && is_finite(y[k]);
  const auto form_one = [&](int l) {
    double ds = 0.0;
    double hs = 0.0;
    for (int k = 0; k < N; ++k) {
      const double a = rows[k * ld + (l - 1)];
      ds += w[k] * a;
      hs += y[k] * a;
    }
    delta(l) = ds;
    height(l) = hs;
  };

  const int n_blocks = M / kPointBlock;
  for (int b = 0; b < n_blocks; ++b) {
    const int l0 = b * kPointBlock;
    const std::int32_t* const kinds = &row_kinds(1, b + 1);
    Lanes2 d0 = {0.0, 0.0}, d1 = d0, d2 = d0, d3 = d0;
    Lanes2 h0 = d0, h1 = d0, h2 = d0, h3 = d0;
    const double* a = rows + l0;
    for (int k = 0; k < N; ++k, a += ld) {
      const Lanes2 w_k = {w[k], w[k]};
      const Lanes2 y_k = {y[k], y[k]};
      const std::int32_t kind = finite ? kinds[k] : kRowGeneral;
      if (kind == kRowGeneral) {
        const Lanes2 a0 = load_lanes(a);
        const Lanes2 a1 = load_lanes(a + 2);
        const Lanes2 a2 = load_lanes(a + 4);
        const Lanes2 a3 = load_lanes(a + 6);
        d0 += w_k * a0;
        d1 += w_k * a1;
        d2 += w_k * a2;
        d3 += w_k * a3;
        h0 += y_k * a0;
        h1 += y_k * a1;
        h2 += y_k * a2;
        h3 += y_k * a3;
      } else if (kind == kRowMinusOne) {
        d0 -= w_k;
        d1 -= w_k;
        d2 -= w_k;
        d3 -= w_k;
        h0 -= y_k;
        h1 -= y_k;
        h2 -= y_k;
        h3 -= y_k;
      }
    }
    double* const dl = &delta(l0 + 1);
    double* const hl = &height(l0 + 1);
    store_lanes(dl, d0);
    store_lanes(dl + 2, d1);
    store_lanes(dl + 4, d2);
    store_lanes(dl + 6, d3);
    store_lanes(hl, h0);
    store_lanes(hl + 2, h1);
    store_lanes(hl + 4, h2);
    store_lanes(hl + 6, h3);
  }
  for (int l = n_blocks * kPointBlock + 1; l <= M; ++l) form_one(l);

  double best = kSearchStart;
  int e = 0;
  if (own_point != kNoOwnPoint && free_flags(own_point) == 1) {
    best = (c(own_point) - height(own_point)) / reduced_cost;
    e = own_point;
  }

  // The blocking points (free, not the own point, delta < tau) in index
  // order; a ratio replaces the minimum only if strictly smaller. The screen
  // (see screen_scale) passes over the points that cannot replace it, four
  // at a time; the others are taken one by one. A point passed over cannot
  // replace a later, smaller minimum either.
  const bool screen_on = tau <= kScreenTauLimit;
  double scale = screen_scale(best, screen_on);
  const auto consider = [&](int l) {
    if (free_flags(l) != 1 || l == own_point || !(delta(l) < tau)) return;
    const double ratio = (c(l) - height(l)) / delta(l);
    if (ratio < best) {
      best = ratio;
      e = l;
      scale = screen_scale(best, screen_on);
    }
  };
  const double* const d = &delta(1);
  const double* const h = &height(1);
  const double* const rhs = &c(1);
  const Lanes2 tau2 = {tau, tau};
  int l0 = 0;
  for (; l0 + 4 <= M; l0 += 4) {
    const Lanes2 scale2 = {scale, scale};
    const Lanes2 d0 = load_lanes(d + l0);
    const Lanes2 d1 = load_lanes(d + l0 + 2);
    const Lanes2 u0 = load_lanes(rhs + l0) - load_lanes(h + l0);
    const Lanes2 u1 = load_lanes(rhs + l0 + 2) - load_lanes(h + l0 + 2);
    const auto pass0 = (d0 < tau2) & (u0 > scale2 * d0);
    const auto pass1 = (d1 < tau2) & (u1 > scale2 * d1);
    const auto any = pass0 | pass1;
    if ((any[0] | any[1]) == 0) continue;
    if (pass0[0] != 0) consider(l0 + 1);
    if (pass0[1] != 0) consider(l0 + 2);
    if (pass1[0] != 0) consider(l0 + 3);
    if (pass1[1] != 0) consider(l0 + 4);
  }
  for (int l = l0 + 1; l <= M; ++l) consider(l);
  step = best;
  return e;
}

void stop_at_pivot_cap(int N, int M, std::int64_t cap) {
  fatal_internal("vertex walk reached its pivot cap of " + std::to_string(cap) +
                 " pivots (N = " + std::to_string(N) +
                 ", M = " + std::to_string(M) + ")");
}

}  // namespace brevanto
