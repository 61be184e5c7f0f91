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

// Writes the points l = 1..M (1-based labels) that are free, are not
// own_point and have d[l - 1] < tau into list[0..], in index order; returns
// their number.
int list_blocking_points(int M, const std::int32_t* __restrict free_flags,
                         const double* __restrict d, int own_point, double tau,
                         std::int32_t* __restrict list) {
  int count = 0;
  for (int l = 1; l <= M; ++l) {
    list[count] = l;
    count += static_cast<int>(free_flags[l - 1] == 1) &
             static_cast<int>(l != own_point) &
             static_cast<int>(d[l - 1] < tau);
  }
  return count;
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
  const IVec blocking = work.sign_marks;

  form_point_products(N, M, &point_rows(1, 1), point_rows.ld, &W(1, i), &y(1),
                      &delta(1), &height(1));

  // Blocking points in index order: free, not the own point, delta < tau.
  const int count = list_blocking_points(M, &free_flags(1), &delta(1),
                                         own_point, tau, &blocking(1));

  double start = kSearchStart;
  int e = 0;
  if (own_point != kNoOwnPoint && free_flags(own_point) == 1) {
    start = (c(own_point) - height(own_point)) / reduced_cost;
    e = own_point;
  }

  // The first strict minimum in list order, taken over four interleaved
  // lanes: lane q sees list places q, q + 4, ... and keeps its first strict
  // minimum (place -1 = the start value). The winner is the smallest lane
  // value, the lowest place among equal values, which is the element the
  // sequential scan keeps (NaN ratios never replace, as there).
  double best[4] = {start, start, start, start};
  int place[4] = {-1, -1, -1, -1};
  int p = 0;
  for (; p + 4 <= count; p += 4) {
    for (int q = 0; q < 4; ++q) {
      const int l = blocking(p + q + 1);
      const double ratio = (c(l) - height(l)) / delta(l);
      const bool better = ratio < best[q];
      best[q] = better ? ratio : best[q];
      place[q] = better ? p + q : place[q];
    }
  }
  for (int q = 0; p + q < count; ++q) {
    const int l = blocking(p + q + 1);
    const double ratio = (c(l) - height(l)) / delta(l);
    const bool better = ratio < best[q];
    best[q] = better ? ratio : best[q];
    place[q] = better ? p + q : place[q];
  }
  int win = 0;
  for (int q = 1; q < 4; ++q) {
    const bool smaller = best[q] < best[win];
    const bool equal_earlier = !(best[win] < best[q]) && place[q] < place[win];
    if (smaller || equal_earlier) win = q;
  }
  step = best[win];
  return place[win] < 0 ? e : blocking(place[win] + 1);
}

void stop_at_pivot_cap(int N, int M, std::int64_t cap) {
  fatal_internal("vertex walk reached its pivot cap of " + std::to_string(cap) +
                 " pivots (N = " + std::to_string(N) +
                 ", M = " + std::to_string(M) + ")");
}

}  // namespace brevanto
