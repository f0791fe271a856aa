#include <legs/detector.h>

#include <algorithm>
#include <cmath>

namespace legs {

bool is_candidate(const Cluster& cluster, const Candidate_params& params) {
  if (static_cast<int>(cluster.points.size()) < params.min_points) return false;
  const Point& a = cluster.points.front();
  const Point& b = cluster.points.back();
  if (std::hypot(a.x - b.x, a.y - b.y) > params.max_width) return false;
  const Point c = centroid(cluster);
  return std::hypot(c.x, c.y) <= params.max_range;
}

std::vector<Leg> select_legs(const std::vector<Point>& centres, const std::vector<double>& scores,
                             const Detector_params& params) {
  const std::size_t n = std::min(centres.size(), scores.size());
  std::vector<bool> paired(n, false);
  if (params.pair_threshold < params.leg_threshold)
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = i + 1; j < n; ++j)
        if (scores[i] >= params.pair_threshold && scores[j] >= params.pair_threshold &&
            std::hypot(centres[i].x - centres[j].x, centres[i].y - centres[j].y) <=
                params.pairing.max_leg_distance)
          paired[i] = paired[j] = true;
  std::vector<Leg> legs;
  for (std::size_t i = 0; i < n; ++i)
    if (scores[i] >= params.leg_threshold || paired[i]) legs.push_back({centres[i], scores[i]});
  return legs;
}

Leg_detector::Leg_detector(Leg_classifier classifier, Detector_params params)
    : classifier_(std::move(classifier)), params_(params), temporal_(params.temporal) {}

Detections Leg_detector::detect(const Laser_scan& scan) {
  Detections out;
  out.time = scan.time;
  const std::vector<Cluster> clusters = segment(scan, params_.segmentation);
  std::vector<const Cluster*> candidates;
  std::vector<Point> centres;
  std::vector<double> scores;
  for (const Cluster& cluster : clusters) {
    if (!is_candidate(cluster, params_.candidates)) continue;
    candidates.push_back(&cluster);
    centres.push_back(centroid(cluster));
    scores.push_back(classifier_.score(compute_features(cluster)));
  }
  if (params_.use_temporal) scores = temporal_.update(scan, candidates, centres, scores);
  out.legs = select_legs(centres, scores, params_);
  out.people = pair_legs(out.legs, params_.pairing);
  return out;
}

}  // namespace legs
