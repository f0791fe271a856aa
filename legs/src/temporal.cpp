#include <legs/temporal.h>

#include <algorithm>
#include <cmath>

namespace legs {

Temporal_filter::Temporal_filter(const Temporal_params& params) : params_(params) {
  const double side = 2.0 * params_.grid_radius / params_.cell_size;
  cells_per_side_ = std::isfinite(side) && side > 0 && side < 1e4 ? static_cast<int>(side) : 1;
  reset();
}

void Temporal_filter::reset() {
  grid_.assign(
      static_cast<std::size_t>(cells_per_side_) * static_cast<std::size_t>(cells_per_side_),
      Cell{});
  started_ = false;
  previous_centres_.clear();
  previous_scores_.clear();
}

int Temporal_filter::cell_index(const Point& p) const {
  const double u = (p.x + params_.grid_radius) / params_.cell_size;
  const double v = (p.y + params_.grid_radius) / params_.cell_size;
  if (!(u >= 0 && v >= 0 && u < cells_per_side_ && v < cells_per_side_)) return -1;
  return static_cast<int>(v) * cells_per_side_ + static_cast<int>(u);
}

bool Temporal_filter::is_background(const Cluster& cluster, double t) const {
  std::size_t on_background = 0;
  for (const Point& p : cluster.points) {
    const int centre = cell_index(p);
    if (centre < 0) continue;
    // The cell or one of its eight neighbours: noise moves a return across a cell border.
    bool found = false;
    for (int dv = -1; dv <= 1 && !found; ++dv)
      for (int du = -1; du <= 1 && !found; ++du) {
        const int i = centre + dv * cells_per_side_ + du;
        if (i < 0 || i >= static_cast<int>(grid_.size())) continue;
        const Cell& c = grid_[static_cast<std::size_t>(i)];
        found = t - c.last_seen <= params_.occlusion_time &&
                c.last_seen - c.since >= params_.static_time;
      }
    if (found) ++on_background;
  }
  return !cluster.points.empty() &&
         static_cast<double>(on_background) >=
             params_.static_fraction * static_cast<double>(cluster.points.size());
}

std::vector<double> Temporal_filter::update(const Laser_scan& scan,
                                            const std::vector<const Cluster*>& candidates,
                                            const std::vector<Point>& centres,
                                            const std::vector<double>& scores) {
  if (started_ &&
      !(scan.time > previous_time_ && scan.time - previous_time_ <= params_.max_scan_gap))
    reset();
  if (!started_) {
    origin_ = scan.time;
    started_ = true;
  }
  const double t = std::isfinite(scan.time - origin_) ? scan.time - origin_ : 0.0;

  std::vector<double> smoothed(candidates.size(), 0.0);
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    double before = 0.0;  // a candidate without a predecessor starts from "not a leg"
    double best = params_.association_distance;
    for (std::size_t j = 0; j < previous_centres_.size(); ++j) {
      const double d =
          std::hypot(centres[i].x - previous_centres_[j].x, centres[i].y - previous_centres_[j].y);
      if (d <= best) {
        best = d;
        before = previous_scores_[j];
      }
    }
    smoothed[i] = params_.new_score_weight * scores[i] + (1.0 - params_.new_score_weight) * before;
  }
  previous_centres_ = centres;
  previous_scores_ = smoothed;
  for (std::size_t i = 0; i < candidates.size(); ++i)
    if (is_background(*candidates[i], t)) smoothed[i] = 0.0;

  // Learn this scan's returns.
  for (std::size_t k = 0; k < scan.ranges.size(); ++k) {
    const float r = scan.ranges[k];
    if (!is_return(scan, r)) continue;
    const double angle = scan.angle_min + static_cast<double>(k) * scan.angle_increment;
    const int i = cell_index({r * std::cos(angle), r * std::sin(angle)});
    if (i < 0) continue;
    Cell& c = grid_[static_cast<std::size_t>(i)];
    if (t - c.last_seen > params_.occlusion_time) c.since = static_cast<float>(t);
    c.last_seen = static_cast<float>(t);
  }
  previous_time_ = scan.time;
  return smoothed;
}

}  // namespace legs
