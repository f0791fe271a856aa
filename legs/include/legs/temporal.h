#pragma once
// What the previous scans of a sensor that stays put tell about the current one:
// - the static background: returns that have stayed in place for a while (walls,
//   furniture) are not legs, however leg-like their shape; a leg never rests that long;
// - the score history: a leg's score is smoothed over the scans in which a candidate was
//   seen near the same place, so a single leg-like flicker does not become a leg.
// A scan whose time does not follow the previous one (a gap or a step back) starts afresh.

#include <legs/scan.h>
#include <legs/segmentation.h>

#include <vector>

namespace legs {

struct Temporal_params {
  double cell_size = 0.05;            // m: background grid cell in the sensor frame
  double grid_radius = 12.0;          // m: the grid covers this far from the sensor
  double static_time = 2.0;           // s: a cell occupied this long is background
  double occlusion_time = 1.5;        // s: a background cell survives being hidden this long
  double static_fraction = 0.5;       // a cluster with this share of points on background is it
  double association_distance = 0.3;  // m: a candidate's predecessor in the previous scan
  double new_score_weight = 0.6;      // weight of the current score in the smoothed one
  double max_scan_gap = 1.0;          // s: longer gaps start afresh
};

class Temporal_filter {
 public:
  explicit Temporal_filter(const Temporal_params& params = {});

  // For the candidates of one scan (with their centroids and classifier scores) returns the
  // smoothed scores, 0 for a candidate on the static background; then learns the scan.
  std::vector<double> update(const Laser_scan& scan, const std::vector<const Cluster*>& candidates,
                             const std::vector<Point>& centres, const std::vector<double>& scores);

  void reset();

 private:
  struct Cell {
    float since = 0.0f;       // time the cell became occupied (relative to origin_)
    float last_seen = -1e9f;  // time it was last hit
  };
  int cell_index(const Point& p) const;  // -1 outside the grid
  bool is_background(const Cluster& cluster, double t) const;

  Temporal_params params_;
  int cells_per_side_ = 0;
  std::vector<Cell> grid_;
  double origin_ = 0.0;  // time of the first scan since the last reset
  double previous_time_ = 0.0;
  bool started_ = false;
  std::vector<Point> previous_centres_;
  std::vector<double> previous_scores_;
};

}  // namespace legs
