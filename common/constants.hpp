// The tolerances, sentinels and fixed limits that several parts of the
// program share, named once. A constant of one kernel alone (a walk's
// screen, the caps of the search's carried bounds, the hull program's
// tolerances) is named beside the code it serves, with its reason.
#pragma once

#include <cstddef>
#include <cstdint>

namespace brevanto {

// Sign test on slopes, products and reduced costs: a value is negative only
// below -kSignTolerance and positive only above +kSignTolerance.
inline constexpr double kSignTolerance = 1e-6;

// Tightness of a pair: |(c_i + c_j) - g . y| <= kTightTolerance.
inline constexpr double kTightTolerance = 1e-10;

// Ratio threshold of the point walks of the single-support sweep.
inline constexpr double kPointWalkThreshold = -1e-10;

// Ratio threshold of every other walk.
inline constexpr double kWalkThreshold = -1e-6;

// Inputs with a coordinate of at least this magnitude are run in reduced
// coordinates (exact/lattice_map.hpp) when the reduction at least halves the
// largest magnitude; smaller inputs always run as they are.
inline constexpr std::int64_t kReduceMagnitudeFloor = 100;

// Starting value of every minimum search.
inline constexpr double kSearchStart = 1e300;

// Safeguard of the hull marking: one point's walk stops with an internal
// error after kHullWalkPivotCapBase + kHullWalkPivotCapFactor * N * m
// pivots (N rows, m points). Honest walks stay far below it.
inline constexpr std::int64_t kHullWalkPivotCapBase = 1000;
inline constexpr std::int64_t kHullWalkPivotCapFactor = 4;

// Interior screen of the vertex filter: its hull stops growing once it
// has kScreenHullFacetsPerPoint live facets per point of the support (a
// 6-d hull of vertex-rich points holds about 170), but not below
// kScreenHullFacetCap, nor past the facets that kScreenHullMemoryCeiling
// bytes hold (a facet takes about kScreenHullBytesPerFacetEntry n +
// kScreenHullBytesPerFacet bytes). A hull stopped short tests its boundary
// points against every facet while that takes at most
// kScreenFinalTestBudget plane tests. Its first simplex is sought
// among the extreme points of kScreenDirectionFactor * (n + 1) directions
// first. Sign vectors serve as directions up to dimension
// kScreenSignDimensionCap, the other vectors of {-1, 0, 1}^n up to
// kScreenMixedDimensionCap.
inline constexpr std::int64_t kScreenHullFacetsPerPoint = 200;
inline constexpr std::int64_t kScreenHullFacetCap = 500000;
inline constexpr std::int64_t kScreenHullMemoryCeiling = 5000000000;
inline constexpr std::int64_t kScreenHullBytesPerFacetEntry = 24;
inline constexpr std::int64_t kScreenHullBytesPerFacet = 48;
inline constexpr std::int64_t kScreenFinalTestBudget = 200000000;
inline constexpr int kScreenDirectionFactor = 3;
inline constexpr int kScreenSignDimensionCap = 20;
inline constexpr int kScreenMixedDimensionCap = 10;

// The filter of a mixed volume alone (no cells wanted): the screen's hull
// grows while it pays (ScreenBudget): in chunks of kVolumeScreenChunkPerPoint
// plane tests per point of the support (at least kVolumeScreenChunkFloor),
// each of which must drop kVolumeScreenMinDropPercent of the points left,
// and never past kVolumeScreenCapPerPoint per point. Where it is not
// complete then, a support of more than kVolumeMarkingPoints remaining
// points keeps them all, vertices or not: their convex hull is the
// support's, and the mixed volume depends on nothing else. (A 6-d hull of
// 30,000 random points makes 2.7 million facets, and its first 10 tests a
// point drop 2% of the points; 4-d hulls of 300,000 points complete in
// about 80 tests a point. Below kVolumeMarkingPoints the vertex set costs
// less than the search over the extra points can: six 6-d supports of
// 3,000 points took 102 s kept whole and 24 s on their vertices.)
inline constexpr std::size_t kVolumeScreenChunkPerPoint = 10;
inline constexpr std::size_t kVolumeScreenChunkFloor = 20000;
inline constexpr std::size_t kVolumeScreenMinDropPercent = 10;
inline constexpr std::size_t kVolumeScreenCapPerPoint = 200;
inline constexpr std::int64_t kVolumeMarkingPoints = 10000;

// Safeguard of the relation walks: one walk over N rows and M points stops
// with an internal error after kRelationWalkPivotCapBase +
// kRelationWalkPivotCapFactor * N * M pivots. Honest walks stay far below it.
inline constexpr std::int64_t kRelationWalkPivotCapBase = 10000;
inline constexpr std::int64_t kRelationWalkPivotCapFactor = 10;

// A running search reads the caller's cancellation flag, and its calling
// thread the clock of the progress report, once every kControlNodes nodes
// of the homotopy traversal and every kControlSteps steps of the reference
// search (whose steps each solve linear programs).
inline constexpr std::int64_t kControlNodes = 4096;
inline constexpr std::int64_t kControlSteps = 16;

// Initial slots of each level's node store.
inline constexpr std::int64_t kInitialNodeSlots = 16;

// Safeguard of the candidate probe: one probe over N rows and T points stops
// with an internal error after kProbePivotCapBase + kProbePivotCapFactor * N
// * T pivots. Honest probes stay far below it.
inline constexpr std::int64_t kProbePivotCapBase = 10000;
inline constexpr std::int64_t kProbePivotCapFactor = 10;

// Cells the cell store has room for before it first grows.
inline constexpr std::int64_t kInitialCellCapacity = 2000000;

// Unit numbers that diagnostics name.
inline constexpr int kInputUnit = 12;
inline constexpr int kCellFileUnit = 13;

// Fixed paths, relative to the working directory.
inline constexpr const char* kInputPath = "bin/input.num";
inline constexpr const char* kCellFileName = "MixedCell.dat";

// Limits of the polynomial reader (parse_system), so that no text can take
// unbounded time or memory: the terms of one polynomial at any step of its
// expansion; the term operations of a whole text's expansion (one product
// or sum of two terms counts the number of variables, plus one, plus the
// size in limbs of the coefficients involved); the nesting of parentheses,
// unary signs and powers; the magnitude of a decimal number's exponent.
inline constexpr std::int64_t kPolynomialMaxTerms = std::int64_t{1} << 20;
inline constexpr std::int64_t kExpansionBudget = std::int64_t{1} << 25;
inline constexpr int kPolynomialMaxNesting = 1000;
inline constexpr int kDecimalExponentLimit = 10000;

}  // namespace brevanto
