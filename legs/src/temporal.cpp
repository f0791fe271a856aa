#include <legs/temporal.h>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

namespace legs {
namespace {

constexpr int kPruneEvery = 50;               // scans between sweeps of cells not seen for long
constexpr double kMaxEvidenceDistance = 1.0;  // m: distances in the evidence are clipped here
constexpr double kMaxEvidenceAge = 5.0;       // s: background ages likewise

double width_of(const Cluster& c) {
  return c.points.empty() ? 0.0
                          : std::hypot(c.points.front().x - c.points.back().x,
                                       c.points.front().y - c.points.back().y);
}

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

constexpr double kTwoPi = 6.283185307179586;

// Whether `then` saw through the place of p (in then's frame): the beam toward p and its two
// neighbours returned from farther than p by the margin. A beam without a return says
// nothing (it may have hit glass or a black surface).
bool seen_through(const Laser_scan& then, const Point& p, double margin) {
  if (then.ranges.size() < 3 || !(std::fabs(then.angle_increment) > 0)) return false;
  double turn = std::atan2(p.y, p.x) - then.angle_min;
  if (!std::isfinite(turn)) return false;
  turn -= kTwoPi * std::floor(turn / kTwoPi);  // [0, 2 pi): the scan may start anywhere
  if (then.angle_increment < 0) turn -= kTwoPi;
  const double beam = std::round(turn / then.angle_increment);
  if (!(beam >= 1 && beam + 1 < static_cast<double>(then.ranges.size()))) return false;
  const double range = std::hypot(p.x, p.y);
  const auto i = static_cast<std::size_t>(beam);
  for (std::size_t k = i - 1; k <= i + 1; ++k)
    if (!is_return(then, then.ranges[k]) || !(then.ranges[k] > range + margin)) return false;
  return true;
}

// Share of the cluster's returns whose place one of the earlier scans saw through (each
// with the pose that moves the cluster's points into its frame).
double share_seen_through(const Cluster& cluster,
                          const std::vector<std::pair<const Laser_scan*, Pose2>>& earlier,
                          double margin) {
  if (cluster.points.empty() || earlier.empty()) return 0.0;
  std::size_t seen = 0;
  for (const Point& p : cluster.points)
    for (const auto& [scan, to_then] : earlier)
      if (seen_through(*scan, to_then.apply(p), margin)) {
        ++seen;
        break;
      }
  return static_cast<double>(seen) / static_cast<double>(cluster.points.size());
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
  observed_centres_.clear();
  observed_.clear();
  tracks_.clear();
  held_.clear();
  previous_scan_ = {};
}

const Temporal_filter::Past_scan* Temporal_filter::reference_scan(double t) const {
  if (!(params_.reference_age > 0)) return nullptr;
  // In the first moments after a reset, the oldest scan if it is at least
  // startup_reference_age old.
  const Past_scan* reference = nullptr;
  for (const Past_scan& p : past_)
    if (t - p.time >= params_.reference_age) reference = &p;
  if (!reference && !past_.empty() && t - past_.front().time >= params_.startup_reference_age &&
      params_.startup_reference_age > 0)
    reference = &past_.front();
  return reference;
}

std::vector<bool> Temporal_filter::still_since_reference(
    const std::vector<const Cluster*>& candidates, const std::vector<Point>& points, double t) {
  std::vector<bool> still(candidates.size(), false);
  if (!(params_.reference_age > 0) || candidates.empty() || previous_points_.empty()) return still;
  const Past_scan* reference = reference_scan(t);
  if (!reference) return still;
  const Pose2 to_reference = to_past(*reference, points);
  const Point_grid previous(previous_points_, params_.reference_tolerance);
  const Point_grid then(reference->points, params_.reference_tolerance);
  for (std::size_t i = 0; i < candidates.size(); ++i)
    still[i] = share_still(*candidates[i], last_motion_, previous) >= params_.static_fraction &&
               share_still(*candidates[i], to_reference, then) >= params_.static_fraction;
  return still;
}

Pose2 Temporal_filter::to_past(const Past_scan& then, const std::vector<Point>& points) const {
  // A sensor that stays put has not moved since; matching would only let the scene's
  // moving parts pull the pose (along a wall nothing holds it).
  if (!params_.follow_motion) return {};
  // Matched directly: the chained poses drift by more than the tolerance within a second.
  return match_scans(then.points, points, then.pose.inverse().compose(pose_),
                     reference_matching(params_.matching));
}

std::uint64_t Temporal_filter::key(const Point& world) const {
  return cell_key(cell_of(world.x, params_.cell_size), cell_of(world.y, params_.cell_size));
}

std::size_t Temporal_filter::on_background(const Cluster& cluster, double t) const {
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
  return on_background;
}

double Temporal_filter::background_share(const Cluster& cluster, double t) const {
  return cluster.points.empty() ? 0.0
                                : static_cast<double>(on_background(cluster, t)) /
                                      static_cast<double>(cluster.points.size());
}

double Temporal_filter::background_age(const Cluster& cluster, double t) const {
  double sum = 0.0;
  for (const Point& p : cluster.points) {
    const auto c = cells_.find(key(pose_.apply(p)));
    if (c != cells_.end() && t - c->second.last_seen <= params_.occlusion_time)
      sum += std::min(kMaxEvidenceAge, c->second.last_seen - c->second.since);
  }
  return cluster.points.empty() ? 0.0 : sum / static_cast<double>(cluster.points.size());
}

bool Temporal_filter::is_background(const Cluster& cluster, double t) const {
  const std::size_t on_background = this->on_background(cluster, t);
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
  const std::vector<Point> points = scan_points(scan);
  const double t = follow(scan, points);
  std::vector<Point> world(centres.size());
  for (std::size_t i = 0; i < centres.size(); ++i) world[i] = pose_.apply(centres[i]);
  held_.clear();  // the rules have no tracks
  std::vector<double> smoothed = smooth(world, scores);
  const std::vector<bool> still = still_since_reference(candidates, points, t);
  for (std::size_t i = 0; i < std::min(smoothed.size(), candidates.size()); ++i)
    if (still[i] || is_background(*candidates[i], t)) smoothed[i] = 0.0;
  learn(scan, points, t);
  return smoothed;
}

double Temporal_filter::follow(const Laser_scan& scan, const std::vector<Point>& points) {
  if (started_ &&
      !(scan.time > previous_time_ && scan.time - previous_time_ <= params_.max_scan_gap))
    reset();
  if (!started_) {
    origin_ = scan.time;
    started_ = true;
  }
  if (params_.follow_motion && !previous_points_.empty()) {
    // The last motion is the guess: a robot keeps its speed from one scan to the next.
    last_motion_ = match_scans(previous_points_, points, last_motion_, params_.matching);
    pose_ = pose_.compose(last_motion_);
  }
  return std::isfinite(scan.time - origin_) ? scan.time - origin_ : 0.0;
}

std::vector<double> Temporal_filter::smooth(const std::vector<Point>& world,
                                            const std::vector<double>& scores) {
  std::vector<double> smoothed(std::min(world.size(), scores.size()), 0.0);
  for (std::size_t i = 0; i < smoothed.size(); ++i) {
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
    const double weight =
        i < held_.size() && held_[i] && scores[i] < before && before >= params_.hold_min_score
            ? hold_weight_
            : params_.new_score_weight;
    smoothed[i] = weight * scores[i] + (1.0 - weight) * before;
  }
  previous_centres_ = world;
  previous_scores_ = smoothed;
  return smoothed;
}

std::vector<double> Temporal_filter::smooth(const std::vector<double>& scores) {
  return smooth(observed_centres_, scores);
}

void Temporal_filter::learn(const Laser_scan& scan, const std::vector<Point>& points, double t) {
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
    past_.push_back({t, pose_, points, scan});
    // One scan older than the reference age is all that is ever looked up.
    while (past_.size() > 1 && t - past_[1].time >= params_.reference_age) past_.pop_front();
  }
  previous_points_ = points;
  previous_scan_ = scan;
  previous_time_ = scan.time;
}

std::vector<std::size_t> Temporal_filter::follow_tracks(const std::vector<Point>& world, double t) {
  std::vector<std::tuple<double, std::size_t, std::size_t>> pairs;
  for (std::size_t i = 0; i < world.size(); ++i)
    for (std::size_t j = 0; j < tracks_.size(); ++j) {
      const double d = std::hypot(world[i].x - tracks_[j].last.x, world[i].y - tracks_[j].last.y);
      if (d <= params_.track_distance) pairs.emplace_back(d, i, j);
    }
  std::sort(pairs.begin(), pairs.end());
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::vector<std::size_t> track(world.size(), kNone);
  std::vector<bool> taken(tracks_.size(), false);
  for (const auto& [d, i, j] : pairs) {
    if (track[i] != kNone || taken[j]) continue;
    track[i] = j;
    taken[j] = true;
  }
  // Tracks left alone too long end; the others keep their place in the list.
  std::vector<std::size_t> renumbered(tracks_.size(), kNone);
  std::size_t kept = 0;
  for (std::size_t j = 0; j < tracks_.size(); ++j)
    if (taken[j] || t - tracks_[j].seen <= params_.track_coast) {
      renumbered[j] = kept;
      tracks_[kept++] = tracks_[j];
    }
  tracks_.resize(kept);
  for (std::size_t i = 0; i < world.size(); ++i) {
    if (track[i] != kNone) {
      track[i] = renumbered[track[i]];
      Track& k = tracks_[track[i]];
      k.last = world[i];
      k.seen = t;
      k.travel = std::max(k.travel, std::hypot(world[i].x - k.first.x, world[i].y - k.first.y));
    } else {
      track[i] = tracks_.size();
      Track k;
      k.first = k.last = world[i];
      k.born = k.seen = t;
      tracks_.push_back(k);
    }
  }
  return track;
}

std::vector<Temporal_evidence> Temporal_filter::observe(
    const Laser_scan& scan, const std::vector<const Cluster*>& candidates,
    const std::vector<Point>& centres) {
  const std::vector<Point> points = scan_points(scan);
  const double t = follow(scan, points);
  const std::size_t n = std::min(candidates.size(), centres.size());
  observed_centres_.assign(n, Point{});
  for (std::size_t i = 0; i < n; ++i) observed_centres_[i] = pose_.apply(centres[i]);
  std::vector<Temporal_evidence> out(n);
  const Past_scan* reference = reference_scan(t);
  Pose2 to_reference;
  if (reference && !previous_points_.empty() && n > 0) to_reference = to_past(*reference, points);
  const Point_grid previous(previous_points_, params_.reference_tolerance);
  const Point_grid then(reference ? reference->points : std::vector<Point>{},
                        params_.reference_tolerance);
  for (std::size_t i = 0; i < n; ++i) {
    const Cluster& c = *candidates[i];
    Temporal_evidence& e = out[i];
    e[kPreviousShare] = previous_points_.empty()
                            ? -1.0f
                            : static_cast<float>(share_still(c, last_motion_, previous));
    e[kReferenceShare] = reference && !previous_points_.empty()
                             ? static_cast<float>(share_still(c, to_reference, then))
                             : -1.0f;
    e[kBackgroundShare] = static_cast<float>(background_share(c, t));
    e[kBackgroundAge] = static_cast<float>(background_age(c, t));
    double nearest = kMaxEvidenceDistance;
    const Observed* before = nullptr;
    for (const Observed& o : observed_) {
      const double d =
          std::hypot(observed_centres_[i].x - o.centre.x, observed_centres_[i].y - o.centre.y);
      if (d < nearest) {
        nearest = d;
        before = &o;
      }
    }
    e[kDisplacement] = static_cast<float>(nearest);
    const double width = width_of(c), count = static_cast<double>(c.points.size());
    e[kWidthChange] =
        before ? static_cast<float>(std::max(-1.0, std::min(1.0, width - before->width))) : 0.0f;
    // A cluster of no points is possible only with min_points 0; it must not make 0/0.
    const double larger = before ? std::max(count, before->count) : 0.0;
    e[kCountChange] = larger > 0.0 ? static_cast<float>((count - before->count) / larger) : 0.0f;
    double pair = kMaxEvidenceDistance;
    for (std::size_t j = 0; j < n; ++j)
      if (j != i)
        pair = std::min(pair, std::hypot(centres[i].x - centres[j].x, centres[i].y - centres[j].y));
    e[kPairDistance] = static_cast<float>(pair);
  }
  observed_.resize(n);
  for (std::size_t i = 0; i < n; ++i)
    observed_[i] = {observed_centres_[i], width_of(*candidates[i]),
                    static_cast<double>(candidates[i]->points.size())};
  const std::vector<std::size_t> track = follow_tracks(observed_centres_, t);
  std::vector<std::pair<const Laser_scan*, Pose2>> earlier;
  if (!previous_points_.empty()) {
    earlier.emplace_back(&previous_scan_, last_motion_);
    if (reference) earlier.emplace_back(&reference->scan, to_reference);
  }
  for (std::size_t i = 0; i < n; ++i) {
    Track& k = tracks_[track[i]];
    const double through = share_seen_through(*candidates[i], earlier, params_.see_through_margin);
    k.seen_through = std::max(k.seen_through, through);
    out[i][kTrackAge] = static_cast<float>(std::min(kMaxEvidenceAge, t - k.born));
    out[i][kTrackTravel] = static_cast<float>(std::min(kMaxEvidenceDistance, k.travel));
    out[i][kSeenThrough] = static_cast<float>(through);
    out[i][kTrackSeenThrough] = static_cast<float>(k.seen_through);
  }
  held_.assign(n, false);
  if (params_.hold_time > 0) {
    for (std::size_t i = 0; i < n; ++i)
      held_[i] = tracks_[track[i]].travel >= params_.hold_travel ||
                 tracks_[track[i]].seen_through >= params_.hold_seen_through;
    // Per scan, from the time since the previous one: the same hold at any scan rate.
    const double since = scan.time - previous_time_;
    hold_weight_ = std::isfinite(since) && since > 0 ? 1.0 - std::exp(-since / params_.hold_time)
                                                     : params_.new_score_weight;
  }
  learn(scan, points, t);
  return out;
}

}  // namespace legs
