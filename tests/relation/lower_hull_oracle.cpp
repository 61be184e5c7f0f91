#include "lower_hull_oracle.hpp"

#include <cmath>
#include <functional>
#include <utility>

namespace brevanto_test {

namespace {

// Heights closer than kOn to a hyperplane are on it; heights between kOn and
// kClear from it are too close to call.
constexpr double kOn = 1e-9;
constexpr double kClear = 1e-5;

// Largest dimension the oracle handles.
constexpr int kMaxDim = 4;

// Solves the (n+1) x (n+1) system sum_a u_a p_s(a) + v = w_s over the
// subset into coef(0..n); false when the projected subset is affinely
// dependent.
bool hyperplane_through(int n, const std::vector<IntPoint>& pts,
                        const std::vector<double>& h, const int* subset,
                        double* coef) {
  const int d = n + 1;
  double m[kMaxDim + 1][kMaxDim + 2];
  for (int r = 0; r < d; ++r) {
    for (int a = 0; a < n; ++a) m[r][a] = pts[subset[r]][a];
    m[r][n] = 1.0;
    m[r][d] = h[subset[r]];
  }
  for (int col = 0; col < d; ++col) {
    int piv = col;
    for (int r = col + 1; r < d; ++r) {
      if (std::fabs(m[r][col]) > std::fabs(m[piv][col])) piv = r;
    }
    // Integer coordinates: a singular matrix leaves an exact or tiny pivot.
    if (std::fabs(m[piv][col]) < 1e-9) return false;
    if (piv != col) {
      for (int k = 0; k <= d; ++k) std::swap(m[piv][k], m[col][k]);
    }
    for (int r = 0; r < d; ++r) {
      if (r == col) continue;
      const double f = m[r][col] / m[col][col];
      for (int k = col; k <= d; ++k) m[r][k] -= f * m[col][k];
    }
  }
  for (int r = 0; r < d; ++r) coef[r] = m[r][d] / m[r][r];
  return true;
}

// Calls visit(members) for every lower facet (members = indices of the
// points on it); false on a near-degenerate set.
bool for_each_lower_facet(
    int n, const std::vector<IntPoint>& pts, const std::vector<double>& h,
    const std::function<void(const std::vector<int>&)>& visit) {
  const int count = static_cast<int>(pts.size());
  int subset[kMaxDim + 1];
  double coef[kMaxDim + 1];
  std::vector<int> members;
  members.reserve(pts.size());
  bool clean = true;
  std::function<void(int, int)> choose = [&](int pos, int from) {
    if (!clean) return;
    if (pos == n + 1) {
      if (!hyperplane_through(n, pts, h, subset, coef)) return;
      members.clear();
      bool near = false;
      for (int t = 0; t < count; ++t) {
        double plane = coef[n];
        for (int a = 0; a < n; ++a) plane += coef[a] * pts[t][a];
        const double gap = h[t] - plane;
        if (gap < -kClear) return;  // a point below: no lower facet
        if (std::fabs(gap) <= kOn) {
          members.push_back(t);
        } else if (std::fabs(gap) < kClear) {
          near = true;
        }
      }
      if (near) {
        clean = false;
        return;
      }
      visit(members);
      return;
    }
    for (int t = from; t < count; ++t) {
      subset[pos] = t;
      choose(pos + 1, t + 1);
    }
  };
  choose(0, 0);
  return clean;
}

}  // namespace

bool oracle_within(int n, const LiftedSupport& s, PairTable& related) {
  const int count = static_cast<int>(s.points.size());
  related.assign(count, std::vector<int>(count, 0));
  return for_each_lower_facet(n, s.points, s.lifting,
                              [&](const std::vector<int>& members) {
                                for (int a : members) {
                                  for (int b : members) {
                                    if (a != b) related[a][b] = 1;
                                  }
                                }
                              });
}

bool oracle_across(int n, const LiftedSupport& k, const LiftedSupport& l,
                   PairTable& related) {
  const int mk = static_cast<int>(k.points.size());
  const int ml = static_cast<int>(l.points.size());
  std::vector<IntPoint> sums;
  std::vector<double> heights;
  for (int i = 0; i < mk; ++i) {
    for (int j = 0; j < ml; ++j) {
      IntPoint z(n);
      for (int a = 0; a < n; ++a) z[a] = k.points[i][a] + l.points[j][a];
      sums.push_back(z);
      heights.push_back(k.lifting[i] + l.lifting[j]);
    }
  }
  related.assign(mk, std::vector<int>(ml, 0));
  return for_each_lower_facet(n, sums, heights,
                              [&](const std::vector<int>& members) {
                                for (int z : members) {
                                  related[z / ml][z % ml] = 1;
                                }
                              });
}

LiftedSupport random_support(int n, int count, int range, std::mt19937& rng) {
  std::uniform_int_distribution<int> coord(0, range);
  std::uniform_real_distribution<double> height(0.0, 1.0);
  for (;;) {
    LiftedSupport s;
    while (static_cast<int>(s.points.size()) < count) {
      IntPoint p(n);
      for (int a = 0; a < n; ++a) p[a] = coord(rng);
      bool fresh = true;
      for (const IntPoint& q : s.points) fresh = fresh && q != p;
      if (fresh) s.points.push_back(p);
    }
    for (int t = 0; t < count; ++t) {
      double w = 0.0;
      while (w == 0.0) w = height(rng);
      s.lifting.push_back(w);
    }
    // Full-dimensional exactly when some lower facet exists.
    bool any = false;
    for_each_lower_facet(n, s.points, s.lifting,
                         [&](const std::vector<int>&) { any = true; });
    if (any) return s;
  }
}

}  // namespace brevanto_test
