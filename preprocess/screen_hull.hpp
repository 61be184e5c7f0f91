// The interior screen's exact hull of one support: a beneath-beyond hull
// of the support's own points with outside sets, in exact integer planes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "common/arrays.hpp"
#include "common/search_control.hpp"
#include "preprocess/screen_plane.hpp"

namespace brevanto {

// ScreenHull: H = conv(E) for a growing subset E of the points of one
// support (n x m, column-major, 1-based), with every point of the support
// filed as outside H (waiting in the outside set of one facet it lies
// strictly above), on a facet plane, strictly inside, or a point of E.
// Facets are simplices of n points of E with their plane nu . x <= b;
// every facet knows its neighbour across each of its n ridges. The slot of
// a retired facet is given to a later one, so that memory follows the live
// facets; the facets with waiting points are taken first in, first out.
// A screen's budget, for callers that need only some of its drops. Work
// counts n for every facet made and 1 for every plane test of a point
// filed. After every `chunk` of work (0: no budget) the growth goes on
// only while that chunk dropped at least min_drop_percent of the points
// not dropped before it, and never past `cap` work.
struct ScreenBudget {
  std::size_t chunk = 0;
  std::size_t min_drop_percent = 0;
  std::size_t cap = 0;
};

class ScreenHull {
 public:
  // With a budget, grow() stops (kStopped) where the budget says.
  ScreenHull(int n, int m, CIMat points, ScreenBudget budget = {});

  // Builds the first simplex (extreme points of the screen directions
  // first, then every point in label order, each taken when affinely
  // independent of those before) and files every other point. False when
  // the support is flat or an operation overflows: then H is empty.
  bool start();

  enum class Growth { kComplete, kStopped, kBroken };
  // Takes outside points into E until no point waits (kComplete: H is the
  // support's hull), a cap or an overflow stops the growth with H intact
  // (kStopped), or the boundary is found broken (kBroken: decide nothing).
  // `control` (may be null) is polled before every point taken.
  Growth grow(SearchControl* control);

  // keep(1..m): 0 for the points proved not hull vertices, 1 otherwise;
  // returns the number kept. `complete`: grow() returned kComplete, so that
  // boundary points may be decided too.
  std::int32_t decide(bool complete, IVec keep);

 private:
  enum State : char { kOutside, kInterior, kOnPlane, kVertex, kCorner };

  // The facets of the first simplex and their neighbours.
  bool find_first_simplex();
  bool add_simplex_facets();
  using Facet = std::uint32_t;
  // A slot for the facet through v[0..n-1] (sorted), its plane set; false
  // on overflow or a flat facet (which a strictly visible apex never
  // makes).
  bool add_facet(const int* v, Facet& f);
  void free_facet(Facet f);
  // Whether the budget ends the growth here (at a chunk's end).
  bool budget_spent();
  std::size_t slot_count() const { return offsets_.size(); }
  // The sign of nu . p - b for facet f, and its value.
  int excess_sign(std::size_t f, CIVec p) const {
    if (wide_[f]) return excess_value(f, p).sign();
    const Int128 e = plane_excess(n_, &normals_[f * n_], offsets_[f], p);
    return (e > 0) - (e < 0);
  }
  Int192 excess_value(std::size_t f, CIVec p) const {
    if (wide_[f]) {
      return wide_plane_excess(n_, &normals_high_[f * n_], &normals_[f * n_],
                               offsets_[f], offsets_low_[f], p);
    }
    const Int128 e = plane_excess(n_, &normals_[f * n_], offsets_[f], p);
    return Int192{e >> 64, static_cast<std::uint64_t>(e)};
  }
  // Entry c (0-based) of facet f's normal.
  Int128 normal_entry(std::size_t f, int c) const {
    const std::int64_t low = normals_[f * n_ + c];
    if (!wide_[f]) return low;
    return static_cast<Int128>(
        (static_cast<unsigned __int128>(
             static_cast<std::uint64_t>(normals_high_[f * n_ + c]))
         << 64) |
        static_cast<std::uint64_t>(low));
  }
  // Files point q under the first facet of facets[0..count-1] that it lies
  // strictly above; otherwise it is interior, or on a plane when it lies on
  // one of them.
  void file_point(int q, const Facet* facets, std::size_t count);
  // One beneath-beyond step from facet f's farthest outside point.
  enum class Step { kTaken, kStopped, kBroken };
  Step take_farthest_point(Facet f);
  int farthest_outside_point(Facet f) const;
  void collect_visible_facets(Facet f, CIVec apex_point);
  // The cone from the apex over the horizon ridges; false on overflow.
  bool add_cone_facets(int apex);
  // Neighbours of the cone facets; false when the boundary is broken.
  bool link_cone_facets(int apex);
  void retire_visible_facets(int apex);

  void mark_corners();
  void index_incident_facets();
  bool strictly_inside_every_facet(int q) const;
  bool corner_is_hull_vertex(int q);
  // The decisions of a complete hull: a corner is kept when it is a vertex,
  // any other point when it repeats a kept corner.
  void decide_on_complete_hull();

  int n_, m_;
  CIMat points_;
  std::vector<int> simplex_;
  std::vector<std::int64_t> reference_;  // sum of the first simplex's points

  std::vector<char> state_;        // (m + 1), by point
  std::vector<int> next_waiting_;  // (m + 1): next point of its outside set

  // Facets, by number in creation order.
  std::vector<int> vertices_;  // n sorted point numbers each
  // Plane nu . x <= b. A normal of 64-bit entries (wide_ 0) is normals_,
  // b is offsets_. Otherwise entry c is normals_high_ 2^64 + the unsigned
  // bits of normals_, and b is offsets_ 2^64 + offsets_low_.
  std::vector<std::int64_t> normals_;       // n each
  std::vector<std::int64_t> normals_high_;  // n each
  std::vector<Int128> offsets_;
  std::vector<std::uint64_t> offsets_low_;
  std::vector<char> wide_;
  std::vector<char> alive_;
  std::vector<int> first_waiting_;         // head of the outside set, 0: none
  std::vector<Facet> neighbours_;          // n each: across the ridge
                                           // without vertices_[f * n + i]
  std::vector<std::uint32_t> seen_stamp_;  // search stamp
  std::vector<std::uint32_t> visible_stamp_;  // stamp of the step that saw it
  std::vector<Facet> free_slots_;             // slots of retired facets
  std::deque<Facet> with_waiting_;  // facets given a first waiting point
  std::uint32_t stamp_ = 0;
  std::size_t live_facets_ = 0;
  std::size_t live_facet_cap_;
  ScreenBudget budget_;
  std::size_t work_ = 0;        // n per facet made, 1 per plane test filed
  std::size_t dropped_ = 0;     // points filed strictly inside
  std::size_t next_check_ = 0;  // work at which the chunk in hand ends
  std::size_t dropped_at_check_ = 0;

  // Scratch of one step.
  PlaneWork plane_work_;
  std::vector<Int128> normal_, rank_row_;
  std::vector<int> facet_points_;
  std::vector<Facet> visible_;
  std::vector<Facet> cone_;       // the cone facets of the step
  std::vector<Facet> horizon_;    // per cone facet: visible, beyond
  std::vector<int> ridges_;       // per ridge through the apex: its other
                                  // points, facet, entry
  std::vector<int> ridge_slots_;  // hash table of ridge numbers, -1: empty
  std::vector<char> ridge_matched_;

  // Live facets through each corner q: incident_[first_incident_[q] ..
  // first_incident_[q + 1] - 1].
  std::vector<std::size_t> first_incident_;
  std::vector<Facet> incident_;
  NormalRank normal_rank_;
};

}  // namespace brevanto
