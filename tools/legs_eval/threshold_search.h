#pragma once
// The leg and pair thresholds chosen on scans apart from those they are reported on: every
// candidate of every scan is recorded once with its final score, and the thresholds are
// tried afterwards without running the detector again.

#include "leg_dataset.h"
#include "leg_scoring.h"

#include <legs/detector.h>

#include <vector>

struct Recorded_scan {
  const Leg_recording* recording = nullptr;
  std::size_t index = 0;  // of the scan in its recording
  std::vector<legs::Point> centres;
  std::vector<double> scores;  // final: after the temporal stage when it is on
  double time = 0.0;
  legs::Pose2 sensor;  // in temporal mode, the sensor's pose (Leg_detector::sensor_pose)
};

// Runs the detector (its thresholds are ignored) over the recording from a reset.
void record_candidates(legs::Leg_detector& detector, const Leg_recording& recording,
                       std::vector<Recorded_scan>& out);

// The scores of the recorded scans with the thresholds, pairing and person history of params.
Leg_scores score_recorded(const std::vector<Recorded_scan>& scans,
                          const legs::Detector_params& params);

// What the thresholds are chosen for: the most leg recall with at most this many false legs
// per empty scan in each of the folds and at least this precision inside the labelled arc
// (pooled); when no setting reaches both, the fewest false legs in the worst fold. Pooled, a
// fold whose empty rooms are cleaner than the others' would pay for a looser setting.
constexpr double kChosenMaxFalseLegs = 0.3;
constexpr double kChosenMinPrecision = 0.95;

struct Thresholds {
  double leg = 0.5;
  double pair = 0.5;
};

// Tries leg thresholds 0.30 to 0.95 and pair thresholds 0.15 up to the leg threshold, in
// steps of 0.05.
Thresholds choose_thresholds(const std::vector<std::vector<Recorded_scan>>& folds,
                             const legs::Detector_params& params);

// With the person history: its evidence offset and confirming evidence, chosen with at most
// this many false people per empty scan in each of the folds (the fewest false people in the
// worst fold when nothing reaches it): of the settings within 0.01 of the most person recall,
// the most cautious (the most confirming evidence and offset together). Pooled, a loose
// setting that one fold's few empty scans pay for would pass; the most recall alone sits at
// the edge of what the training folds allow, which a held-out room's returns cross.
constexpr double kChosenMaxFalsePeople = 0.05;

struct Evidence_choice {
  double offset = legs::Person_history_params{}.evidence_offset;
  double confirm = legs::Person_history_params{}.confirm_evidence;
};

// Tries offsets 0.30 to 0.50 in steps of 0.05 and confirming evidence 0.5 to 2.5 in steps of
// 0.1, at the thresholds of params, on the recorded scans of each fold.
Evidence_choice choose_evidence(const std::vector<std::vector<Recorded_scan>>& folds,
                                const legs::Detector_params& params);
