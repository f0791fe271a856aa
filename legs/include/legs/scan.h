#pragma once
// One planar laser scan as the detector takes it: beam i points at
// angle_min + i * angle_increment and measured ranges[i] metres.

#include <vector>

namespace legs {

struct Laser_scan {
  double time = 0.0;
  double angle_min = 0.0;
  double angle_increment = 0.0;
  double range_min = 0.0;
  double range_max = 0.0;
  std::vector<float> ranges;
};

// A reading is a return when finite, at least range_min and below range_max.
inline bool is_return(const Laser_scan& scan, float range) {
  return range >= scan.range_min && range < scan.range_max;
}

struct Point {
  double x = 0.0;
  double y = 0.0;
};

}  // namespace legs
