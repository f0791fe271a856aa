/*
 * Turns a laser scan into legs and people: the scan is segmented, clusters that are too sparse,
 * wide or distant are dropped, and the rest are scored, split by score into legs and weaker
 * candidates, and paired. With temporal processing on, state carries over from scan to scan, so
 * detect() expects scans in time order, and reset() drops that state.
 */
#include <legs/detector.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace legs {

bool is_candidate(const Cluster& cluster, const Candidate_params& params) {
  // A min_points of at least 1 also keeps front() and back() off an empty cluster.
  if (static_cast<int>(cluster.points.size()) < params.min_points) return false;
  const Point& a = cluster.points.front();
  const Point& b = cluster.points.back();
  if (std::hypot(a.x - b.x, a.y - b.y) > params.max_width) return false;
  const Point c = centroid(cluster);
  return std::hypot(c.x, c.y) <= params.max_range;
}

// A score under leg_threshold still counts when a second one lies within a leg's distance. With
// leg_threshold 0.5 and pair_threshold 0.3, close centres scoring 0.35 and 0.4 both become legs;
// either alone goes to weaker.
std::vector<Leg> select_legs(const std::vector<Point>& centres, const std::vector<double>& scores,
                             const Detector_params& params, std::vector<Leg>& weaker) {
  const std::size_t n = std::min(centres.size(), scores.size());
  std::vector<bool> paired(n, false);
  // Otherwise pairing could add nothing, since both scores would already reach leg_threshold.
  if (params.pair_threshold < params.leg_threshold)
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = i + 1; j < n; ++j)
        if (scores[i] >= params.pair_threshold && scores[j] >= params.pair_threshold &&
            std::hypot(centres[i].x - centres[j].x, centres[i].y - centres[j].y) <=
                params.pairing.max_leg_distance)
          paired[i] = paired[j] = true;
  std::vector<Leg> legs;
  weaker.clear();
  for (std::size_t i = 0; i < n; ++i)
    (scores[i] >= params.leg_threshold || paired[i] ? legs : weaker)
        .push_back({centres[i], scores[i]});
  return legs;
}

std::vector<Leg> select_legs(const std::vector<Point>& centres, const std::vector<double>& scores,
                             const Detector_params& params) {
  std::vector<Leg> weaker;
  return select_legs(centres, scores, params, weaker);
}

bool follows_on(double previous, double time, const Temporal_params& params) {
  // Equal, backward or NaN times all fail. With a max_scan_gap of 0.5, 10.4 follows on from 10.0
  // but 10.6 does not.
  return time > previous && time - previous <= params.max_scan_gap;
}

Temporal_inputs temporal_inputs(const Feature_vector& features, const Temporal_evidence& evidence) {
  Temporal_inputs in{};
  // Features first, then evidence: the temporal model must have been trained on this same order.
  std::copy(features.begin(), features.end(), in.begin());
  std::copy(evidence.begin(), evidence.end(), in.begin() + kFeatureCount);
  return in;
}

namespace {

Leg_classifier checked(Leg_classifier model, int inputs, const char* what) {
  // An untrained model passes whatever its input count, so a default Leg_classifier can mean that
  // there is no temporal model.
  if (model.trained() && model.inputs() != inputs)
    throw std::invalid_argument(std::string("Leg_detector: the ") + what + " takes " +
                                std::to_string(model.inputs()) + " inputs, not " +
                                std::to_string(inputs));
  return model;
}

}  // namespace

Leg_detector::Leg_detector(Leg_classifier classifier, Detector_params params)
    : Leg_detector(std::move(classifier), params, Leg_classifier()) {}

Leg_detector::Leg_detector(Leg_classifier classifier, Detector_params params,
                           Leg_classifier temporal_model)
    : classifier_(checked(std::move(classifier), kFeatureCount, "classifier")),
      temporal_model_(checked(std::move(temporal_model), kTemporalInputCount, "temporal model")),
      params_(params),
      temporal_(params.temporal),
      history_(params.history) {}

void Leg_detector::reset() {
  temporal_.reset();
  history_.reset();
  started_ = false;
}

Detections Leg_detector::detect(const Laser_scan& scan) {
  Detections out;
  out.time = scan.time;
  const std::vector<Cluster> clusters = segment(scan, params_.segmentation);
  // These point into clusters, which must stay unchanged while they are in use. The vectors filled
  // below run in parallel: index i is the same candidate in each.
  std::vector<const Cluster*> candidates;
  std::vector<Point> centres;
  std::vector<double> scores;
  std::vector<Feature_vector> features;
  for (const Cluster& cluster : clusters) {
    if (!is_candidate(cluster, params_.candidates)) continue;
    candidates.push_back(&cluster);
    centres.push_back(centroid(cluster));
    features.push_back(compute_features(cluster));
  }
  if (params_.use_temporal && temporal_model_.trained()) {
    // Evidence is an input of the temporal model, so observe() comes before scoring and smooth()
    // after it. The other branch scores first and hands the scores to update().
    const std::vector<Temporal_evidence> evidence = temporal_.observe(scan, candidates, centres);
    for (std::size_t i = 0; i < features.size(); ++i)
      scores.push_back(temporal_model_.score(temporal_inputs(features[i], evidence[i]).data(),
                                             kTemporalInputCount));
    scores = temporal_.smooth(scores);
  } else {
    for (const Feature_vector& f : features) scores.push_back(classifier_.score(f));
    if (params_.use_temporal) scores = temporal_.update(scan, candidates, centres, scores);
  }
  std::vector<Leg> weaker;
  out.legs = select_legs(centres, scores, params_, weaker);
  out.people = pair_legs(out.legs, params_.pairing);
  if (params_.use_temporal && params_.person_history) {
    // After a break, old hypotheses must go before update() can match new people to them.
    if (started_ && !follows_on(previous_time_, scan.time, params_.temporal)) history_.reset();
    // Given a pointer to out.legs, update() appends the weaker legs it used, so that list can grow
    // after pairing.
    out.people = history_.update(scan.time, temporal_.pose(), out.people, weaker, params_.pairing,
                                 params_.followed_legs ? &out.legs : nullptr);
  }
  started_ = true;
  previous_time_ = scan.time;
  return out;
}

}  // namespace legs
