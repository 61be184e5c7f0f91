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

// Points per block of the product sweep: the 2 x kBlock sums of a block stay
// in registers while the rows are added in.
constexpr int kBlock = 8;

// d[l] = W(:, i) . a_l and h[l] = y . a_l for the points l = 0..M-1 (0-based
// here), each summed over rows k = 0..N-1 in row order from 0.0; row k of A
// is rows[k * ld + l]. The sums of different points are independent, so a
// block of points runs side by side, two to a vector lane pair.
void form_point_products(int N, int M, const double* __restrict rows,
                         std::ptrdiff_t ld, const double* __restrict w,
                         const double* __restrict y, double* __restrict d,
                         double* __restrict h) {
  int l0 = 0;
  for (; l0 + kBlock <= M; l0 += kBlock) {
    Lanes2 d0 = {0.0, 0.0}, d1 = d0, d2 = d0, d3 = d0;
    Lanes2 h0 = d0, h1 = d0, h2 = d0, h3 = d0;
    const double* a = rows + l0;
    for (int k = 0; k < N; ++k, a += ld) {
      const Lanes2 w_k = {w[k], w[k]};
      const Lanes2 y_k = {y[k], y[k]};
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
    }
    store_lanes(d + l0, d0);
    store_lanes(d + l0 + 2, d1);
    store_lanes(d + l0 + 4, d2);
    store_lanes(d + l0 + 6, d3);
    store_lanes(h + l0, h0);
    store_lanes(h + l0 + 2, h1);
    store_lanes(h + l0 + 4, h2);
    store_lanes(h + l0 + 6, h3);
  }
  for (int l = l0; l < M; ++l) {
    double ds = 0.0;
    double hs = 0.0;
    for (int k = 0; k < N; ++k) {
      const double a = rows[k * ld + l];
      ds += w[k] * a;
      hs += y[k] * a;
    }
    d[l] = ds;
    h[l] = hs;
  }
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

}  // namespace

int choose_entering_point(int N, int M, CDMat point_rows, CDVec c,
                          const WalkState& state, int i, double reduced_cost,
                          int own_point, double tau, double& step,
                          const WalkWork& work) {
  const CDVec y = state.y;
  const CIVec free_flags = state.free_flags;
  const DMat W = state.inverse;
  const DVec delta = work.slopes;
  const DVec height = work.heights;

  form_point_products(N, M, &point_rows(1, 1), point_rows.ld, &W(1, i), &y(1),
                      &delta(1), &height(1));

  double best = kSearchStart;
  int e = 0;
  if (own_point != kNoOwnPoint && free_flags(own_point) == 1) {
    best = (c(own_point) - height(own_point)) / reduced_cost;
    e = own_point;
  }

  // The blocking points (free, not the own point, delta < tau) in index
  // order; a ratio replaces the minimum only if strictly smaller. The screen
  // (see screen_scale) passes over points that cannot replace it.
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
    for (int q = 0; q < 4; ++q) consider(l0 + q + 1);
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
