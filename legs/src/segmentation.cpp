/*
 * Splits a scan into clusters of neighbouring returns in one pass over the beams. Returns gather
 * in a current cluster until too many beams are missing or the next point lies too far off;
 * closing it also records the ranges found just beyond its two ends.
 */
#include <legs/segmentation.h>

#include <algorithm>
#include <cmath>

namespace legs {
namespace {

// How many beams beyond a cluster's end its neighbour is looked for.
constexpr int kNeighbourBeams = 3;

Point beam_point(const Laser_scan& scan, std::size_t i) {
  const double angle = scan.angle_min + static_cast<double>(i) * scan.angle_increment;
  const double r = scan.ranges[i];
  return {r * std::cos(angle), r * std::sin(angle)};
}

// Takes the first return within kNeighbourBeams beams in the direction of step. If there is none,
// or the scan ends first, the maximum range is used, as for open space.
float neighbour_range(const Laser_scan& scan, int from, int step) {
  const int n = static_cast<int>(scan.ranges.size());
  for (int k = 1, i = from + step; k <= kNeighbourBeams && i >= 0 && i < n; ++k, i += step)
    if (is_return(scan, scan.ranges[i])) return scan.ranges[i];
  return static_cast<float>(scan.range_max);
}

}  // namespace

std::vector<Cluster> segment(const Laser_scan& scan, const Segmentation_params& params) {
  std::vector<Cluster> clusters;
  if (!std::isfinite(scan.angle_min) || !std::isfinite(scan.angle_increment)) return clusters;
  Cluster current;
  int last_return = -1;
  auto close = [&] {
    if (current.points.empty()) return;
    current.range_before = neighbour_range(scan, current.first_beam, -1);
    current.range_after = neighbour_range(scan, current.last_beam, +1);
    clusters.push_back(std::move(current));
    // A moved-from vector has unspecified contents, and the empty() tests rely on a fresh cluster.
    current = Cluster{};
  };
  for (std::size_t i = 0; i < scan.ranges.size(); ++i) {
    const float r = scan.ranges[i];
    if (!is_return(scan, r)) continue;
    const Point p = beam_point(scan, i);
    const int beam = static_cast<int>(i);
    if (last_return >= 0) {
      // Never empty here: whenever last_return is set, a point has just been pushed, even after a
      // close().
      const Point& q = current.points.back();
      const double spacing =
          std::min<double>(r, scan.ranges[last_return]) * std::fabs(scan.angle_increment);
      const double near = params.jump_near_spacings > 0
                              ? std::min(params.jump_distance, params.jump_near_spacings * spacing)
                              : params.jump_distance;
      const double jump = std::max(near, params.jump_beam_spacings * spacing);
      // Beams 4 and 7 have two missing between them, so a limit of 2 still joins them.
      const bool gap = beam - last_return - 1 > params.max_missing_beams;
      if (gap || std::hypot(p.x - q.x, p.y - q.y) > jump) close();
    }
    if (current.points.empty()) current.first_beam = beam;
    current.last_beam = beam;
    current.points.push_back(p);
    current.ranges.push_back(r);
    last_return = beam;
  }
  close();
  return clusters;
}

}  // namespace legs
