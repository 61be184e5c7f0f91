// The mixed volume and the mixed cells of two supports in the plane.
#include <brevanto/brevanto.hpp>
#include <iostream>

int main() {
  const brevanto::Supports supports = {
      {{0, 0}, {1, 0}, {0, 1}},                  // 1 + x + y
      {{0, 0}, {2, 0}, {0, 2}, {2, 2}, {1, 1}},  // 1 + x^2 + y^2 + x^2 y^2 + xy
  };
  std::cout << "mixed volume: " << brevanto::mixed_volume(supports) << "\n";

  const brevanto::MixedCells result = brevanto::mixed_cells(supports, 42);
  for (const brevanto::Cell& cell : result.cells) {
    std::cout << "cell of volume " << cell.volume << ":";
    for (const auto& pair : cell.points)  // per support: two point indices
      std::cout << " (" << pair[0] << ", " << pair[1] << ")";
    std::cout << "\n";
  }

  try {
    brevanto::mixed_volume({{{0, 0}, {1, 0}}, {}});
  } catch (const brevanto::Error& error) {
    std::cout << "error " << error.number() << ": " << error.what() << "\n";
  }
}
