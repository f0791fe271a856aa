#pragma once
// Synthetic scans for the tests: a sensor at the origin seeing circles and walls.

#include <legs/scan.h>

#include <cmath>
#include <limits>

namespace legs::test {

constexpr double kPi = 3.14159265358979323846;

inline Laser_scan empty_scan(int beams, double angle_min, double increment,
                             double range_max = 10.0) {
  Laser_scan s;
  s.angle_min = angle_min;
  s.angle_increment = increment;
  s.range_min = 0.05;
  s.range_max = range_max;
  s.ranges.assign(static_cast<std::size_t>(beams), std::numeric_limits<float>::infinity());
  return s;
}

// Range along a beam to a circle of radius r centred at (cx, cy), or +inf when it misses.
inline double ray_circle(double angle, double cx, double cy, double r) {
  const double dx = std::cos(angle), dy = std::sin(angle);
  const double b = dx * cx + dy * cy;
  const double disc = b * b - (cx * cx + cy * cy - r * r);
  if (disc < 0) return std::numeric_limits<double>::infinity();
  const double t = b - std::sqrt(disc);
  return t > 0 ? t : std::numeric_limits<double>::infinity();
}

// Draws a circle into the scan, nearer returns winning.
inline void add_circle(Laser_scan& s, double cx, double cy, double r) {
  for (std::size_t i = 0; i < s.ranges.size(); ++i) {
    const double t =
        ray_circle(s.angle_min + static_cast<double>(i) * s.angle_increment, cx, cy, r);
    if (t < s.ranges[i]) s.ranges[i] = static_cast<float>(t);
  }
}

// Draws the wall x = distance (in front of the sensor).
inline void add_wall(Laser_scan& s, double distance) {
  for (std::size_t i = 0; i < s.ranges.size(); ++i) {
    const double c = std::cos(s.angle_min + static_cast<double>(i) * s.angle_increment);
    if (c <= 0) continue;
    const double t = distance / c;
    if (t < s.ranges[i]) s.ranges[i] = static_cast<float>(t);
  }
}

}  // namespace legs::test
