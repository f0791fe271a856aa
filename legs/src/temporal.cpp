#include <legs/temporal.h>

#include <algorithm>
#include <cmath>

namespace legs {
namespace {

constexpr int kPruneEvery = 50;  // scans between sweeps of cells not seen for long

std::int64_t cell_of(double v, double size) {
  const double c = std::floor(v / size);
  return std::fabs(c) < 1e9 ? static_cast<std::int64_t>(c) : 0;
}

std::uint64_t cell_key(std::int64_t i, std::int64_t j) {
  return (static_cast<std::uint64_t>(i) << 32) ^ static_cast<std::uint32_t>(j);
}

}  // namespace

Temporal_filter::Temporal_filter(const Temporal_params& params) : params_(params) {
  if (!(params_.cell_size > 0)) params_.cell_size = Temporal_params{}.cell_size;
  reset();
}

void Temporal_filter::reset() {
  cells_.clear();
  started_ = false;
  scans_since_pruning_ = 0;
  scan_count_ = 0;
  pose_ = {};
  last_motion_ = {};
  previous_points_.clear();
  previous_centres_.clear();
  previous_scores_.clear();
}

std::uint64_t Temporal_filter::key(const Point& world) const {
  return cell_key(cell_of(world.x, params_.cell_size), cell_of(world.y, params_.cell_size));
}

bool Temporal_filter::is_background(const Cluster& cluster, double t) const {
  std::size_t on_background = 0;
  for (const Point& p : cluster.points) {
    const Point w = pose_.apply(p);
    const std::int64_t ci = cell_of(w.x, params_.cell_size), cj = cell_of(w.y, params_.cell_size);
    // The cell or one of its eight neighbours: noise and matching error move a return
    // across a cell border.
    bool found = false;
    for (std::int64_t di = -1; di <= 1 && !found; ++di)
      for (std::int64_t dj = -1; dj <= 1 && !found; ++dj) {
        const auto c = cells_.find(cell_key(ci + di, cj + dj));
        found = c != cells_.end() && t - c->second.last_seen <= params_.occlusion_time &&
                c->second.last_seen - c->second.since >= params_.static_time &&
                static_cast<double>(c->second.hits) >=
                    params_.static_share * static_cast<double>(scan_count_ - c->second.since_scan);
      }
    if (found) ++on_background;
  }
  return !cluster.points.empty() &&
         static_cast<double>(on_background) >=
             params_.static_fraction * static_cast<double>(cluster.points.size());
}

void Temporal_filter::forget_old_cells(double t) {
  for (auto it = cells_.begin(); it != cells_.end();)
    it = t - it->second.last_seen > params_.occlusion_time ? cells_.erase(it) : std::next(it);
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

  const std::vector<Point> points = scan_points(scan);
  if (params_.follow_motion && !previous_points_.empty()) {
    // The last motion is the guess: a robot keeps its speed from one scan to the next.
    last_motion_ = match_scans(previous_points_, points, last_motion_, params_.matching);
    pose_ = pose_.compose(last_motion_);
  }

  std::vector<Point> world(centres.size());
  for (std::size_t i = 0; i < centres.size(); ++i) world[i] = pose_.apply(centres[i]);
  std::vector<double> smoothed(candidates.size(), 0.0);
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    double before = 0.0;  // a candidate without a predecessor starts from "not a leg"
    double best = params_.association_distance;
    for (std::size_t j = 0; j < previous_centres_.size(); ++j) {
      const double d =
          std::hypot(world[i].x - previous_centres_[j].x, world[i].y - previous_centres_[j].y);
      if (d <= best) {
        best = d;
        before = previous_scores_[j];
      }
    }
    smoothed[i] = params_.new_score_weight * scores[i] + (1.0 - params_.new_score_weight) * before;
  }
  previous_centres_ = world;
  previous_scores_ = smoothed;
  for (std::size_t i = 0; i < candidates.size(); ++i)
    if (is_background(*candidates[i], t)) smoothed[i] = 0.0;

  ++scan_count_;
  for (const Point& p : points) {
    Cell& c = cells_.try_emplace(key(pose_.apply(p)), Cell{t, t, scan_count_, 0}).first->second;
    if (t - c.last_seen > params_.occlusion_time) c = Cell{t, t, scan_count_, 0};
    // Several returns of one scan in a cell count once.
    if (c.hits == 0 || c.last_seen < t) ++c.hits;
    c.last_seen = t;
  }
  if (++scans_since_pruning_ >= kPruneEvery) {
    forget_old_cells(t);
    scans_since_pruning_ = 0;
  }
  previous_points_ = points;
  previous_time_ = scan.time;
  return smoothed;
}

}  // namespace legs
