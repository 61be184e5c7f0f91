// Every tolerance, sentinel and fixed limit of the program, named once.
#pragma once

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

// Starting value of every minimum search.
inline constexpr double kSearchStart = 1e300;

// Cells the cell store has room for before it first grows.
inline constexpr std::int64_t kInitialCellCapacity = 2000000;

// Unit numbers that diagnostics name.
inline constexpr int kInputUnit = 12;
inline constexpr int kCellFileUnit = 13;

// Fixed paths, relative to the working directory.
inline constexpr const char* kInputPath = "bin/input.num";
inline constexpr const char* kCellFileName = "MixedCell.dat";

}  // namespace brevanto
