#include "preprocess/screen_hull.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "common/constants.hpp"
#include "common/table.hpp"
#include "preprocess/screen_interior_points.hpp"

namespace brevanto {
namespace {

bool fits_in_64(Int128 v) { return v >= INT64_MIN && v <= INT64_MAX; }

}  // namespace

ScreenHull::ScreenHull(int n, int m, CIMat points, ScreenBudget budget)
    : n_(n),
      m_(m),
      points_(points),
      reference_(static_cast<std::size_t>(n), 0),
      state_(static_cast<std::size_t>(m) + 1, kInterior),
      next_waiting_(static_cast<std::size_t>(m) + 1, 0),
      live_facet_cap_(static_cast<std::size_t>(std::clamp<std::int64_t>(
          kScreenHullFacetsPerPoint * m, kScreenHullFacetCap,
          kScreenHullMemoryCeiling /
              (kScreenHullBytesPerFacetEntry * n + kScreenHullBytesPerFacet)))),
      budget_(budget),
      plane_work_(n),
      normal_(static_cast<std::size_t>(n)),
      rank_row_(static_cast<std::size_t>(n)),
      facet_points_(static_cast<std::size_t>(n)),
      normal_rank_(n) {}

bool ScreenHull::find_first_simplex() {
  Table<std::int32_t> direction(static_cast<std::size_t>(n_));
  const IVec d = direction.vec();
  const auto simplex_size = [&] { return static_cast<int>(simplex_.size()); };
  for (int t = 1;
       simplex_size() <= n_ && t <= kScreenDirectionFactor * (n_ + 1) &&
       screen_direction(n_, t, d);
       ++t) {
    int best = 1;
    std::int64_t best_value = std::numeric_limits<std::int64_t>::min();
    for (int j = 1; j <= m_; ++j) {
      const CIVec p = points_.col(j);
      std::int64_t v = 0;  // |d . p| <= n 2^31
      for (int i = 1; i <= n_; ++i) v += static_cast<std::int64_t>(d(i)) * p(i);
      if (v > best_value) best_value = v, best = j;
    }
    simplex_.push_back(best);
    if (!affinely_independent(n_, points_, simplex_)) simplex_.pop_back();
  }
  for (int j = 1; j <= m_ && simplex_size() <= n_; ++j) {
    simplex_.push_back(j);
    if (!affinely_independent(n_, points_, simplex_)) simplex_.pop_back();
  }
  return simplex_size() > n_;
}

bool ScreenHull::add_facet(const int* v, Facet& f) {
  Int192 b;
  bool flat;
  if (!plane_through(n_, points_, v, reference_.data(), plane_work_,
                     normal_.data(), b, flat) ||
      flat) {
    return false;
  }
  const std::size_t n = static_cast<std::size_t>(n_);
  if (free_slots_.empty()) {
    f = static_cast<Facet>(slot_count());
    vertices_.resize(vertices_.size() + n);
    normals_.resize(normals_.size() + n);
    normals_high_.resize(normals_high_.size() + n);
    offsets_.push_back(0);
    offsets_low_.push_back(0);
    wide_.push_back(0);
    alive_.push_back(0);
    first_waiting_.push_back(0);
    neighbours_.resize(neighbours_.size() + n);
    seen_stamp_.push_back(0);
    visible_stamp_.push_back(0);
  } else {
    f = free_slots_.back();
    free_slots_.pop_back();
  }
  work_ += n;
  std::copy(v, v + n_, &vertices_[f * n]);
  bool wide = false;
  for (const Int128 x : normal_) wide = wide || !fits_in_64(x);
  for (std::size_t c = 0; c < n; ++c) {
    normals_[f * n + c] = static_cast<std::int64_t>(normal_[c]);
    normals_high_[f * n + c] = static_cast<std::int64_t>(normal_[c] >> 64);
  }
  // A normal of 64-bit entries keeps |b| < n 2^94.
  wide_[f] = wide ? 1 : 0;
  offsets_[f] =
      wide ? b.high
           : static_cast<Int128>(
                 (static_cast<unsigned __int128>(b.high) << 64) | b.low);
  offsets_low_[f] = b.low;
  alive_[f] = 1;
  first_waiting_[f] = 0;
  seen_stamp_[f] = 0;
  visible_stamp_[f] = 0;
  ++live_facets_;
  return true;
}

void ScreenHull::free_facet(Facet f) {
  alive_[f] = 0;
  first_waiting_[f] = 0;
  free_slots_.push_back(f);
  --live_facets_;
}

bool ScreenHull::add_simplex_facets() {
  std::sort(simplex_.begin(), simplex_.end());
  cone_.clear();
  for (int omit = 0; omit <= n_; ++omit) {
    int at = 0;
    for (int i = 0; i <= n_; ++i) {
      if (i != omit) facet_points_[at++] = simplex_[i];
    }
    Facet f;
    if (!add_facet(facet_points_.data(), f)) return false;
    cone_.push_back(f);
  }
  // Facet `omit` lacks simplex point omit; across its ridge without
  // simplex point w lies facet w.
  for (int omit = 0; omit <= n_; ++omit) {
    for (int i = 0; i < n_; ++i) {
      const int w = i < omit ? i : i + 1;
      neighbours_[static_cast<std::size_t>(omit) * n_ + i] = cone_[w];
    }
  }
  return true;
}

void ScreenHull::file_point(int q, const Facet* facets, std::size_t count) {
  bool on_plane = false;
  const CIVec p = points_.col(q);
  work_ += count;  // an upper bound: the loop may stop early
  for (std::size_t t = 0; t < count; ++t) {
    const Facet f = facets[t];
    const int e = excess_sign(f, p);
    if (e > 0) {
      state_[q] = kOutside;
      if (first_waiting_[f] == 0) with_waiting_.push_back(f);
      next_waiting_[q] = first_waiting_[f];
      first_waiting_[f] = q;
      return;
    }
    if (e == 0) on_plane = true;
  }
  state_[q] = on_plane ? kOnPlane : kInterior;
  if (!on_plane) ++dropped_;
}

bool ScreenHull::budget_spent() {
  if (budget_.chunk == 0) return false;
  if (work_ >= budget_.cap) return true;
  if (work_ < next_check_) return false;
  const std::size_t before = static_cast<std::size_t>(m_) - dropped_at_check_;
  const std::size_t dropped = dropped_ - dropped_at_check_;
  if (dropped * 100 < budget_.min_drop_percent * before) return true;
  next_check_ = work_ + budget_.chunk;
  dropped_at_check_ = dropped_;
  return false;
}

bool ScreenHull::start() {
  if (!find_first_simplex()) return false;
  for (int v : simplex_) {
    for (int c = 1; c <= n_; ++c) reference_[c - 1] += points_(c, v);
  }
  if (!add_simplex_facets()) return false;
  for (int v : simplex_) state_[v] = kVertex;
  for (int q = 1; q <= m_; ++q) {
    if (state_[q] != kVertex) file_point(q, cone_.data(), cone_.size());
  }
  return true;
}

// The facets given waiting points, first in first out: while one is alive
// and its outside set is not empty, its farthest point joins E.
ScreenHull::Growth ScreenHull::grow(SearchControl* control) {
  // The budget's first chunk starts with the growth.
  next_check_ = work_ + budget_.chunk;
  dropped_at_check_ = dropped_;
  while (!with_waiting_.empty()) {
    const Facet f = with_waiting_.front();
    with_waiting_.pop_front();
    if (!alive_[f] || first_waiting_[f] == 0) continue;
    if (control != nullptr) control->poll_idle();
    if (++stamp_ == 0) {  // the stamps wrapped: none is current
      std::fill(seen_stamp_.begin(), seen_stamp_.end(), 0);
      std::fill(visible_stamp_.begin(), visible_stamp_.end(), 0);
      stamp_ = 1;
    }
    if (live_facets_ >= live_facet_cap_) return Growth::kStopped;
    if (budget_spent()) return Growth::kStopped;
    const Step step = take_farthest_point(f);
    if (step == Step::kStopped) return Growth::kStopped;
    if (step == Step::kBroken) return Growth::kBroken;
  }
  return Growth::kComplete;
}

int ScreenHull::farthest_outside_point(Facet f) const {
  int apex = 0;
  Int192 farthest{0, 0};
  for (int q = first_waiting_[f]; q != 0; q = next_waiting_[q]) {
    const Int192 e = excess_value(f, points_.col(q));
    if (apex == 0 || farthest < e) farthest = e, apex = q;
  }
  return apex;
}

// The facets that the apex sees strictly (nu . p > b), by a search over
// neighbours from f: they form a connected patch of the boundary.
void ScreenHull::collect_visible_facets(Facet f, CIVec apex_point) {
  visible_.clear();
  visible_.push_back(f);
  seen_stamp_[f] = stamp_;
  visible_stamp_[f] = stamp_;
  for (std::size_t at = 0; at < visible_.size(); ++at) {
    const std::size_t g = visible_[at];
    for (int i = 0; i < n_; ++i) {
      const Facet h = neighbours_[g * n_ + i];
      if (seen_stamp_[h] == stamp_) continue;
      seen_stamp_[h] = stamp_;
      if (excess_sign(h, apex_point) > 0) {
        visible_stamp_[h] = stamp_;
        visible_.push_back(h);
      }
    }
  }
}

// A horizon ridge: entry i of a visible facet g whose neighbour h is not
// visible (every visible neighbour of a visible facet is in the patch). Its
// cone facet is the ridge with the apex, its points sorted.
bool ScreenHull::add_cone_facets(int apex) {
  horizon_.clear();
  cone_.clear();
  for (const Facet g : visible_) {
    for (int i = 0; i < n_; ++i) {
      const Facet h = neighbours_[static_cast<std::size_t>(g) * n_ + i];
      if (visible_stamp_[h] == stamp_) continue;
      int at = 0;
      bool placed = false;
      for (int t = 0; t < n_; ++t) {
        if (t == i) continue;
        const int u = vertices_[static_cast<std::size_t>(g) * n_ + t];
        if (!placed && apex < u) facet_points_[at++] = apex, placed = true;
        facet_points_[at++] = u;
      }
      if (!placed) facet_points_[at++] = apex;
      Facet e;
      if (!add_facet(facet_points_.data(), e)) return false;
      cone_.push_back(e);
      horizon_.push_back(g);
      horizon_.push_back(h);
    }
  }
  return true;
}

// Across the ridge without the apex lies h, whose entry pointing at g now
// points at the cone facet. Across the ridge without vertex u != apex lies
// the cone facet with the same ridge: the ridges through the apex are
// matched by their other n - 2 points (sorted) in a hash table.
bool ScreenHull::link_cone_facets(int apex) {
  const int key = n_ - 2;              // points of a ridge besides the apex
  const std::size_t record = key + 2;  // the points, then facet and entry
  const std::size_t n = static_cast<std::size_t>(n_);
  ridges_.clear();
  for (std::size_t t = 0; t < cone_.size(); ++t) {
    const std::size_t e = cone_[t];
    const std::size_t g = horizon_[2 * t];
    const std::size_t h = horizon_[2 * t + 1];
    for (int i = 0; i < n_; ++i) {
      const int u = vertices_[e * n + i];
      if (u == apex) {
        neighbours_[e * n + i] = static_cast<Facet>(h);
        continue;
      }
      for (std::size_t w = 0; w < n; ++w) {
        const int x = vertices_[e * n + w];
        if (x != u && x != apex) ridges_.push_back(x);
      }
      ridges_.push_back(static_cast<int>(e));
      ridges_.push_back(i);
    }
    for (std::size_t j = 0; j < n; ++j) {
      if (neighbours_[h * n + j] == g) neighbours_[h * n + j] = cone_[t];
    }
  }
  const std::size_t count = ridges_.size() / record;
  std::size_t size = 16;
  while (size < 2 * count) size *= 2;
  ridge_slots_.assign(size, -1);
  ridge_matched_.assign(count, 0);
  // Every such ridge belongs to exactly two cone facets; anything else is a
  // broken boundary.
  for (std::size_t r = 0; r < count; ++r) {
    const int* x = &ridges_[r * record];
    std::uint64_t hash = 0x9e3779b97f4a7c15u;
    for (int t = 0; t < key; ++t) {
      hash = (hash ^ static_cast<std::uint32_t>(x[t])) * 0xff51afd7ed558ccdu;
      hash ^= hash >> 29;
    }
    std::size_t slot = hash & (size - 1);
    for (;; slot = (slot + 1) & (size - 1)) {
      const int other = ridge_slots_[slot];
      if (other < 0) {
        ridge_slots_[slot] = static_cast<int>(r);
        break;
      }
      const int* y = &ridges_[static_cast<std::size_t>(other) * record];
      if (!std::equal(x, x + key, y)) continue;
      if (ridge_matched_[other]) return false;
      ridge_matched_[other] = ridge_matched_[r] = 1;
      neighbours_[static_cast<std::size_t>(x[key]) * n + x[key + 1]] =
          static_cast<Facet>(y[key]);
      neighbours_[static_cast<std::size_t>(y[key]) * n + y[key + 1]] =
          static_cast<Facet>(x[key]);
      break;
    }
  }
  for (const char matched : ridge_matched_) {
    if (!matched) return false;
  }
  return true;
}

// The visible facets go; the points of their outside sets are filed again
// among the cone facets only. A point above a retired facet and above none
// of the cone facets is in the new hull, and strictly inside it when it
// lies on none of their planes.
void ScreenHull::retire_visible_facets(int apex) {
  for (const Facet g : visible_) {
    for (int q = first_waiting_[g]; q != 0;) {
      const int following = next_waiting_[q];
      if (q != apex) file_point(q, cone_.data(), cone_.size());
      q = following;
    }
    free_facet(g);
  }
}

ScreenHull::Step ScreenHull::take_farthest_point(Facet f) {
  const int apex = farthest_outside_point(f);
  collect_visible_facets(f, points_.col(apex));
  if (!add_cone_facets(apex)) {
    // The hull stays as it was; the apex keeps its outside state.
    for (const Facet e : cone_) free_facet(e);
    return Step::kStopped;
  }
  if (!link_cone_facets(apex)) return Step::kBroken;
  state_[apex] = kVertex;
  retire_visible_facets(apex);
  return Step::kTaken;
}

// Points of E that are still a point of a live facet become corners.
void ScreenHull::mark_corners() {
  for (std::size_t f = 0; f < slot_count(); ++f) {
    if (!alive_[f]) continue;
    for (int i = 0; i < n_; ++i) {
      const int u = vertices_[f * n_ + i];
      if (state_[u] == kVertex) state_[u] = kCorner;
    }
  }
}

void ScreenHull::index_incident_facets() {
  first_incident_.assign(static_cast<std::size_t>(m_) + 2, 0);
  for (std::size_t f = 0; f < slot_count(); ++f) {
    if (!alive_[f]) continue;
    for (int i = 0; i < n_; ++i) ++first_incident_[vertices_[f * n_ + i] + 1];
  }
  for (int q = 1; q <= m_ + 1; ++q)
    first_incident_[q] += first_incident_[q - 1];
  incident_.resize(first_incident_[m_ + 1]);
  std::vector<std::size_t> fill(first_incident_.begin(), first_incident_.end());
  for (std::size_t f = 0; f < slot_count(); ++f) {
    if (!alive_[f]) continue;
    for (int i = 0; i < n_; ++i) {
      incident_[fill[vertices_[f * n_ + i]]++] = static_cast<Facet>(f);
    }
  }
}

bool ScreenHull::strictly_inside_every_facet(int q) const {
  const CIVec p = points_.col(q);
  for (std::size_t f = 0; f < slot_count(); ++f) {
    if (alive_[f] && excess_sign(f, p) >= 0) return false;
  }
  return true;
}

// On the boundary of the support's hull, corner q is a vertex exactly when
// the normals of the facets through it have rank n (the smallest face
// holding it is the point itself); in the relative interior of an edge or
// a face they have lower rank. Its own facets suffice: every facet plane
// through it holds one of them.
bool ScreenHull::corner_is_hull_vertex(int q) {
  normal_rank_.clear();
  for (std::size_t t = first_incident_[q];
       t < first_incident_[q + 1] && normal_rank_.rank() < n_; ++t) {
    for (int c = 0; c < n_; ++c) rank_row_[c] = normal_entry(incident_[t], c);
    normal_rank_.add(rank_row_.data());
  }
  return normal_rank_.rank() == n_;
}

// H is the support's hull, and its vertices are corners: a corner is kept
// when it is a vertex; every other point in H (on a plane when filed, or a
// point of E that left the boundary) is a vertex only when it repeats one,
// so it is kept when its coordinates are those of a kept corner. Found by
// sorting these points by coordinates.
void ScreenHull::decide_on_complete_hull() {
  index_incident_facets();
  std::vector<int> candidates;
  for (int q = 1; q <= m_; ++q) {
    if (state_[q] == kCorner) {
      if (corner_is_hull_vertex(q)) {
        candidates.push_back(q);
      } else {
        state_[q] = kInterior;  // on the boundary, not a vertex
      }
    } else if (state_[q] == kOnPlane || state_[q] == kVertex) {
      candidates.push_back(q);
    }
  }
  const auto less = [&](int a, int b) {
    for (int i = 1; i <= n_; ++i) {
      if (points_(i, a) != points_(i, b)) return points_(i, a) < points_(i, b);
    }
    return a < b;
  };
  const auto same = [&](int a, int b) {
    for (int i = 1; i <= n_; ++i) {
      if (points_(i, a) != points_(i, b)) return false;
    }
    return true;
  };
  std::sort(candidates.begin(), candidates.end(), less);
  for (std::size_t first = 0; first < candidates.size();) {
    std::size_t last = first + 1;
    bool corner = state_[candidates[first]] == kCorner;
    while (last < candidates.size() &&
           same(candidates[first], candidates[last])) {
      corner = corner || state_[candidates[last]] == kCorner;
      ++last;
    }
    if (!corner) {
      for (std::size_t t = first; t < last; ++t)
        state_[candidates[t]] = kInterior;
    }
    first = last;
  }
}

// With the hull complete every point is decided. Otherwise points on a
// plane when filed, and points of E that are no longer a corner, may be
// strictly inside the final hull: they are tested against every facet
// that is left, while the tests stay within kScreenFinalTestBudget.
std::int32_t ScreenHull::decide(bool complete, IVec keep) {
  mark_corners();
  if (complete) {
    decide_on_complete_hull();
  } else {
    std::int64_t tests = 0;
    for (int q = 1; q <= m_; ++q) {
      if (state_[q] != kOnPlane && state_[q] != kVertex) continue;
      tests += static_cast<std::int64_t>(live_facets_);
      if (tests > kScreenFinalTestBudget) break;
      if (strictly_inside_every_facet(q)) state_[q] = kInterior;
    }
  }
  std::int32_t kept = 0;
  for (int q = 1; q <= m_; ++q) {
    keep(q) = state_[q] == kInterior ? 0 : 1;
    kept += keep(q);
  }
  return kept;
}

}  // namespace brevanto
