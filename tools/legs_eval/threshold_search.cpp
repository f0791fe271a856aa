/*
 * Chooses detector settings by replaying recorded candidates, so the detector runs once per
 * recording and each trial costs only selection, pairing and scoring. record_candidates fills the
 * recordings; score_recorded replays them under given parameters. Both searches call it for each
 * setting and fold, summing counts over the folds while judging false detections by the worst one.
 * The evidence search expects the leg and pair thresholds to be set already.
 */
#include "threshold_search.h"

#include <algorithm>
#include <cmath>

namespace {

// The grids count in whole steps and multiply, so no rounding error builds up along a range.
constexpr double kStep = 0.05;
constexpr int kFirstLeg = 6;                       // x kStep: 0.30
constexpr int kLastLeg = 19;                       // 0.95
constexpr int kFirstPair = 3;                      // 0.15
constexpr int kFirstOffset = 6, kLastOffset = 10;  // x kStep: 0.30 to 0.50
constexpr double kEvidenceStep = 0.1;
constexpr int kFirstConfirm = 5, kLastConfirm = 25;  // x kEvidenceStep: 0.5 to 2.5
constexpr double kEvidenceRecallSlack = 0.01;

}  // namespace

void record_candidates(legs::Leg_detector& detector, const Leg_recording& recording,
                       std::vector<Recorded_scan>& out) {
  detector.reset();
  for (std::size_t s = 0; s < recording.scans.size(); ++s) {
    // With both thresholds at 0 every candidate is a leg.
    const legs::Detections d = detector.detect(recording.scans[s]);
    Recorded_scan r;
    // Only a pointer is kept: the recording must stay in place as long as the recorded scan is
    // used.
    r.recording = &recording;
    r.index = s;
    r.time = recording.scans[s].time;
    r.sensor = detector.sensor_pose();
    for (const legs::Leg& leg : d.legs) {
      // Centres and scores are parallel, one entry of each per candidate.
      r.centres.push_back(leg.position);
      r.scores.push_back(leg.score);
    }
    out.push_back(std::move(r));
  }
}

// The scans must come in recorded order, since the history carries evidence from one to the next.
Leg_scores score_recorded(const std::vector<Recorded_scan>& scans,
                          const legs::Detector_params& params) {
  Leg_scores scores;
  legs::Person_history history(params.history);
  const bool followed = params.use_temporal && params.person_history;
  double previous = 0.0;
  for (const Recorded_scan& r : scans) {
    legs::Detections d;
    // Receives the candidates select_legs sets apart, which the history may use to follow a
    // person.
    std::vector<legs::Leg> weaker;
    d.legs = legs::select_legs(r.centres, r.scores, params, weaker);
    d.people = legs::pair_legs(d.legs, params.pairing);
    if (followed) {
      // As Leg_detector::detect: afresh with each recording and where the temporal stage is.
      if (r.index == 0 || !legs::follows_on(previous, r.time, params.temporal)) history.reset();
      d.people = history.update(r.time, r.sensor, d.people, weaker, params.pairing,
                                params.followed_legs ? &d.legs : nullptr);
      previous = r.time;
    }
    if (r.recording->labelled)
      score_labelled_scan(d, r.recording->legs[r.index], r.recording->arc, scores);
    else
      score_empty_scan(d, scores);
  }
  return scores;
}

// Tries 147 pairs. One that meets both limits beats any that does not; among those that meet them
// the higher recall wins, otherwise the lower worst fold. At enough precision, recall 0.90 with
// 0.25 false legs stays ahead of 0.93 with 0.35, which is over the 0.3 limit. Ties keep the
// earlier, lower thresholds.
Thresholds choose_thresholds(const std::vector<std::vector<Recorded_scan>>& folds,
                             const legs::Detector_params& params) {
  Thresholds best;
  bool best_meets = false;
  double best_recall = -1, best_false = INFINITY;
  for (int l = kFirstLeg; l <= kLastLeg; ++l)
    for (int p = kFirstPair; p <= l; ++p) {
      legs::Detector_params trial = params;
      trial.leg_threshold = l * kStep;
      trial.pair_threshold = p * kStep;
      long labels = 0, hits = 0, arc_detections = 0, arc_hits = 0;
      double worst_false = 0;
      for (const std::vector<Recorded_scan>& fold : folds) {
        const Leg_scores s = score_recorded(fold, trial);
        labels += s.labels;
        hits += s.hits;
        arc_detections += s.arc_detections;
        arc_hits += s.arc_hits;
        worst_false = std::max(worst_false, s.false_legs_per_scan());
      }
      const double recall = labels ? double(hits) / double(labels) : 0.0;
      // Without detections in the arc nothing was wrong there, so precision counts as 1.
      const double precision = arc_detections ? double(arc_hits) / double(arc_detections) : 1.0;
      const bool meets = worst_false <= kChosenMaxFalseLegs && precision >= kChosenMinPrecision;
      const bool better =
          meets ? !best_meets || recall > best_recall : !best_meets && worst_false < best_false;
      if (!better) continue;
      best = {trial.leg_threshold, trial.pair_threshold};
      best_meets = meets;
      best_recall = recall;
      best_false = worst_false;
    }
  return best;
}

// Scores all 105 settings first and picks afterwards, because the recall a setting must reach
// depends on the best one found.
Evidence_choice choose_evidence(const std::vector<std::vector<Recorded_scan>>& folds,
                                const legs::Detector_params& params) {
  struct Trial {
    Evidence_choice choice;
    double recall = 0;
    double worst_false = 0;
  };
  std::vector<Trial> trials;
  for (int o = kFirstOffset; o <= kLastOffset; ++o)
    for (int c = kFirstConfirm; c <= kLastConfirm; ++c) {
      legs::Detector_params trial = params;
      trial.history.evidence_offset = o * kStep;
      trial.history.confirm_evidence = c * kEvidenceStep;
      long persons = 0, found = 0;
      double worst_false = 0;
      for (const std::vector<Recorded_scan>& fold : folds) {
        const Leg_scores s = score_recorded(fold, trial);
        persons += s.persons;
        found += s.persons_found;
        worst_false = std::max(worst_false, s.false_people_per_scan());
      }
      trials.push_back({{trial.history.evidence_offset, trial.history.confirm_evidence},
                        persons ? double(found) / double(persons) : 0.0,
                        worst_false});
    }
  // A best_recall still at -1 after the loop means that no setting kept the false people within
  // the limit.
  double best_recall = -1, least_false = INFINITY;
  for (const Trial& t : trials) {
    if (t.worst_false <= kChosenMaxFalsePeople) best_recall = std::max(best_recall, t.recall);
    least_false = std::min(least_false, t.worst_false);
  }
  Evidence_choice best;
  double best_caution = -INFINITY;
  for (const Trial& t : trials) {
    // With a best recall of 0.90, settings from 0.89 up qualify. If none met the limit, only those
    // equal to the least worst fold do.
    const bool eligible = best_recall >= 0 ? t.worst_false <= kChosenMaxFalsePeople &&
                                                 t.recall >= best_recall - kEvidenceRecallSlack
                                           : t.worst_false <= least_false;
    // Confirm 1.6 with offset 0.5 gives 2.1 and beats 1.5 with 0.5.
    const double caution = t.choice.confirm + t.choice.offset;
    if (eligible && caution > best_caution) {
      best = t.choice;
      best_caution = caution;
    }
  }
  return best;
}
