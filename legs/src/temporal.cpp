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

// The chained poses are a close guess for the earlier scan: half the iterations, starting
// narrower, refine it.
Matching_params reference_matching(Matching_params m) {
  m.iterations = std::max(2, m.iterations / 2);
  m.start_distance = std::min(m.start_distance, 0.25);
  return m;
}

// Points on a grid of cells as wide as the search radius: a point's neighbours within it
// lie in its own cell or the eight around.
class Point_grid {
 public:
  Point_grid(const std::vector<Point>& points, double radius) : radius_(radius) {
    cells_.reserve(points.size());
    for (const Point& p : points)
      cells_[cell_key(cell_of(p.x, radius_), cell_of(p.y, radius_))].push_back(p);
  }
  bool has_point_near(const Point& q) const {
    const std::int64_t ci = cell_of(q.x, radius_), cj = cell_of(q.y, radius_);
    for (std::int64_t di = -1; di <= 1; ++di)
      for (std::int64_t dj = -1; dj <= 1; ++dj) {
        const auto found = cells_.find(cell_key(ci + di, cj + dj));
        if (found == cells_.end()) continue;
        for (const Point& p : found->second)
          if (std::hypot(p.x - q.x, p.y - q.y) <= radius_) return true;
      }
    return false;
  }

 private:
  double radius_;
  std::unordered_map<std::uint64_t, std::vector<Point>> cells_;
};

// Share of the cluster's returns, moved by `to_then`, that have a return of `then` near.
double share_still(const Cluster& cluster, const Pose2& to_then, const Point_grid& then) {
  std::size_t still = 0;
  for (const Point& p : cluster.points)
    if (then.has_point_near(to_then.apply(p))) ++still;
  return cluster.points.empty()
             ? 0.0
             : static_cast<double>(still) / static_cast<double>(cluster.points.size());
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
  past_.clear();
}

std::vector<bool> Temporal_filter::still_since_reference(
    const std::vector<const Cluster*>& candidates, const std::vector<Point>& points, double t) {
  std::vector<bool> still(candidates.size(), false);
  if (!(params_.reference_age > 0) || candidates.empty() || previous_points_.empty()) return still;
  // The latest scan at least reference_age old; in the first moments after a reset, the
  // oldest one if it is at least startup_reference_age old.
  const Past_scan* reference = nullptr;
  for (const Past_scan& p : past_)
    if (t - p.time >= params_.reference_age) reference = &p;
  if (!reference && !past_.empty() && t - past_.front().time >= params_.startup_reference_age &&
      params_.startup_reference_age > 0)
    reference = &past_.front();
  if (!reference) return still;
  // Matched directly: the chained poses drift by more than the tolerance within a second.
  const Pose2 to_reference =
      match_scans(reference->points, points, reference->pose.inverse().compose(pose_),
                  reference_matching(params_.matching));
  const Point_grid previous(previous_points_, params_.reference_tolerance);
  const Point_grid then(reference->points, params_.reference_tolerance);
  for (std::size_t i = 0; i < candidates.size(); ++i)
    still[i] = share_still(*candidates[i], last_motion_, previous) >= params_.static_fraction &&
               share_still(*candidates[i], to_reference, then) >= params_.static_fraction;
  return still;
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
  const std::vector<bool> still = still_since_reference(candidates, points, t);
  for (std::size_t i = 0; i < candidates.size(); ++i)
    if (still[i] || is_background(*candidates[i], t)) smoothed[i] = 0.0;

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
  if (params_.reference_age > 0) {
    past_.push_back({t, pose_, points});
    // One scan older than the reference age is all that is ever looked up.
    while (past_.size() > 1 && t - past_[1].time >= params_.reference_age) past_.pop_front();
  }
  previous_points_ = points;
  previous_time_ = scan.time;
  return smoothed;
}

}  // namespace legs
