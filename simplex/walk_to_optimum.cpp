#include "simplex/walk_to_optimum.hpp"

#include <cstddef>
#include <string>
#include <vector>

#include "common/constants.hpp"
#include "common/fatal.hpp"
#include "exact/exact_value.hpp"
#include "simplex/certified_decisions.hpp"
#include "simplex/decisions.hpp"
#include "simplex/ratio_test.hpp"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace brevanto {

std::int64_t walk_pivot_cap(int N, int M) {
  return kRelationWalkPivotCapBase + kRelationWalkPivotCapFactor *
                                         static_cast<std::int64_t>(N) *
                                         static_cast<std::int64_t>(M);
}

int find_release_row(int N, CDMat A, CDVec c, const VertexState& state, CDVec g,
                     double g_inf, double& reduced_cost, const WalkWork& work) {
  const auto rows = [](int row) { return row; };
  if (work.certificate == nullptr)
    return first_negative_cost(N, N, rows, state.inverse, g.p, reduced_cost);
  const RealColumns columns{A};
  return first_negative_cost(
      N, N, rows, state.inverse, g.p, reduced_cost,
      CertifiedCostSign<RealColumns>{*work.certificate, N, columns, c, state,
                                     g.p, g_inf});
}

void copy_point_rows(int N, int M, CDMat A, DMat point_rows, IMat row_kinds,
                     DVec column_norms) {
  double a_inf = 0.0;
  double a_one = 0.0;
  for (int l = 1; l <= M; ++l) {
    double l_inf = 0.0;
    double l_one = 0.0;
    column_norms_of(N, &A(1, l), l_inf, l_one);
    a_inf = l_inf > a_inf ? l_inf : a_inf;
    a_one = l_one > a_one ? l_one : a_one;
  }
  column_norms(1) = a_inf;
  column_norms(2) = a_one;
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

void copy_point_rows(int N, int M, CDMat A, const WalkWork& work) {
  copy_point_rows(N, M, A, work.point_rows, work.row_kinds, work.column_norms);
  // A new constraint set: nothing cached belongs to it; room for the
  // candidate lists of its ratio tests.
  if (work.certificate != nullptr) {
    invalidate_certificate(*work.certificate);
    work.certificate->candidates.reserve(static_cast<std::size_t>(M));
  }
}

namespace {

// Two and four doubles side by side; every operation on them is the IEEE
// operation on each lane (no reassociation across lanes).
typedef double Lanes2 __attribute__((vector_size(16)));
typedef double Lanes4 __attribute__((vector_size(32)));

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

// The products of the full blocks b = 0..n_blocks-1 (points
// b kPointBlock .. b kPointBlock + 7, 0-based): d[l] = sum over k of
// w[k] rows[k ld + l] and h[l] = sum over k of y[k] rows[k ld + l], in row
// order from 0.0, with the rows whose kind (kinds[b kinds_ld + k]) is
// kRowMinusOne taken as a subtraction of w[k] and y[k] and those of kind
// kRowZero left out (only called with finite w and y when use_kinds).
// V holds L doubles; every operation on it is the IEEE operation per lane.
template <class V, int L>
__attribute__((always_inline)) inline void form_block_products(
    int N, int n_blocks, const double* __restrict rows, std::ptrdiff_t ld,
    const std::int32_t* __restrict kinds, std::ptrdiff_t kinds_ld,
    bool use_kinds, const double* __restrict w, const double* __restrict y,
    double* __restrict d, double* __restrict h) {
  constexpr int kVectors = kPointBlock / L;
  for (int b = 0; b < n_blocks; ++b) {
    const std::ptrdiff_t l0 = static_cast<std::ptrdiff_t>(b) * kPointBlock;
    const std::int32_t* const kind_b = kinds + b * kinds_ld;
    V dv[kVectors] = {};  // every lane +0.0
    V hv[kVectors] = {};
    const double* a = rows + l0;
    for (int k = 0; k < N; ++k, a += ld) {
      V w_k;
      V y_k;
      for (int q = 0; q < L; ++q) {
        w_k[q] = w[k];
        y_k[q] = y[k];
      }
      const std::int32_t kind = use_kinds ? kind_b[k] : kRowGeneral;
      if (kind == kRowGeneral) {
        for (int v = 0; v < kVectors; ++v) {
          V a_v;
          __builtin_memcpy(&a_v, a + v * L, sizeof a_v);
          dv[v] += w_k * a_v;
          hv[v] += y_k * a_v;
        }
      } else if (kind == kRowMinusOne) {
        for (int v = 0; v < kVectors; ++v) {
          dv[v] -= w_k;
          hv[v] -= y_k;
        }
      }
    }
    for (int v = 0; v < kVectors; ++v) {
      __builtin_memcpy(d + l0 + v * L, &dv[v], sizeof dv[v]);
      __builtin_memcpy(h + l0 + v * L, &hv[v], sizeof hv[v]);
    }
  }
}

void form_block_products_2(int N, int n_blocks, const double* rows,
                           std::ptrdiff_t ld, const std::int32_t* kinds,
                           std::ptrdiff_t kinds_ld, bool use_kinds,
                           const double* w, const double* y, double* d,
                           double* h) {
  form_block_products<Lanes2, 2>(N, n_blocks, rows, ld, kinds, kinds_ld,
                                 use_kinds, w, y, d, h);
}

// The same on processors with 256-bit vectors (same IEEE operations per
// lane; no fused multiply-add).
__attribute__((target("avx"))) void form_block_products_4(
    int N, int n_blocks, const double* rows, std::ptrdiff_t ld,
    const std::int32_t* kinds, std::ptrdiff_t kinds_ld, bool use_kinds,
    const double* w, const double* y, double* d, double* h) {
  form_block_products<Lanes4, 4>(N, n_blocks, rows, ld, kinds, kinds_ld,
                                 use_kinds, w, y, d, h);
}

// The ratio screen over groups of points from the 0-based point l0 on (a
// multiple of the group size) up to limit (exclusive, a multiple of the
// group size): returns the first group with a point l that has d[l] < tau
// and u_l = rhs[l] - h[l] > fl(scale d[l]), and sets bit q of bits for each
// such point l0 + q of it; returns limit when there is none. Each lane
// computes u_l, fl(scale d[l]) and both comparisons exactly as the scalar
// operations (ordered comparisons: NaN fails both).
#if defined(__x86_64__) || defined(__i386__)
// Groups of four points.
int find_screened_group_2(int l0, int limit, const double* d, const double* h,
                          const double* rhs, double tau, double scale,
                          int& bits) {
  const __m128d tau_v = _mm_set1_pd(tau);
  const __m128d scale_v = _mm_set1_pd(scale);
  for (; l0 < limit; l0 += 4) {
    const __m128d d0 = _mm_loadu_pd(d + l0);
    const __m128d d1 = _mm_loadu_pd(d + l0 + 2);
    const __m128d u0 = _mm_sub_pd(_mm_loadu_pd(rhs + l0), _mm_loadu_pd(h + l0));
    const __m128d u1 =
        _mm_sub_pd(_mm_loadu_pd(rhs + l0 + 2), _mm_loadu_pd(h + l0 + 2));
    const __m128d pass0 = _mm_and_pd(_mm_cmplt_pd(d0, tau_v),
                                     _mm_cmpgt_pd(u0, _mm_mul_pd(scale_v, d0)));
    const __m128d pass1 = _mm_and_pd(_mm_cmplt_pd(d1, tau_v),
                                     _mm_cmpgt_pd(u1, _mm_mul_pd(scale_v, d1)));
    const int found = _mm_movemask_pd(pass0) | (_mm_movemask_pd(pass1) << 2);
    if (found != 0) {
      bits = found;
      return l0;
    }
  }
  return limit;
}

// Groups of eight points, on processors with 256-bit vectors (no fused
// multiply-add).
__attribute__((target("avx"))) int find_screened_group_4(
    int l0, int limit, const double* d, const double* h, const double* rhs,
    double tau, double scale, int& bits) {
  const __m256d tau_v = _mm256_set1_pd(tau);
  const __m256d scale_v = _mm256_set1_pd(scale);
  for (; l0 < limit; l0 += 8) {
    const __m256d d0 = _mm256_loadu_pd(d + l0);
    const __m256d d1 = _mm256_loadu_pd(d + l0 + 4);
    const __m256d u0 =
        _mm256_sub_pd(_mm256_loadu_pd(rhs + l0), _mm256_loadu_pd(h + l0));
    const __m256d u1 = _mm256_sub_pd(_mm256_loadu_pd(rhs + l0 + 4),
                                     _mm256_loadu_pd(h + l0 + 4));
    const __m256d pass0 = _mm256_and_pd(
        _mm256_cmp_pd(d0, tau_v, _CMP_LT_OQ),
        _mm256_cmp_pd(u0, _mm256_mul_pd(scale_v, d0), _CMP_GT_OQ));
    const __m256d pass1 = _mm256_and_pd(
        _mm256_cmp_pd(d1, tau_v, _CMP_LT_OQ),
        _mm256_cmp_pd(u1, _mm256_mul_pd(scale_v, d1), _CMP_GT_OQ));
    const int found =
        _mm256_movemask_pd(pass0) | (_mm256_movemask_pd(pass1) << 4);
    if (found != 0) {
      bits = found;
      return l0;
    }
  }
  return limit;
}
#else
// Groups of four points.
int find_screened_group_2(int l0, int limit, const double* d, const double* h,
                          const double* rhs, double tau, double scale,
                          int& bits) {
  for (; l0 < limit; l0 += 4) {
    int found = 0;
    for (int q = 0; q < 4; ++q) {
      const int l = l0 + q;
      found |= static_cast<int>(d[l] < tau && rhs[l] - h[l] > scale * d[l])
               << q;
    }
    if (found != 0) {
      bits = found;
      return l0;
    }
  }
  return limit;
}

int find_screened_group_4(int l0, int limit, const double* d, const double* h,
                          const double* rhs, double tau, double scale,
                          int& bits) {
  return find_screened_group_2(l0, limit, d, h, rhs, tau, scale, bits);
}
#endif

// Whether the processor has AVX and the build does not force the 128-bit
// path.
bool avx_available() {
#if defined(BREVANTO_FORCE_128BIT)
  return false;
#elif defined(__x86_64__) || defined(__i386__)
  return __builtin_cpu_supports("avx");
#else
  return false;
#endif
}

bool is_finite(double x) { return x - x == 0.0; }

}  // namespace

// certify_entering_point: the certification of the floating ratio test of
// choose_entering_point, whose winner is e (0 = none) with ratio step and
// whose products are in work.slopes and work.heights. With the bound of
// the basis (errors ED of every product with W(:, i) and EH of every height,
// from the largest column norms of the program):
//   (a) every free point other than the own point must have a certain
//       blocking decision (delta_l against tau);
//   (b) every blocking point other than the winner, and the own point when
//       it is not the winner, must have an exact ratio certainly above the
//       upper end of the winner's exact ratio (its own norms), by a
//       multiplication check (ratio_certainly_above): then it can neither
//       beat nor tie the winner.
// Points failing (a) or (b) are uncertain. Without any, e and step stand.
// Otherwise one exact pass over the own point (first, as in the floating
// test), the floating winner and the uncertain points in index order: the
// own point's exact ratio starts the minimum (else kSearchStart), a point
// takes part when its exact product is below tau, and replaces the minimum
// only when its exact ratio is strictly smaller. The step is then the
// floating step if the winner is unchanged, else the exact ratio rounded.
// A singular basis list (never reached by certified walks) keeps e.
namespace {

// Whether point l (product d with the direction, numerator u = c_l - y . a_l,
// errors ed of every product and eh of every height) is uncertain in a
// ratio test whose winner's exact ratio is at most `upper`: its blocking
// decision (d against tau) is not certain, or it blocks and its exact ratio
// is not certainly above `upper`.
inline bool point_uncertain(double d, double u, double tau, double ed,
                            double eh, double upper) {
  const bool near = near_threshold(d, tau, ed);
  const bool beaten =
      ratio_certainly_above(u, eh + std::fabs(u) * 0x1p-52, d, ed, upper);
  return near || (d < tau && !beaten);
}

// The scale of the certification screen: a blocking point passed over by
// find_screened_group with it (u <= fl(scale d)) has an exact ratio
// certainly above `upper`. For a point that certainly blocks, |d| >= |tau|,
// so with D = |tau| - ed the exact ratio is at least r - E0 - K |r|
// (r = u / d, E0 = eh / D, K = ed / D + 2^-52 (1 + ed / D)); a threshold T
// with T - K |T| - E0 > upper then certifies every r >= T, and the screen
// (screen_scale's argument) certifies r >= T for every point it passes over
// when fl(scale d) <= T d. +infinity (no point passed over) when no such T
// is available.
double certification_scale(double upper, double ed, double eh, double tau) {
  const double D = -tau - ed;
  if (!(D > 0.0) || !std::isfinite(upper)) return __builtin_inf();
  const double e0 = widen_up(widen_up(eh) / widen_down(D));
  const double k =
      widen_up(widen_up(widen_up(ed) / widen_down(D)) * (1.0 + 0x1p-51));
  if (!(k < 0.5)) return __builtin_inf();
  const double a = widen_up(upper + e0);
  const double t = a >= 0.0 ? widen_up(widen_up(a / widen_down(1.0 - k)))
                            : widen_up(widen_up(a / widen_up(1.0 + k)));
  if (t == 0.0) return 0.0;
  if (t > kScreenFloor) return t * kScreenWiden;
  if (t < -kScreenFloor) return t * (1.0 - 0x1p-50);
  return __builtin_inf();
}

// The points l = 1..M whose product d(l) is near tau (near_threshold with
// ed), appended to near (a superset of the points whose blocking decision is
// not certain).
void find_near(int M, const double* d, double tau, double ed,
               std::vector<std::int32_t>& near) {
  near.clear();
  for (int l = 0; l < M; ++l)
    if (near_threshold(d[l], tau, ed)) near.push_back(l + 1);
}

int certify_entering_point(int N, int M, CDMat A, CDVec c,
                           const VertexState& state, int i, double reduced_cost,
                           int own_point, double tau, int e, double& step,
                           const WalkWork& work) {
  BasisCertificate& cert = *work.certificate;
  const RealColumns columns{A};
  certified_bound(cert, N, columns, c, state);
  const CIVec free_flags = state.free_flags;
  const CDVec delta = work.slopes;
  const CDVec height = work.heights;
  const double a_inf = work.column_norms(1);
  const double a_one = work.column_norms(2);
  const double ed = certified_direction_error(cert, N, a_inf, i);
  const double eh = certified_height_error(cert, N, a_one, a_inf);
  const bool own = own_point != kNoOwnPoint && free_flags(own_point) == 1;

  // The upper end of the winner's exact ratio.
  double upper = HUGE_VAL;
  if (e != 0) {
    double e_inf = 0.0;
    double e_one = 0.0;
    column_norms_of(N, &A(1, e), e_inf, e_one);
    const double u = c(e) - height(e);
    const double d = e == own_point ? reduced_cost : delta(e);
    upper = ratio_upper(
        u,
        certified_height_error(cert, N, e_one, e_inf) + std::fabs(u) * 0x1p-52,
        d, certified_direction_error(cert, N, e_inf, i));
  }

  int uncertain = 0;
  // The own point, beaten by another winner: certainly, since it wins ties.
  if (own && e != own_point) {
    double o_inf = 0.0;
    double o_one = 0.0;
    column_norms_of(N, &A(1, own_point), o_inf, o_one);
    const double u = c(own_point) - height(own_point);
    if (!ratio_certainly_above(
            u,
            certified_height_error(cert, N, o_one, o_inf) +
                std::fabs(u) * 0x1p-52,
            reduced_cost, certified_direction_error(cert, N, o_inf, i), upper))
      ++uncertain;
  }
  // (a) Points whose blocking decision may not be certain: a near scan,
  // then the precise test on the free points it finds.
  const auto counts = [&](int l) {
    return free_flags(l) == 1 && l != own_point && l != e &&
           point_uncertain(delta(l), c(l) - height(l), tau, ed, eh, upper);
  };
  find_near(M, &delta(1), tau, ed, cert.candidates);
  for (const std::int32_t l : cert.candidates)
    if (counts(l)) ++uncertain;
  // (b) Blocking points not certainly beaten: the screen passes over those
  // whose exact ratio is certainly above the winner's (certification_scale);
  // the others get the precise test. Points found by (a) count once.
  const double scale = certification_scale(upper, ed, eh, tau);
  const bool wide = work.wide_ratio_test;
  const int group = wide ? 8 : 4;
  const int limit = M - M % group;
  const auto counts_b = [&](int l) {
    return !near_threshold(delta(l), tau, ed) && counts(l);
  };
  for (int l0 = 0;;) {
    int bits = 0;
    l0 = (wide ? find_screened_group_4 : find_screened_group_2)(
        l0, limit, &delta(1), &height(1), &c(1), tau, scale, bits);
    if (l0 == limit) break;
    for (int q = 0; q < group; ++q) {
      if (((bits >> q) & 1) && counts_b(l0 + q + 1)) ++uncertain;
    }
    l0 += group;
  }
  for (int l = limit + 1; l <= M; ++l)
    if (counts_b(l)) ++uncertain;
  if (uncertain == 0) return e;

  const ExactBasis* x = certified_exact(cert, N, columns, c, state);
  if (x == nullptr) return e;
  int winner = 0;
  cert.best = kSearchStart;
  if (own) {
    exact_slope_of(cert, *x, &A(1, own_point), i, 1);
    if (cert.value < 0 &&
        exact_ratio_of(cert, *x, &A(1, own_point), c(own_point))) {
      cert.best = cert.ratio;
      winner = own_point;
    }
  }
  const mpq_class tau_q = exact_value(tau);
  for (int l = 1; l <= M; ++l) {
    if (free_flags(l) != 1 || l == own_point) continue;
    // Only the winner and the uncertain points; the others are settled.
    if (l != e &&
        !point_uncertain(delta(l), c(l) - height(l), tau, ed, eh, upper))
      continue;
    exact_slope_of(cert, *x, &A(1, l), i, 1);
    if (!(cmp(cert.value, tau_q) < 0)) continue;
    if (!exact_ratio_of(cert, *x, &A(1, l), c(l))) continue;
    if (cmp(cert.ratio, cert.best) < 0) {
      cert.best = cert.ratio;
      winner = l;
    }
  }
  trace_exact(ExactKind::kRatio, winner == e ? "same" : "changed");
  if (winner != e) {
    e = winner;
    step = cert.best.get_d();
  }
  return e;
}
}  // namespace

int choose_entering_point(int N, int M, CDMat A, CDMat point_rows,
                          CIMat row_kinds, CDVec c, const VertexState& state,
                          int i, double reduced_cost, int own_point, double tau,
                          double& step, const WalkWork& work) {
  // The bound first: where it cannot be established the state is refreshed
  // from its basis list before any product is formed.
  if (work.certificate != nullptr)
    certified_bound(*work.certificate, N, RealColumns{A}, c, state);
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

  const bool wide = work.wide_ratio_test;
  const int n_blocks = M / kPointBlock;
  (wide ? form_block_products_4 : form_block_products_2)(
      N, n_blocks, rows, ld, &row_kinds(1, 1), row_kinds.ld, finite, w, y,
      &delta(1), &height(1));
  for (int l = n_blocks * kPointBlock + 1; l <= M; ++l) form_one(l);

  double best = kSearchStart;
  int e = 0;
  if (own_point != kNoOwnPoint && free_flags(own_point) == 1) {
    best = ratio_of(c(own_point), height(own_point), reduced_cost);
    e = own_point;
  }

  // The blocking points (free, not the own point, delta < tau) in index
  // order; a ratio replaces the minimum only if strictly smaller. The screen
  // (see screen_scale) passes over the points that cannot replace it, a
  // group at a time; the others are taken one by one. A point passed over
  // cannot replace a later, smaller minimum either.
  const bool screen_on = tau <= kScreenTauLimit;
  double scale = screen_scale(best, screen_on);
  const auto consider = [&](int l) {
    if (free_flags(l) != 1 || l == own_point || !blocks_move(delta(l), tau))
      return;
    const double ratio = ratio_of(c(l), height(l), delta(l));
    if (improves_ratio(ratio, best)) {
      best = ratio;
      e = l;
      scale = screen_scale(best, screen_on);
    }
  };
  const int group = wide ? 8 : 4;
  const int limit = M - M % group;
  for (int l0 = 0;;) {
    int bits = 0;
    l0 = (wide ? find_screened_group_4 : find_screened_group_2)(
        l0, limit, &delta(1), &height(1), &c(1), tau, scale, bits);
    if (l0 == limit) break;
    for (int q = 0; q < group; ++q) {
      if ((bits >> q) & 1) consider(l0 + q + 1);
    }
    l0 += group;
  }
  for (int l = limit + 1; l <= M; ++l) consider(l);
  step = best;
  if (work.certificate == nullptr) return e;
  return certify_entering_point(N, M, A, c, state, i, reduced_cost, own_point,
                                tau, e, step, work);
}

bool wide_ratio_test_available() {
  static const bool available = avx_available();
  return available;
}

void stop_at_pivot_cap(int N, int M, std::int64_t cap) {
  fatal_internal("vertex walk reached its pivot cap of " + std::to_string(cap) +
                 " pivots (N = " + std::to_string(N) +
                 ", M = " + std::to_string(M) + ")");
}

}  // namespace brevanto
