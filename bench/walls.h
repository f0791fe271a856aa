#pragma once
// The laser scans of walls that the line-fitting benchmark and the callgrind workload fit.

#include <crng.h>
#include "kinkfit.h"

#include <vector>

namespace bench {

// Points spread evenly over x in [-2, 2] with 1 cm of uniform range noise, on a wall
// y = 0.2x + 2.5 or, for a corner, on two walls meeting at a right angle at (0, 3.5).
inline std::vector<Cpoint> wall_scan(int points, bool corner) {
  constexpr double kPointNoise = 0.01;  // half-width of the uniform range noise, m
  Crng rng(corner ? 0x22 : 0x11);
  std::vector<Cpoint> scan;
  for (int i = 0; i < points; ++i) {
    const double x = -2.0 + 4.0 * (i + 0.5) / points;
    const double y = corner ? (x < 0.0 ? 3.5 + x : 3.5 - x) : 0.2 * x + 2.5;
    scan.emplace_back(x, y + rng.uniform(-kPointNoise, kPointNoise));
  }
  return scan;
}

}  // namespace bench
