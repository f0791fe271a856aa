#pragma once
// From one scan to legs and people: segmentation, features, the classifier, pairing.

#include <legs/classifier.h>
#include <legs/people.h>
#include <legs/person_history.h>
#include <legs/segmentation.h>
#include <legs/temporal.h>

#include <array>
#include <vector>

namespace legs {

// The inputs of the temporal model: the geometric features, then the temporal evidence.
constexpr int kTemporalInputCount = kFeatureCount + kTemporalFeatureCount;
using Temporal_inputs = std::array<float, kTemporalInputCount>;
Temporal_inputs temporal_inputs(const Feature_vector& features, const Temporal_evidence& evidence);

struct Candidate_params {
  int min_points = 3;       // fewer returns cannot be told apart from noise
  double max_width = 0.8;   // m: wider clusters are never one leg
  double max_range = 10.0;  // m
};

struct Detector_params {
  Segmentation_params segmentation;
  Candidate_params candidates;
  // The two thresholds were chosen with the temporal stage on, on bags apart from those
  // they were scored on (legs/README.md): the most recall with few false legs.
  double leg_threshold = 0.45;  // minimum score of a reported leg
  // Minimum score of two candidates close enough to be one person's legs (within
  // pairing.max_leg_distance): both are reported. People have two legs, leg-like
  // furniture seldom comes in such pairs. At or above leg_threshold it changes nothing.
  double pair_threshold = 0.20;
  Pairing_params pairing;
  // Off: every scan is judged alone. On: the detector keeps the static background and
  // the score history of the previous scans (see temporal.h); feed it one sensor's scans
  // in time order.
  bool use_temporal = false;
  Temporal_params temporal;
  // In temporal mode: people are followed over the scans and reported once their legs'
  // scores over several scans are enough, and a reported person is looked for among the
  // weaker candidates when no leg is reported there (person_history.h).
  bool person_history = true;
  Person_history_params history;
  // With the person history: the weaker candidates a followed person is found at, and the
  // second leg of a reported person seen by one leg (history.second_leg_score), are reported
  // as legs too: a planted or half-hidden leg of someone seen clearly just before. It finds
  // far more legs for a few more false ones where a leg-like return is followed for a while
  // (legs/README.md).
  bool followed_legs = true;
};

struct Detections {
  double time = 0.0;
  std::vector<Leg> legs;
  std::vector<Person> people;
};

// The clusters of a scan worth classifying.
bool is_candidate(const Cluster& cluster, const Candidate_params& params);

// The candidates (centres, final scores) reported as legs: those from leg_threshold on, and
// pairs within a person's reach from pair_threshold on.
std::vector<Leg> select_legs(const std::vector<Point>& centres, const std::vector<double>& scores,
                             const Detector_params& params);
// The same, with the candidates left out as `weaker`.
std::vector<Leg> select_legs(const std::vector<Point>& centres, const std::vector<double>& scores,
                             const Detector_params& params, std::vector<Leg>& weaker);

// Whether the temporal stage follows on from a scan at time `previous` to one at `time`, or
// starts afresh (a long gap, a step back): the sensor's pose then starts afresh too.
bool follows_on(double previous, double time, const Temporal_params& params);

class Leg_detector {
 public:
  explicit Leg_detector(Leg_classifier classifier, Detector_params params = {});
  // With a temporal model (trained on temporal_inputs()): in temporal mode it scores the
  // candidates from their shape and the temporal evidence together, in place of the
  // background and stillness rules; the scores are then smoothed as usual.
  // Both constructors throw std::invalid_argument for a trained model of other inputs (the
  // two models swapped): it would score every candidate 0 without a word.
  Leg_detector(Leg_classifier classifier, Detector_params params, Leg_classifier temporal_model);

  Detections detect(const Laser_scan& scan);
  // Forgets the previous scans (a new recording, a moved sensor).
  void reset();

  const Detector_params& params() const { return params_; }
  const Leg_classifier& classifier() const { return classifier_; }
  // In temporal mode, the sensor's pose at the last scan in the frame of the first since
  // the temporal stage last started afresh.
  const Pose2& sensor_pose() const { return temporal_.pose(); }

 private:
  Leg_classifier classifier_;
  Leg_classifier temporal_model_;  // untrained: the rules of temporal.h
  Detector_params params_;
  Temporal_filter temporal_;
  Person_history history_;
  double previous_time_ = 0.0;
  bool started_ = false;
};

}  // namespace legs
