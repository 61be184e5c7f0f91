// The two-point test after a probe, with an exact re-decision when the
// floating value is too close to the tolerance to be certain.
#pragma once

#include "common/arrays.hpp"
#include "enumeration/search_data.hpp"

namespace brevanto {

// probe_pair_is_tight(probe, t, u): after the probe of probe(1..N) = c_t +
// c_u (exact reals; probe_candidate), whether
// c_t . x + c_u . x = r_t + r_u within kTightTolerance at the probe's vertex.
//   - t and u both hold basis rows: they are tight at the vertex of the basis
//     list exactly, so the pair is tight.
//   - otherwise the floating residual (r_t + r_u) - probe . x (probe . x in
//     row order) decides when it is certain: its distance from
//     +-kTightTolerance exceeds the rigorous bound of its error against the
//     exact residual at the vertex x* of the basis list (search_basis_error:
//     the error of probe . x, plus the rounding of r_t + r_u);
//   - else the test is taken on x* exactly (rational arithmetic; empty rows
//     keep their value of x), and so it is when the bound cannot be formed.
// Reads the bounds and the exact basis that the probe left for its final
// vertex (search_exact.hpp), so it must follow the probe directly.
bool probe_pair_is_tight(SearchData& s, CDVec probe, int t, int u);

}  // namespace brevanto
