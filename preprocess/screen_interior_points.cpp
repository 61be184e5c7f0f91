#include "preprocess/screen_interior_points.hpp"

#include <gmpxx.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "common/constants.hpp"
#include "common/table.hpp"

namespace brevanto {
namespace {

using Int128 = __int128;

constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();

Int128 abs128(Int128 v) { return v < 0 ? -v : v; }

// det of the k x k matrix a (column-major, ld k, 1-based, overwritten) by
// fraction-free elimination (Bareiss) with checked 128-bit steps; the
// first row with a nonzero entry in the column is the pivot. Returns false
// on overflow.
bool checked_determinant(int k, Mat<Int128> a, Int128& det) {
  Int128 previous = 1;
  bool negate = false;
  for (int c = 1; c <= k; ++c) {
    int p = c;
    while (p <= k && a(p, c) == 0) ++p;
    if (p > k) return det = 0, true;
    if (p != c) {
      for (int j = c; j <= k; ++j) {
        const Int128 t = a(c, j);
        a(c, j) = a(p, j);
        a(p, j) = t;
      }
      negate = !negate;
    }
    // a(i, j) = (a(i, j) a(c, c) - a(i, c) a(c, j)) / previous, exactly.
    for (int i = c + 1; i <= k; ++i) {
      for (int j = c + 1; j <= k; ++j) {
        Int128 x, y, d;
        if (__builtin_mul_overflow(a(i, j), a(c, c), &x) ||
            __builtin_mul_overflow(a(i, c), a(c, j), &y) ||
            __builtin_sub_overflow(x, y, &d)) {
          return false;
        }
        a(i, j) = d / previous;
      }
      a(i, c) = 0;
    }
    previous = a(c, c);
  }
  det = negate ? -a(k, k) : a(k, k);
  return true;
}

Int128 gcd128(Int128 a, Int128 b) {
  a = abs128(a);
  b = abs128(b);
  while (b != 0) {
    const Int128 t = a % b;
    a = b;
    b = t;
  }
  return a;
}

// plane_through: the integer plane nu . x = b through the n points
// points(:, v[0..n-1]), nu = the cofactor vector of the differences
// p_(v[i]) - p_(v[0]) reduced by its gcd, oriented so that the reference
// point G / (n + 1) lies strictly below (nu . G < (n + 1) b). Returns false
// when an operation overflows or nu does not fit in 64 bits; sets flat when
// the points are affinely dependent or G lies on the plane.
struct PlaneWork {
  std::vector<Int128> diff;   // (n - 1) x n, column-major
  std::vector<Int128> minor;  // (n - 1) x (n - 1)
  std::vector<Int128> normal;
};

bool plane_through(int n, CIMat points, const int* v, const Int128* G,
                   PlaneWork& w, std::int64_t* nu, Int128& b, bool& flat) {
  const int k = n - 1;
  flat = false;
  const CIVec base = points.col(v[0]);
  for (int i = 1; i <= k; ++i) {
    const CIVec q = points.col(v[i]);
    for (int c = 1; c <= n; ++c) {
      w.diff[(i - 1) + (c - 1) * k] =
          static_cast<Int128>(q(c)) - static_cast<Int128>(base(c));
    }
  }
  // Each row divided by the gcd of its entries: the same orthogonal
  // direction from smaller minors.
  for (int i = 1; i <= k; ++i) {
    Int128 g = 0;
    for (int c = 1; c <= n; ++c) g = gcd128(g, w.diff[(i - 1) + (c - 1) * k]);
    if (g > 1) {
      for (int c = 1; c <= n; ++c) w.diff[(i - 1) + (c - 1) * k] /= g;
    }
  }
  // normal(c) = (-1)^(c+1) det(diff without column c): orthogonal to every
  // row of diff.
  bool zero = true;
  for (int c = 1; c <= n; ++c) {
    int to = 0;
    for (int cc = 1; cc <= n; ++cc) {
      if (cc == c) continue;
      for (int i = 1; i <= k; ++i)
        w.minor[to++] = w.diff[(i - 1) + (cc - 1) * k];
    }
    Int128 det = 1;
    if (k > 0 && !checked_determinant(k, Mat<Int128>{w.minor.data(), k}, det)) {
      return false;
    }
    w.normal[c - 1] = (c % 2 == 1) ? det : -det;
    if (det != 0) zero = false;
  }
  if (zero) return flat = true, true;
  Int128 g = 0;
  for (int c = 0; c < n; ++c) g = gcd128(g, w.normal[c]);
  for (int c = 0; c < n; ++c) {
    w.normal[c] /= g;
    if (abs128(w.normal[c]) > kInt64Max) return false;
  }
  // |nu_c p_c| < 2^94 and |nu_c G_c| < 2^95 (n + 1 < 2^32 points summed).
  b = 0;
  Int128 at_g = 0;
  for (int c = 1; c <= n; ++c) {
    b += w.normal[c - 1] * base(c);
    at_g += w.normal[c - 1] * G[c - 1];
  }
  Int128 scaled_b;
  if (__builtin_mul_overflow(b, static_cast<Int128>(n + 1), &scaled_b)) {
    return false;
  }
  if (at_g == scaled_b) return flat = true, true;
  const Int128 sign = at_g < scaled_b ? 1 : -1;
  for (int c = 0; c < n; ++c) {
    nu[c] = static_cast<std::int64_t>(sign * w.normal[c]);
  }
  b *= sign;
  return true;
}

// nu . p - b, exactly (|nu_c p_c| < 2^94).
Int128 plane_excess(int n, const std::int64_t* nu, Int128 b, CIVec p) {
  Int128 v = -b;
  for (int c = 0; c < n; ++c) v += static_cast<Int128>(nu[c]) * p(c + 1);
  return v;
}

// linear_rank: the rank of the rows x n integer matrix a (column-major,
// ld rows, 1-based, overwritten) by fraction-free elimination in checked
// 128-bit steps. Returns false on overflow.
bool linear_rank(int rows, int n, Mat<Int128> a, int& rank) {
  rank = 0;
  Int128 previous = 1;
  for (int c = 1; c <= n && rank < rows; ++c) {
    int p = rank + 1;
    while (p <= rows && a(p, c) == 0) ++p;
    if (p > rows) continue;
    ++rank;
    for (int j = 1; j <= n; ++j) std::swap(a(rank, j), a(p, j));
    for (int i = rank + 1; i <= rows; ++i) {
      for (int j = c + 1; j <= n; ++j) {
        Int128 x, y, d;
        if (__builtin_mul_overflow(a(i, j), a(rank, c), &x) ||
            __builtin_mul_overflow(a(i, c), a(rank, j), &y) ||
            __builtin_sub_overflow(x, y, &d)) {
          return false;
        }
        a(i, j) = d / previous;
      }
      a(i, c) = 0;
    }
    previous = a(rank, c);
  }
  return true;
}

// wide_linear_rank: linear_rank in GMP integers (no overflow).
int wide_linear_rank(int rows, int n, Mat<mpz_class> a) {
  int rank = 0;
  mpz_class previous = 1, x, y;
  for (int c = 1; c <= n && rank < rows; ++c) {
    int p = rank + 1;
    while (p <= rows && a(p, c) == 0) ++p;
    if (p > rows) continue;
    ++rank;
    for (int j = 1; j <= n; ++j) swap(a(rank, j), a(p, j));
    for (int i = rank + 1; i <= rows; ++i) {
      for (int j = c + 1; j <= n; ++j) {
        x = a(i, j) * a(rank, c);
        y = a(i, c) * a(rank, j);
        x -= y;
        mpz_divexact(a(i, j).get_mpz_t(), x.get_mpz_t(), previous.get_mpz_t());
      }
      a(i, c) = 0;
    }
    previous = a(rank, c);
  }
  return rank;
}

// affinely_independent: whether the points points(:, v[0..s-1]) are
// affinely independent (their s - 1 differences, each divided by the gcd
// of its entries, have rank s - 1). False on overflow too.
bool affinely_independent(int n, CIMat points, const std::vector<int>& v) {
  const int rows = static_cast<int>(v.size()) - 1;
  if (rows <= 0) return true;
  std::vector<Int128> a(static_cast<std::size_t>(rows) * n);
  const Mat<Int128> A{a.data(), rows};
  for (int i = 1; i <= rows; ++i) {
    Int128 g = 0;
    for (int c = 1; c <= n; ++c) {
      A(i, c) = static_cast<Int128>(points(c, v[i])) - points(c, v[0]);
      g = gcd128(g, A(i, c));
    }
    if (g > 1) {
      for (int c = 1; c <= n; ++c) A(i, c) /= g;
    }
  }
  int rank = 0;
  return linear_rank(rows, n, A, rank) && rank == rows;
}

}  // namespace

bool screen_direction(int n, int t, IVec d) {
  if (t < 1) return false;
  for (int i = 1; i <= n; ++i) d(i) = 0;
  // Group 1: +-e_i.
  if (t <= 2 * n) {
    d((t + 1) / 2) = t % 2 == 1 ? 1 : -1;
    return true;
  }
  std::int64_t u = t - 2 * n - 1;
  if (n <= 1) return false;
  // Group 2: the sign vectors with first entry +1 (bit i-2 of u / 2 set =
  // entry i is -1), each followed by its negative.
  if (n > kScreenSignDimensionCap) return false;
  const std::int64_t signs = std::int64_t{1} << n;
  if (u < signs) {
    const std::int64_t pair = u / 2;
    const int flip = u % 2 == 1 ? -1 : 1;
    d(1) = flip;
    for (int i = 2; i <= n; ++i) d(i) = ((pair >> (i - 2)) & 1) ? -flip : flip;
    return true;
  }
  u -= signs;
  // Group 3: vectors with 2..n-1 nonzero entries in {-1, 0, 1}, the first
  // nonzero entry +1, in the order of their base-3 code (digit i-1 = entry
  // i, digits 0, 1, 2 = entries 0, +1, -1), each followed by its negative.
  if (n > kScreenMixedDimensionCap) return false;
  const std::int64_t pair = u / 2;
  const int flip = u % 2 == 1 ? -1 : 1;
  std::int64_t codes = 1;
  for (int i = 1; i <= n; ++i) codes *= 3;
  std::int64_t found = -1;
  for (std::int64_t code = 1; code < codes; ++code) {
    std::int64_t x = code;
    int nonzero = 0, first = 0;
    for (int i = 1; i <= n; ++i, x /= 3) {
      const int digit = static_cast<int>(x % 3);
      if (digit != 0) {
        ++nonzero;
        if (first == 0) first = digit;
      }
    }
    if (nonzero < 2 || nonzero > n - 1 || first != 1) continue;
    if (++found != pair) continue;
    x = code;
    for (int i = 1; i <= n; ++i, x /= 3) {
      const int digit = static_cast<int>(x % 3);
      d(i) = digit == 0 ? 0 : (digit == 1 ? flip : -flip);
    }
    return true;
  }
  return false;
}

std::int32_t screen_interior_points(int n, int m, CIMat points, IVec keep) {
  bool exact = false;
  return screen_interior_points(n, m, points, keep, exact);
}

std::int32_t screen_interior_points(int n, int m, CIMat points, IVec keep,
                                    bool& exact, SearchControl* control) {
  exact = false;
  for (int j = 1; j <= m; ++j) keep(j) = 1;
  if (n < 2 || m < n + 2) return m;

  // The first simplex: directions' extreme points, then every point in
  // label order, each taken when affinely independent of those before.
  std::vector<int> simplex;
  {
    Table<std::int32_t> direction(static_cast<std::size_t>(n));
    const IVec d = direction.vec();
    for (int t = 1;
         static_cast<int>(simplex.size()) <= n &&
         t <= kScreenDirectionFactor * (n + 1) && screen_direction(n, t, d);
         ++t) {
      int best = 1;
      std::int64_t best_value = std::numeric_limits<std::int64_t>::min();
      for (int j = 1; j <= m; ++j) {
        const CIVec p = points.col(j);
        std::int64_t v = 0;  // |d . p| <= n 2^31
        for (int i = 1; i <= n; ++i)
          v += static_cast<std::int64_t>(d(i)) * p(i);
        if (v > best_value) best_value = v, best = j;
      }
      simplex.push_back(best);
      if (!affinely_independent(n, points, simplex)) simplex.pop_back();
    }
    for (int j = 1; j <= m && static_cast<int>(simplex.size()) <= n; ++j) {
      simplex.push_back(j);
      if (!affinely_independent(n, points, simplex)) simplex.pop_back();
    }
    // A flat support (or an overflow): nothing is dropped.
    if (static_cast<int>(simplex.size()) <= n) return m;
  }
  std::vector<Int128> G(static_cast<std::size_t>(n), 0);
  for (int v : simplex) {
    for (int c = 1; c <= n; ++c) G[c - 1] += points(c, v);
  }

  // Facets: verts (n sorted point numbers), plane nu . x <= b, alive flag,
  // first point of its outside set. Point states and outside lists:
  enum State : char { kOutside, kInterior, kOnPlane, kVertex, kCorner };
  std::vector<char> state(static_cast<std::size_t>(m) + 1, kInterior);
  std::vector<int> next(static_cast<std::size_t>(m) + 1, 0);
  std::vector<int> verts;
  std::vector<std::int64_t> nus;
  std::vector<Int128> bs;
  std::vector<char> alive;
  std::vector<int> head;
  std::vector<std::size_t> adj;    // facet f: neighbour across the ridge
                                   // without verts[f * n + i]
  std::vector<std::int64_t> seen;  // search stamp per facet
  PlaneWork work;
  work.diff.resize(static_cast<std::size_t>(n) * n);
  work.minor.resize(static_cast<std::size_t>(n) * n);
  work.normal.resize(static_cast<std::size_t>(n));

  // Appends the facet through v[0..n-1] (sorted); false on overflow or a
  // flat facet (which a strictly visible apex never makes).
  std::vector<std::int64_t> nu(static_cast<std::size_t>(n));
  const auto add_facet = [&](const int* v) {
    Int128 b;
    bool flat;
    if (!plane_through(n, points, v, G.data(), work, nu.data(), b, flat) ||
        flat) {
      return false;
    }
    verts.insert(verts.end(), v, v + n);
    nus.insert(nus.end(), nu.begin(), nu.end());
    bs.push_back(b);
    alive.push_back(1);
    head.push_back(0);
    adj.insert(adj.end(), static_cast<std::size_t>(n), 0);
    seen.push_back(0);
    return true;
  };
  // Files point q under the first facet of first..last (alive ones) that it
  // lies strictly above; otherwise it is interior, or on a plane when it
  // lies on one of them.
  const auto file_point = [&](int q, std::size_t first, std::size_t last) {
    bool on_plane = false;
    for (std::size_t f = first; f < last; ++f) {
      if (!alive[f]) continue;
      const Int128 e = plane_excess(n, &nus[f * n], bs[f], points.col(q));
      if (e > 0) {
        state[q] = kOutside;
        next[q] = head[f];
        head[f] = q;
        return;
      }
      if (e == 0) on_plane = true;
    }
    state[q] = on_plane ? kOnPlane : kInterior;
  };

  std::sort(simplex.begin(), simplex.end());
  {
    std::vector<int> v;
    for (int omit = 0; omit <= n; ++omit) {
      v.clear();
      for (int i = 0; i <= n; ++i) {
        if (i != omit) v.push_back(simplex[i]);
      }
      if (!add_facet(v.data())) return m;
    }
    // Facet `omit` lacks simplex point omit; across its ridge without
    // simplex point w lies facet w.
    for (int omit = 0; omit <= n; ++omit) {
      for (int i = 0; i < n; ++i) {
        const int w = i < omit ? i : i + 1;
        adj[static_cast<std::size_t>(omit) * n + i] = w;
      }
    }
  }
  for (int v : simplex) state[v] = kVertex;
  for (int q = 1; q <= m; ++q) {
    if (state[q] != kVertex) file_point(q, 0, bs.size());
  }

  // Beneath-beyond over the outside sets: each facet in creation order,
  // while it is alive and its outside set is not empty, takes its farthest
  // point (greatest nu . p - b, the first found among ties) as a new hull
  // vertex. Visible facets (p strictly above) go; every horizon ridge (in
  // exactly one visible facet) gets the new facet ridge + p; the points of
  // the dropped outside sets are filed again among the new facets. A point
  // above a dropped facet and above none of the new ones is in the new
  // hull, and strictly inside it when it lies on none of their planes.
  std::int64_t inserted = 0;
  std::vector<std::size_t> visible;
  std::vector<int> ridges, order, v(static_cast<std::size_t>(n));
  std::vector<std::size_t> horizon;
  std::int64_t stamp = 0;
  bool stopped = false;
  bool complete = true;  // every point of the support lies in the hull
  for (std::size_t f = 0; f < bs.size() && !stopped; ++f) {
    if (!alive[f] || head[f] == 0) continue;
    if (control != nullptr) control->poll_idle();
    ++stamp;
    if (inserted >= kScreenHullPointCap ||
        static_cast<std::int64_t>(bs.size()) >= kScreenHullFacetCap) {
      complete = false;
      break;
    }
    int apex = 0;
    Int128 far = -1;
    for (int q = head[f]; q != 0; q = next[q]) {
      const Int128 e = plane_excess(n, &nus[f * n], bs[f], points.col(q));
      if (e > far) far = e, apex = q;
    }
    const CIVec p = points.col(apex);
    // The visible facets, by a search over neighbours from f: the facets
    // that a point sees form a connected patch of the boundary.
    visible.clear();
    visible.push_back(f);
    seen[f] = stamp;
    for (std::size_t at = 0; at < visible.size(); ++at) {
      const std::size_t g = visible[at];
      for (int i = 0; i < n; ++i) {
        const std::size_t h = adj[g * n + i];
        if (seen[h] == stamp) continue;
        seen[h] = stamp;
        if (plane_excess(n, &nus[h * n], bs[h], p) > 0) visible.push_back(h);
      }
    }
    // A horizon ridge: entry i of a visible facet g whose neighbour h is not
    // visible. Its new facet is the ridge with the apex; across the ridge
    // lies h, across every ridge through the apex another new facet.
    const std::size_t first_new = bs.size();
    horizon.clear();
    for (std::size_t g : visible) {
      for (int i = 0; i < n && !stopped; ++i) {
        const std::size_t h = adj[g * n + i];
        if (plane_excess(n, &nus[h * n], bs[h], p) > 0) continue;
        int at = 0;
        bool placed = false;
        for (int t = 0; t < n; ++t) {
          if (t == i) continue;
          const int u = verts[g * n + t];
          if (!placed && apex < u) v[at++] = apex, placed = true;
          v[at++] = u;
        }
        if (!placed) v[at++] = apex;
        if (!add_facet(v.data())) {
          stopped = true;
          break;
        }
        horizon.push_back(g);
        horizon.push_back(h);
      }
      if (stopped) break;
    }
    if (stopped) {
      // The hull stays as it was; the apex keeps its outside state.
      verts.resize(first_new * n);
      nus.resize(first_new * n);
      bs.resize(first_new);
      alive.resize(first_new);
      head.resize(first_new);
      adj.resize(first_new * n);
      seen.resize(first_new);
      complete = false;
      break;
    }
    // Neighbours of the new facets. Across the ridge without the apex: h,
    // whose entry pointing at g now points at the new facet. Across the
    // ridge without vertex u != apex: the new facet with the same ridge,
    // found by sorting the ridges (n - 1 sorted point numbers) of all new
    // facets.
    const int k = n - 1;
    ridges.clear();
    order.clear();
    for (std::size_t e = first_new; e < bs.size(); ++e) {
      const std::size_t g = horizon[2 * (e - first_new)];
      const std::size_t h = horizon[2 * (e - first_new) + 1];
      for (int i = 0; i < n; ++i) {
        if (verts[e * n + i] == apex) {
          adj[e * n + i] = h;
        } else {
          order.push_back(static_cast<int>(ridges.size() / (k + 2)));
          for (int t = 0; t < n; ++t) {
            if (t != i) ridges.push_back(verts[e * n + t]);
          }
          ridges.push_back(static_cast<int>(e));
          ridges.push_back(i);
        }
      }
      for (int j = 0; j < n; ++j) {
        if (adj[h * n + j] == g) adj[h * n + j] = e;
      }
    }
    const auto less = [&](int a, int b) {
      const int* x = &ridges[static_cast<std::size_t>(a) * (k + 2)];
      const int* y = &ridges[static_cast<std::size_t>(b) * (k + 2)];
      return std::lexicographical_compare(x, x + k, y, y + k);
    };
    std::sort(order.begin(), order.end(), less);
    // Every such ridge belongs to exactly two new facets; anything else
    // would be a broken boundary, and then nothing is dropped.
    if (order.size() % 2 != 0) return m;
    for (std::size_t i = 0; i + 1 < order.size(); i += 2) {
      const int* x = &ridges[static_cast<std::size_t>(order[i]) * (k + 2)];
      const int* y = &ridges[static_cast<std::size_t>(order[i + 1]) * (k + 2)];
      if (less(order[i], order[i + 1]) ||
          (i + 2 < order.size() && !less(order[i + 1], order[i + 2]))) {
        return m;
      }
      adj[static_cast<std::size_t>(x[k]) * n + x[k + 1]] = y[k];
      adj[static_cast<std::size_t>(y[k]) * n + y[k + 1]] = x[k];
    }
    ++inserted;
    state[apex] = kVertex;
    for (std::size_t g : visible) {
      alive[g] = 0;
      for (int q = head[g]; q != 0;) {
        const int following = next[q];
        if (q != apex) file_point(q, first_new, bs.size());
        q = following;
      }
      head[g] = 0;
    }
  }

  // Points on a plane when filed, and apexes that are no longer a vertex of
  // a facet, may be strictly inside the final hull: test them against every
  // facet that is left.
  for (std::size_t f = 0; f < bs.size(); ++f) {
    if (!alive[f]) continue;
    for (int i = 0; i < n; ++i) {
      const int u = verts[f * n + i];
      if (state[u] == kVertex) state[u] = kCorner;
    }
  }
  // When the hull holds every point it is the support's hull. A point on
  // its boundary is then a vertex exactly when the normals of the facets
  // through it have rank n (the smallest face holding it is the point
  // itself); in the relative interior of an edge or a face they have lower
  // rank. For a corner of the facets its own facets suffice: every facet
  // plane through it holds one of them. The rank grows over the planes in
  // facet order, in GMP integers where 128 bits overflow.
  // incident(first(q) .. first(q + 1) - 1): the live facets with corner q.
  std::vector<std::size_t> first(static_cast<std::size_t>(m) + 2, 0);
  std::vector<std::size_t> incident;
  if (complete) {
    for (std::size_t f = 0; f < bs.size(); ++f) {
      if (!alive[f]) continue;
      for (int i = 0; i < n; ++i) ++first[verts[f * n + i] + 1];
    }
    for (int q = 1; q <= m + 1; ++q) first[q] += first[q - 1];
    incident.resize(first[m + 1]);
    std::vector<std::size_t> fill(first.begin(), first.end());
    for (std::size_t f = 0; f < bs.size(); ++f) {
      if (!alive[f]) continue;
      for (int i = 0; i < n; ++i) incident[fill[verts[f * n + i]]++] = f;
    }
  }
  std::vector<Int128> rows(static_cast<std::size_t>(n + 1) * n);
  std::vector<Int128> scratch(rows.size());
  std::vector<mpz_class> wide(rows.size());
  int rank = 0;
  // Adds the plane of facet f to the rows when it raises their rank: in
  // checked 128-bit steps, in GMP integers when those overflow.
  const auto add_normal = [&](std::size_t f) {
    const Mat<Int128> R{rows.data(), n + 1};
    const Mat<Int128> S{scratch.data(), n + 1};
    for (int c = 1; c <= n; ++c) R(rank + 1, c) = nus[f * n + c - 1];
    for (int c = 1; c <= n; ++c) {
      for (int i = 1; i <= rank + 1; ++i) S(i, c) = R(i, c);
    }
    int r = 0;
    if (!linear_rank(rank + 1, n, S, r)) {
      const Mat<mpz_class> W{wide.data(), n + 1};
      for (int c = 1; c <= n; ++c) {
        for (int i = 1; i <= rank + 1; ++i)
          W(i, c) = static_cast<long>(R(i, c));  // a 64-bit normal entry
      }
      r = wide_linear_rank(rank + 1, n, W);
    }
    if (r == rank + 1) ++rank;
  };
  const auto is_hull_vertex = [&](int q) {
    const CIVec p = points.col(q);
    rank = 0;
    if (state[q] == kCorner) {
      for (std::size_t t = first[q]; t < first[q + 1] && rank < n; ++t) {
        add_normal(incident[t]);
      }
      return rank == n;
    }
    for (std::size_t f = 0; f < bs.size() && rank < n; ++f) {
      if (!alive[f] || plane_excess(n, &nus[f * n], bs[f], p) != 0) continue;
      add_normal(f);
    }
    return rank == n;
  };
  std::int32_t kept = 0;
  for (int q = 1; q <= m; ++q) {
    if (state[q] == kOnPlane || state[q] == kVertex) {
      bool inside = true;
      for (std::size_t f = 0; f < bs.size() && inside; ++f) {
        if (alive[f] &&
            plane_excess(n, &nus[f * n], bs[f], points.col(q)) >= 0) {
          inside = false;
        }
      }
      if (inside) state[q] = kInterior;
    }
    if (complete && state[q] != kInterior && state[q] != kOutside &&
        !is_hull_vertex(q)) {
      state[q] = kInterior;  // on the boundary, not a vertex
    }
    keep(q) = state[q] == kInterior ? 0 : 1;
    kept += keep(q);
  }
  exact = complete;
  return kept;
}

}  // namespace brevanto
