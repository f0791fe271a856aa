#pragma once
// How far the sensor moved between two scans: the rigid motion that lays the current scan's
// returns onto the previous scan's (iterative closest points, in the plane, each pair
// measured across the reference's local surface). Lets the
// temporal stage keep its background in a fixed frame when the sensor moves.

#include <legs/scan.h>

#include <vector>

namespace legs {

// Maps a point of the current frame into the reference frame: R(theta) p + (x, y).
struct Pose2 {
  double x = 0.0;
  double y = 0.0;
  double theta = 0.0;

  Point apply(const Point& p) const;
  Pose2 compose(const Pose2& next) const;  // this, then next: this.apply(next.apply(p))
  Pose2 inverse() const;
};

struct Matching_params {
  int iterations = 12;
  double start_distance = 0.5;  // m: farthest pair at the first iteration
  double end_distance = 0.08;   // m: at the last (the pairs of moving people drop out)
  double cell_size = 0.25;      // m: the lookup grid of the reference points
  int min_pairs = 20;           // fewer pairs: the motion is unknown, the guess is kept
  double normal_reach = 0.2;    // m: neighbours farther apart give a point no surface
};

// The points of a scan's returns in its own frame.
std::vector<Point> scan_points(const Laser_scan& scan);

// The pose of the current scan in the reference scan's frame, starting from the guess.
Pose2 match_scans(const std::vector<Point>& reference, const std::vector<Point>& current,
                  const Pose2& guess = {}, const Matching_params& params = {});

}  // namespace legs
