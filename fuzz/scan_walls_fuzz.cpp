// Arbitrary scans (ranges or ordered points) and settings through the scan front end: every
// wall and corner it reports must be finite and consistent with its points.

#include "fuzz_input.h"

#include <scan_walls.h>

#include <cmath>
#include <stdexcept>
#include <vector>

namespace {
constexpr size_t kMaxBeams = 1100;  // a long Hokuyo sweep; keeps each run short

void check(const Cscan_walls& front, const Sscan_walls& walls) {
  const Sscan_walls_params& p = front.params();
  for (const Swall_segment& s : walls.segments) {
    FUZZ_CHECK(std::isfinite(s.x1) && std::isfinite(s.y1) && std::isfinite(s.x2) &&
                   std::isfinite(s.y2) && std::isfinite(s.rms),
               "a wall with a non-finite value");
    FUZZ_CHECK(s.first <= s.last && s.last < front.points().size(), "wall indexes %zu..%zu",
               s.first, s.last);
    FUZZ_CHECK(s.inliers >= p.min_points, "wall with %d inliers", s.inliers);
  }
  for (const Swall_corner& c : walls.corners) {
    FUZZ_CHECK(c.segment + 1 < walls.segments.size(), "corner of wall %zu", c.segment);
    FUZZ_CHECK(std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.rms),
               "a corner with a non-finite value");
    FUZZ_CHECK(c.angle_deg >= 0.0 && c.angle_deg <= 180.0, "corner angle %g", c.angle_deg);
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Fuzz_input in(data, size);
  Sscan_walls_params params;
  const uint8_t which = in.byte();
  if (which & 1) params.split_distance = in.number(0.04);
  if (which & 2) params.inlier_distance = in.number(0.04);
  if (which & 4) params.max_missing_beams = static_cast<int>(in.below(4));
  if (which & 8) params.corner_min_length = in.number(0.3);
  std::vector<double> ranges;
  std::vector<Cpoint> points;
  const bool as_points = (which & 16) != 0;
  const double angle_min = in.number(-2.0);
  const double increment = in.number(0.004);
  const double range_max = in.number(30.0);
  double r = 1.0, x = 1.0, y = 1.0;
  while (!in.empty() && ranges.size() + points.size() < kMaxBeams) {
    // Mostly small steps, so that walls form; sometimes any value.
    const uint8_t step = in.byte();
    if (as_points) {
      x = step & 1 ? in.number(x) : x + (step % 16) * 0.01;
      y = step & 2 ? in.number(y) : y - (step % 8) * 0.01;
      points.emplace_back(x, y);
    } else {
      r = step & 1 ? in.number(r) : r + (static_cast<int>(step % 16) - 8) * 0.002;
      ranges.push_back(r);
    }
  }
  try {
    Cscan_walls front(params);
    const Sscan_walls& walls =
        as_points ? front.extract(points) : front.extract(ranges, angle_min, increment, range_max);
    check(front, walls);
    const int c = front.classify_longest();
    FUZZ_CHECK(c >= Ckinkfit::One_line && c <= Ckinkfit::Line_unknown, "classification %d", c);
  } catch (const std::invalid_argument&) {
    // Settings out of range are refused; that is the documented answer.
  }
  return 0;
}
