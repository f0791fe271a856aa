#include "threshold_search.h"

#include <cmath>

namespace {

constexpr double kStep = 0.05;
constexpr int kFirstLeg = 6;   // x kStep: 0.30
constexpr int kLastLeg = 19;   // 0.95
constexpr int kFirstPair = 3;  // 0.15

}  // namespace

void record_candidates(legs::Leg_detector& detector, const Leg_recording& recording,
                       std::vector<Recorded_scan>& out) {
  detector.reset();
  for (std::size_t s = 0; s < recording.scans.size(); ++s) {
    // With both thresholds at 0 every candidate is a leg.
    const legs::Detections d = detector.detect(recording.scans[s]);
    Recorded_scan r;
    r.recording = &recording;
    r.index = s;
    for (const legs::Leg& leg : d.legs) {
      r.centres.push_back(leg.position);
      r.scores.push_back(leg.score);
    }
    out.push_back(std::move(r));
  }
}

Leg_scores score_recorded(const std::vector<Recorded_scan>& scans,
                          const legs::Detector_params& params) {
  Leg_scores scores;
  for (const Recorded_scan& r : scans) {
    legs::Detections d;
    d.legs = legs::select_legs(r.centres, r.scores, params);
    d.people = legs::pair_legs(d.legs, params.pairing);
    if (r.recording->labelled)
      score_labelled_scan(d, r.recording->legs[r.index], r.recording->arc, scores);
    else
      score_empty_scan(d, scores);
  }
  return scores;
}

Thresholds choose_thresholds(const std::vector<Recorded_scan>& scans,
                             const legs::Detector_params& params) {
  Thresholds best;
  bool best_meets = false;
  double best_recall = -1, best_false = INFINITY;
  for (int l = kFirstLeg; l <= kLastLeg; ++l)
    for (int p = kFirstPair; p <= l; ++p) {
      legs::Detector_params trial = params;
      trial.leg_threshold = l * kStep;
      trial.pair_threshold = p * kStep;
      const Leg_scores s = score_recorded(scans, trial);
      const bool meets =
          s.false_legs_per_scan() <= kChosenMaxFalseLegs && s.precision() >= kChosenMinPrecision;
      const bool better = meets ? !best_meets || s.recall() > best_recall
                                : !best_meets && s.false_legs_per_scan() < best_false;
      if (!better) continue;
      best = {trial.leg_threshold, trial.pair_threshold};
      best_meets = meets;
      best_recall = s.recall();
      best_false = s.false_legs_per_scan();
    }
  return best;
}
