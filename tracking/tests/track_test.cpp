/*
 * Pins the life of a Ctrack with worked numbers: birth, gated detection updates, missed scans,
 * confirmation, copy and restart. The caller stores a distance first; update_track then loads its
 * inputs, weighs a false-target hypothesis (label 0) against a track hypothesis (label 1), keeps
 * the heavier one and forms the estimate. The surviving label, the confirmed flag and a weight for
 * unconfirmed tracks persist between updates, and since the label has no getter, several tests run
 * a further update to expose it.
 */
#include "track.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr double kTol = 1e-12;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Far outside the default gate of 2.0, so a birth or a missed scan that uses it cannot pass for a
// match.
constexpr double kBeyondGate = 100.0;

// Defaults: first detection update after birth, and the birth probability.
constexpr double kFirstUpdate = 0.018 / 0.028;  // 0.642857...
// The birth probability is the larger of beta_ft and beta_nt over their sum, here 0.11 / (0.1 +
// 0.11).
constexpr double kBirth = 0.11 / 0.21;          // 0.523809...

// Leaves time stamp, theta, v and w at zero, the values expect_pose demands of every estimate.
Spose_cov pose(double x, double y, double cxx, double cyy, double cxy) {
  return Spose_cov(x, y, 0.0, 0.0, 0.0, 0.0, cxx, cyy, cxy);
}

// The prediction and detection used by the edge cases throughout.
const Spose_cov kPrediction = pose(1.0, 2.0, 0.3, 0.2, 0.05);
const Spoint kDetection(1.4, 1.5, 0.0);

// The birth point (3, 4) lies away from kPrediction and kDetection, so a test can tell an estimate
// left over from birth from one that was updated. The distance is set before ini_track, which
// leaves it as it is.
Ctrack born(Ctrack::detection_type type = Ctrack::Laser, Spoint at = Spoint(3.0, 4.0, 0.0)) {
  Ctrack t(7);
  t.set_laser_distance(kBeyondGate);
  t.ini_track(at, type);
  return t;
}

// update_track gates on the stored distance and does not work it out from the detection, so a test
// can pick any gate outcome with the same kDetection. The distance must therefore be set before
// the call.
void detection_update(Ctrack& t, double distance = 1.0) {
  t.set_laser_distance(distance);
  t.update_track(kDetection, kPrediction, Ctrack::Laser);
}

// Uses the overload without a detection: the estimate moves to the prediction and the probability
// is multiplied by 0.95 under the default settings.
void missed_scan(Ctrack& t, const Spose_cov& prediction = kPrediction) {
  t.set_laser_distance(kBeyondGate);
  t.update_track(prediction, Ctrack::Laser);
}

// Position and covariance are compared within kTol, but the other four fields must be exactly zero
// because an estimate does not take them over from the prediction.
void expect_pose(const Spose_cov& p, double x, double y, double cxx, double cyy, double cxy) {
  EXPECT_NEAR(p.x, x, kTol);
  EXPECT_NEAR(p.y, y, kTol);
  EXPECT_NEAR(p.cov_xx, cxx, kTol);
  EXPECT_NEAR(p.cov_yy, cyy, kTol);
  EXPECT_NEAR(p.cov_xy, cxy, kTol);
  EXPECT_EQ(p.time_stamp, 0.0);
  EXPECT_EQ(p.theta, 0.0);
  EXPECT_EQ(p.v, 0.0);
  EXPECT_EQ(p.w, 0.0);
}

// Exact comparison, for poses that come from the same arithmetic or were copied. Time stamp,
// theta, v and w are not compared.
void expect_same_pose(const Spose_cov& a, const Spose_cov& b) {
  EXPECT_EQ(a.x, b.x);
  EXPECT_EQ(a.y, b.y);
  EXPECT_EQ(a.cov_xx, b.cov_xx);
  EXPECT_EQ(a.cov_yy, b.cov_yy);
  EXPECT_EQ(a.cov_xy, b.cov_xy);
}

TEST(TrackConstruction, DefaultsAndEveryMemberDefined) {
  Ctrack t(42);
  EXPECT_EQ(t.get_idTracker(), 42);
  EXPECT_EQ(t.get_threshold_distance_InTrack(), 2.0);
  EXPECT_EQ(t.get_threshold_distance(), 2.0);
  EXPECT_EQ(t.get_threshold_confirmation_track_InTrack(), 0.9);
  EXPECT_EQ(t.get_laser_Pd_InTrack(), 0.9);
  EXPECT_EQ(t.get_laser_beta_ft_InTrack(), 0.1);
  EXPECT_EQ(t.get_laser_beta_nt_InTrack(), 0.11);
  EXPECT_EQ(t.get_laser_beta_no_detection_InTrack(), 0.95);
  EXPECT_EQ(t.get_laser_beta_track_no_confirmed_InTrack(), 0.02);
  EXPECT_EQ(t.get_increment_iteration_track_no_confirmed_InTrack(), 0.003);
  // Members the birth step would write first start at zero / false.
  EXPECT_EQ(t.get_probability(), 0.0);
  EXPECT_FALSE(t.get_track_confirmed());
  EXPECT_FALSE(t.have_detection_laser());
  EXPECT_FALSE(t.is_initialized());
  EXPECT_EQ(t.get_laser_distance(), 0.0);
  const Spose_cov p = t.get_kalman_update();
  const Spose_cov d;
  // A track that was never born reports the same pose as a default-constructed Spose_cov.
  expect_same_pose(p, d);
  t.set_initialized();
  EXPECT_TRUE(t.is_initialized());
}

// Negative distances, probabilities above 1 and negative weights are all stored as given, so
// keeping the settings in range is up to the caller.
TEST(TrackConstruction, SettersStoreValuesUnchecked) {
  Ctrack t(1);
  t.set_threshold_distance_InTrack(-3.5);
  t.set_threshold_confirmation_track_InTrack(1.7);
  t.set_laser_Pd_InTrack(-0.1);
  t.set_laser_beta_ft_InTrack(12.0);
  t.set_laser_beta_nt_InTrack(0.0);
  t.set_laser_beta_no_detection_InTrack(-2.0);
  t.set_laser_beta_track_no_confirmed_InTrack(5.0);
  t.set_increment_iteration_track_no_confirmed_InTrack(-0.25);
  t.set_laser_distance(-1.0);
  EXPECT_EQ(t.get_threshold_distance_InTrack(), -3.5);
  EXPECT_EQ(t.get_threshold_confirmation_track_InTrack(), 1.7);
  EXPECT_EQ(t.get_laser_Pd_InTrack(), -0.1);
  EXPECT_EQ(t.get_laser_beta_ft_InTrack(), 12.0);
  EXPECT_EQ(t.get_laser_beta_nt_InTrack(), 0.0);
  EXPECT_EQ(t.get_laser_beta_no_detection_InTrack(), -2.0);
  EXPECT_EQ(t.get_laser_beta_track_no_confirmed_InTrack(), 5.0);
  EXPECT_EQ(t.get_increment_iteration_track_no_confirmed_InTrack(), -0.25);
  EXPECT_EQ(t.get_laser_distance(), -1.0);
}

// ---- Loading and gating distance -------------------------------------------------

TEST(TrackLoad, NoDetectionMarkerOnlyInThreeArgumentLoad) {
  struct Case {
    const char* name;
    Spoint detection;
    Ctrack::detection_type type;
    bool have_detection;
  };
  // Only an exact (0, 0) means "no detection": y = 0.001 already counts as one. A vision load
  // never raises the laser flag, whatever the position.
  const std::vector<Case> cases = {
      {"laser", Spoint(1.5, -0.5, 0.0), Ctrack::Laser, true},
      {"origin is the marker", Spoint(0.0, 0.0, 0.0), Ctrack::Laser, false},
      {"near origin counts", Spoint(0.0, 0.001, 0.0), Ctrack::Laser, true},
      {"vision", Spoint(1.5, -0.5, 0.0), Ctrack::Vision, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ctrack t(1);
    t.set_tracks_and_detections(c.detection, pose(1.0, 0.0, 0.3, 0.2, 0.05), c.type);
    EXPECT_EQ(t.have_detection_laser(), c.have_detection);
  }
  // The two-argument load used for births has no such marker, so a track can be born exactly at
  // the origin.
  Ctrack birth(1);
  birth.set_tracks_and_detections(Spoint(0.0, 0.0, 0.0), Ctrack::Laser);
  EXPECT_TRUE(birth.have_detection_laser());
}

TEST(TrackDistance, SquaredMahalanobisOfInnovationUnderTwiceThePrediction) {
  struct Case {
    const char* name;
    Spoint detection;
    Spose_cov prediction;
    double distance;
  };
  // The distance is d' (2P)^-1 d. For 127/115, d = (0.4, -0.5) and 2P = [0.6 0.1; 0.1 0.4] with
  // determinant 0.23, which gives (0.064 + 0.04 + 0.15) / 0.23 = 0.254 / 0.23. With P = 0.5 I, 2P
  // is the identity and d = (1, 2) gives 1 + 4 = 5, where a root would give 2.236. Swapping the
  // two points only flips the sign of d.
  const std::vector<Case> cases = {
      {"at the prediction", Spoint(1.0, 2.0, 0.0), kPrediction, 0.0},
      {"unit innovation covariance, not the root", Spoint(2.0, 4.0, 0.0),
       pose(1.0, 2.0, 0.5, 0.5, 0.0), 5.0},
      {"127/115", kDetection, kPrediction, 127.0 / 115.0},
      {"swapped", Spoint(1.0, 2.0, 0.0), pose(1.4, 1.5, 0.3, 0.2, 0.05), 127.0 / 115.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ctrack t(1);
    t.set_tracks_and_detections(c.detection, c.prediction, Ctrack::Laser);
    t.calculation_of_distances_detectors();
    EXPECT_NEAR(t.get_laser_distance(), c.distance, kTol);
  }
}

// Without both a detection and a prediction there is no innovation to measure, so the stored
// distance stays instead of turning into zero.
TEST(TrackDistance, NothingLoadedLeavesDistanceUnchanged) {
  Ctrack fresh(1);
  fresh.set_laser_distance(3.25);
  fresh.calculation_of_distances_detectors();
  EXPECT_EQ(fresh.get_laser_distance(), 3.25);

  // A birth loads a detection but no prediction.
  Ctrack t = born();
  t.calculation_of_distances_detectors();
  EXPECT_EQ(t.get_laser_distance(), kBeyondGate);
}

// ---- Kalman step ------------------------------------------------------------------

TEST(TrackKalman, OutcomeChosenByDetectionFlagAndInclusiveGate) {
  struct Case {
    const char* name;
    Spoint detection;
    double distance;
    double x, y, cxx, cyy, cxy;
  };
  // Fusing weighs detection and prediction equally: x = (1.0 + 1.4) / 2 = 1.2, y = (2.0 + 1.5) / 2
  // = 1.75, and the covariance is halved. A distance of exactly 2.0 still fuses. Beyond the gate
  // kalman_states by itself takes the detection with the prediction's covariance, whereas
  // update_track follows the prediction there. Without a detection the distance is irrelevant,
  // even when it is NaN.
  const std::vector<Case> cases = {
      {"fused", kDetection, 1.0, 1.2, 1.75, 0.15, 0.1, 0.025},
      {"fused at the gate", kDetection, 2.0, 1.2, 1.75, 0.15, 0.1, 0.025},
      {"detection only", kDetection, 2.5, 1.4, 1.5, 0.3, 0.2, 0.05},
      {"prediction only", Spoint(0.0, 0.0, 0.0), 0.5, 1.0, 2.0, 0.3, 0.2, 0.05},
      {"prediction only, any distance", Spoint(0.0, 0.0, 0.0), kNaN, 1.0, 2.0, 0.3, 0.2, 0.05},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ctrack t(1);
    // Non-zero pose fields of the prediction must not leak into the estimate.
    t.set_tracks_and_detections(
        c.detection, Spose_cov(1.0, 2.0, 7.0, 0.3, 1.0, 2.0, 0.3, 0.2, 0.05), Ctrack::Laser);
    t.set_laser_distance(c.distance);
    t.kalman_states();
    expect_pose(t.get_kalman_update(), c.x, c.y, c.cxx, c.cyy, c.cxy);
  }
}

// Every ordered comparison with NaN is false, so the distance is neither inside nor beyond the
// gate. No outcome applies and the birth estimate stays.
TEST(TrackKalman, NaNDistanceWithDetectionKeepsPreviousEstimate) {
  Ctrack t = born();
  t.set_tracks_and_detections(kDetection, kPrediction, Ctrack::Laser);
  t.set_laser_distance(kNaN);
  t.kalman_states();
  expect_pose(t.get_kalman_update(), 3.0, 4.0, 1.0, 1.0, 0.0);
}

// A missing input must not be read as a matrix of zeros: the estimate keeps its last value, the
// default pose for a fresh track and the birth pose for a born one.
TEST(TrackKalman, UnloadedInputsLeaveEstimateUnchanged) {
  Ctrack fresh(1);
  fresh.kalman_states();
  expect_same_pose(fresh.get_kalman_update(), Spose_cov());

  // Born, then asked to fuse with a prediction that was never loaded.
  Ctrack t = born();
  t.set_laser_distance(1.0);
  t.kalman_states();
  expect_pose(t.get_kalman_update(), 3.0, 4.0, 1.0, 1.0, 0.0);
}

// Unlike inputs that were never loaded, a vision load through the three-argument form does replace
// the matrices, with zeros. The estimate therefore drops from the birth pose (3, 4) to all zeros.
TEST(TrackKalman, NonLaserThreeArgumentLoadLeavesZeroedMatrices) {
  Ctrack t = born();
  t.set_tracks_and_detections(kDetection, kPrediction, Ctrack::Vision);
  t.kalman_states();
  expect_pose(t.get_kalman_update(), 0.0, 0.0, 0.0, 0.0, 0.0);
}

// ---- Birth ------------------------------------------------------------------------

TEST(TrackBirth, ProbabilityAndLabelFromBirthHypotheses) {
  struct Case {
    const char* name;
    double beta_ft, beta_nt;
    double probability;
    double next_update;  // from the label-1 rows; label 0 would give beta_nt / (beta_ft + beta_nt)
  };
  // In the second case the false-target weight is larger, so the birth probability is 0.2 / 0.3,
  // yet the label stays 1. The next update then weighs (1 - 0.9) * 0.2 = 0.02 against 0.9 * 0.02 =
  // 0.018, and 0.02 wins.
  const std::vector<Case> cases = {
      {"defaults", 0.1, 0.11, kBirth, kFirstUpdate},
      {"false target larger, still label 1", 0.2, 0.1, 2.0 / 3.0, 0.02 / (0.018 + 0.02)},
      {"equal weights", 0.1, 0.1, 0.5, kFirstUpdate},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ctrack t(3);
    t.set_laser_beta_ft_InTrack(c.beta_ft);
    t.set_laser_beta_nt_InTrack(c.beta_nt);
    t.set_laser_distance(kBeyondGate);
    t.ini_track(Spoint(3.0, 4.0, 0.0), Ctrack::Laser);
    EXPECT_NEAR(t.get_probability(), c.probability, kTol);
    EXPECT_FALSE(t.get_track_confirmed());
    EXPECT_EQ(t.get_laser_distance(), kBeyondGate);
    EXPECT_TRUE(t.have_detection_laser());
    expect_pose(t.get_kalman_update(), 3.0, 4.0, 1.0, 1.0, 0.0);
    // The label can only be seen through the probability of the following update, hence this extra
    // step.
    detection_update(t);
    EXPECT_NEAR(t.get_probability(), c.next_update, kTol);
  }
}

TEST(TrackBirth, AtOriginIsAnOrdinaryBirth) {
  Ctrack t = born(Ctrack::Laser, Spoint(0.0, 0.0, 0.0));
  EXPECT_NEAR(t.get_probability(), kBirth, kTol);
  expect_pose(t.get_kalman_update(), 0.0, 0.0, 1.0, 1.0, 0.0);
}

TEST(TrackBirth, NonLaserOrWideGateStartsAtDetectionWithUnitCovariance) {
  struct Case {
    const char* name;
    Ctrack::detection_type type;
    double gate;
  };
  // With gates of 100 and 250 the stored distance of 100 is inside the inclusive gate, but a birth
  // has no prediction to fuse with. It must still start at the detection, as must one with a NaN
  // gate or another detector type.
  const std::vector<Case> cases = {
      {"vision", Ctrack::Vision, 2.0},       {"zigbee", Ctrack::ZigBee, 2.0},
      {"gate of 100", Ctrack::Laser, 100.0}, {"gate beyond 100", Ctrack::Laser, 250.0},
      {"NaN gate", Ctrack::Laser, kNaN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ctrack t(5);
    t.set_threshold_distance_InTrack(c.gate);
    t.set_laser_distance(kBeyondGate);
    t.ini_track(Spoint(-2.5, 6.0, 0.0), c.type);
    expect_pose(t.get_kalman_update(), -2.5, 6.0, 1.0, 1.0, 0.0);
    EXPECT_NEAR(t.get_probability(), kBirth, kTol);
    EXPECT_FALSE(t.get_track_confirmed());
    // The track lives on normally afterwards.
    missed_scan(t);
    // Even where the gate of 250 admits the distance of 100 that missed_scan sets, the scan counts
    // as missed because it brings no detection.
    expect_pose(t.get_kalman_update(), 1.0, 2.0, 0.3, 0.2, 0.05);
    EXPECT_NEAR(t.get_probability(), kBirth * 0.95, kTol);
  }
}

// ---- Detection updates, probabilities and confirmation ----------------------------

TEST(TrackUpdate, DetectionInsideGateFusesToMidpoint) {
  for (double distance : {0.0, 1.0, 2.0}) {
    SCOPED_TRACE(distance);
    Ctrack t = born();
    detection_update(t, distance);
    expect_pose(t.get_kalman_update(), 1.2, 1.75, 0.15, 0.1, 0.025);
    // Inside the gate the probabilities depend on neither distance nor prior.
    EXPECT_NEAR(t.get_probability(), kFirstUpdate, 1e-15);
    // Each detection update that leaves the track unconfirmed adds the increment to this weight:
    // 0.02 + 0.003 = 0.023.
    EXPECT_NEAR(t.get_laser_beta_track_no_confirmed_InTrack(), 0.023, 1e-15);
    EXPECT_FALSE(t.get_track_confirmed());
  }
}

TEST(TrackUpdate, SecondDetectionInABatchUsesItsOwnPrediction) {
  Ctrack t = born();
  detection_update(t);
  t.set_laser_distance(0.5);
  t.update_track(Spoint(2.0, 2.0, 0.0), pose(1.0, 1.0, 0.4, 0.4, 0.0), Ctrack::Laser);
  // The midpoint of (2, 2) and (1, 1) with half of 0.4. Nothing of the first estimate (1.2, 1.75)
  // enters, because every call fuses with the prediction it is given.
  expect_pose(t.get_kalman_update(), 1.5, 1.5, 0.2, 0.2, 0.0);
}

TEST(TrackUpdate, ConfirmedAtThe28thDetectionUpdateNotThe27th) {
  for (bool with_missed_scans : {false, true}) {
    SCOPED_TRACE(with_missed_scans ? "missed scans between" : "consecutive");
    Ctrack t = born();
    // Update k uses the weight 0.02 + 0.003 * (k - 1), and its probability is 0.9 * weight / (0.9
    // * weight + 0.01). This first exceeds the threshold of 0.9 at k = 28.
    for (int k = 1; k <= 27; ++k) {
      // Eighteen missed scans are mixed in and must not shift the count: they lower the
      // probability, which the next detection update replaces, and leave the weight alone.
      if (with_missed_scans && k % 3 == 0) {
        missed_scan(t);
        missed_scan(t);
      }
      detection_update(t);
    }
    EXPECT_FALSE(t.get_track_confirmed());
    // The 27th update has weight 0.098, and 0.9 * 0.098 = 0.0882 stays just short of the
    // threshold.
    EXPECT_NEAR(t.get_probability(), 0.0882 / 0.0982, 1e-12);  // 0.89816...
    detection_update(t);
    EXPECT_TRUE(t.get_track_confirmed());
    EXPECT_NEAR(t.get_probability(), 0.0909 / 0.1009, 1e-12);  // 0.90089...
    // Only 27 increments were added, 0.02 + 27 * 0.003, because the update that confirms the track
    // does not raise the weight.
    EXPECT_NEAR(t.get_laser_beta_track_no_confirmed_InTrack(), 0.101, 1e-12);

    // Confirmed: no penalty, and the weight stops growing.
    detection_update(t);
    // Once confirmed, the track hypothesis weighs Pd alone: 0.9 against (1 - 0.9) * 0.1 = 0.01.
    EXPECT_NEAR(t.get_probability(), 0.9 / 0.91, 1e-12);  // 0.989010...
    EXPECT_NEAR(t.get_laser_beta_track_no_confirmed_InTrack(), 0.101, 1e-12);

    // Missed scans never withdraw confirmation.
    for (int k = 0; k < 20; ++k) missed_scan(t);
    EXPECT_TRUE(t.get_track_confirmed());
  }
}

TEST(TrackUpdate, SurvivingProbabilityEqualToThresholdDoesNotConfirm) {
  // The probe supplies the exact double the update produces; a written constant could differ in
  // the last bit and miss the equality being tested.
  Ctrack probe = born();
  detection_update(probe);
  const double surviving = probe.get_probability();

  Ctrack t = born();
  t.set_threshold_confirmation_track_InTrack(surviving);
  detection_update(t);
  EXPECT_EQ(t.get_probability(), surviving);
  // Confirmation needs a probability strictly above the threshold. At equality the track stays
  // unconfirmed and its weight keeps growing.
  EXPECT_FALSE(t.get_track_confirmed());
  EXPECT_NEAR(t.get_laser_beta_track_no_confirmed_InTrack(), 0.023, 1e-15);
}

TEST(TrackUpdate, FalseTargetSurvivalStartsNextUpdateFromBirthRows) {
  struct Case {
    const char* name;
    double pd, beta_ft, beta_tnc;
    double survivor;
  };
  // Previous label 1, unconfirmed: hypothesis 0 wins outright or by a tie.
  const std::vector<Case> cases = {
      {"Pd 0.5", 0.5, 0.1, 0.02, 0.05 / 0.06},
      {"tie goes to hypothesis 0", 0.5, 1.0, 1.0, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ctrack t = born();
    // Changed only after the birth, so each case starts from the same birth probability and label
    // 1.
    t.set_laser_Pd_InTrack(c.pd);
    t.set_laser_beta_ft_InTrack(c.beta_ft);
    t.set_laser_beta_track_no_confirmed_InTrack(c.beta_tnc);
    detection_update(t);
    EXPECT_NEAR(t.get_probability(), c.survivor, kTol);
    t.set_laser_Pd_InTrack(0.9);
    t.set_laser_beta_ft_InTrack(0.1);
    // This is running state as well as a setting: updates raise it, so it has to be put back along
    // with the other two.
    t.set_laser_beta_track_no_confirmed_InTrack(0.02);
    // Label 0 survived: 0.11 / 0.21 rather than the label-1 value 0.642857.
    detection_update(t);
    EXPECT_NEAR(t.get_probability(), kBirth, kTol);
  }

  // A tie with previous label 0 (equal weights) keeps label 0 again.
  Ctrack t = born();
  t.set_laser_Pd_InTrack(0.5);
  detection_update(t);  // label 0
  t.set_laser_Pd_InTrack(0.9);
  // Now beta_nt equals beta_ft, so the birth weights tie at 0.1 each. Raising beta_nt to 0.11
  // afterwards shows which label survived: 0.11 / 0.21 appears only if it was label 0.
  t.set_laser_beta_nt_InTrack(0.1);
  detection_update(t);
  EXPECT_NEAR(t.get_probability(), 0.5, kTol);
  t.set_laser_beta_nt_InTrack(0.11);
  detection_update(t);
  EXPECT_NEAR(t.get_probability(), kBirth, kTol);
}

TEST(TrackUpdate, PreviousLabelZeroIgnoresConfirmation) {
  Ctrack t = born();
  for (int k = 0; k < 28; ++k) detection_update(t);
  ASSERT_TRUE(t.get_track_confirmed());
  t.set_laser_Pd_InTrack(0.05);  // confirmed, label 1: 0.05 against 0.095
  detection_update(t);
  // The false target weighs (1 - 0.05) * 0.1 = 0.095 and beats 0.05, so label 0 survives although
  // the track is confirmed.
  EXPECT_NEAR(t.get_probability(), 0.095 / 0.145, kTol);
  t.set_laser_Pd_InTrack(0.9);
  detection_update(t);
  // From label 0 the birth weights apply even to a confirmed track, giving 0.5238 and not the
  // 0.989 of a confirmed label 1. The confirmed flag itself is kept.
  EXPECT_NEAR(t.get_probability(), kBirth, kTol);
  EXPECT_TRUE(t.get_track_confirmed());
}

TEST(TrackUpdate, ZeroPriorGivesNaNProbabilityAndNoConfirmation) {
  Ctrack t = born();
  // A factor of 0 makes the missed scan multiply the probability down to exactly zero.
  t.set_laser_beta_no_detection_InTrack(0.0);
  missed_scan(t);
  ASSERT_EQ(t.get_probability(), 0.0);
  // Any ordinary probability would pass a threshold of -1, so only the NaN can keep the track
  // unconfirmed.
  t.set_threshold_confirmation_track_InTrack(-1.0);
  detection_update(t);
  // The prior normally cancels when the weights are normalised; a prior of zero makes that 0 / 0.
  // The fusion and the growth of the weight go on regardless.
  EXPECT_TRUE(std::isnan(t.get_probability()));
  EXPECT_FALSE(t.get_track_confirmed());
  EXPECT_NEAR(t.get_laser_beta_track_no_confirmed_InTrack(), 0.023, 1e-15);
  expect_pose(t.get_kalman_update(), 1.2, 1.75, 0.15, 0.1, 0.025);
}

// ---- Missed scans -----------------------------------------------------------------

TEST(TrackMissedScan, ScalesProbabilityAndFollowsPrediction) {
  Ctrack t = born();
  // Time stamp, theta, v and w are non-zero here to show that a missed scan copies only position
  // and covariance from the prediction.
  const Spose_cov prediction(0.7, -1.1, 9.0, 0.4, 1.5, 0.2, 0.6, 0.8, -0.1);
  missed_scan(t, prediction);
  EXPECT_NEAR(t.get_probability(), kBirth * 0.95, kTol);  // 0.497619...
  expect_pose(t.get_kalman_update(), 0.7, -1.1, 0.6, 0.8, -0.1);

  Ctrack u = born();
  detection_update(u);
  for (int k = 0; k < 3; ++k) missed_scan(u);
  EXPECT_NEAR(u.get_probability(), kFirstUpdate * 0.95 * 0.95 * 0.95, kTol);  // 0.551169...
  // Three misses leave the weight at 0.023, since only detection updates raise it.
  EXPECT_NEAR(u.get_laser_beta_track_no_confirmed_InTrack(), 0.023, 1e-15);
  EXPECT_FALSE(u.get_track_confirmed());
  // The next detection update sets the probability afresh, whatever the decay.
  detection_update(u);
  // 0.9 * 0.023 = 0.0207 against 0.01, the same value as if the three misses had not happened.
  EXPECT_NEAR(u.get_probability(), 0.0207 / 0.0307, kTol);
}

TEST(TrackMissedScan, NonLaserTypeStillLoadsThePrediction) {
  for (Ctrack::detection_type type : {Ctrack::PointCloud, Ctrack::Vision, Ctrack::ZigBee}) {
    SCOPED_TRACE(static_cast<int>(type));
    Ctrack t = born();
    t.set_laser_distance(kBeyondGate);
    // In the overload without a detection the type does not matter: the prediction is loaded for
    // each one, where the three-argument load would leave zeros for a non-laser type.
    t.update_track(kPrediction, type);
    expect_pose(t.get_kalman_update(), 1.0, 2.0, 0.3, 0.2, 0.05);
    EXPECT_NEAR(t.get_probability(), kBirth * 0.95, kTol);
    // The birth had raised this flag; a missed scan lowers it again.
    EXPECT_FALSE(t.have_detection_laser());
  }
}

TEST(TrackUpdate, ClosedGateIsCarriedAsMissedScan) {
  struct Case {
    const char* name;
    Spoint detection;
    Ctrack::detection_type type;
    double distance;
  };
  // Four ways to end without a usable match: too far, a distance that compares false with the
  // gate, the no-detection marker, and a type that loads no laser detection. The last two fail
  // although their distance of 1.0 is inside the gate.
  const std::vector<Case> cases = {
      {"beyond the gate", kDetection, Ctrack::Laser, 2.5},
      {"NaN distance", kDetection, Ctrack::Laser, kNaN},
      {"detection at origin", Spoint(0.0, 0.0, 0.0), Ctrack::Laser, 1.0},
      {"vision detection", kDetection, Ctrack::Vision, 1.0},
  };
  // Differs from kPrediction, so the estimate can only match if this call's prediction was used.
  const Spose_cov prediction = pose(-0.5, 0.25, 0.4, 0.3, 0.02);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ctrack t = born();
    detection_update(t);  // label 1, weight 0.023
    t.set_laser_distance(c.distance);
    t.update_track(c.detection, prediction, c.type);
    expect_pose(t.get_kalman_update(), -0.5, 0.25, 0.4, 0.3, 0.02);
    EXPECT_NEAR(t.get_probability(), kFirstUpdate * 0.95, kTol);
    EXPECT_FALSE(t.get_track_confirmed());
    // An update that finds no match does not count towards confirmation, so the weight does not
    // grow.
    EXPECT_NEAR(t.get_laser_beta_track_no_confirmed_InTrack(), 0.023, 1e-15);
    // Label 1 and the weight 0.023 carried into the next open update.
    detection_update(t);
    EXPECT_NEAR(t.get_probability(), 0.0207 / 0.0307, kTol);
  }
}

TEST(TrackUpdate, ProbabilityStepsWithoutHypothesesLeaveTrackUnchanged) {
  // Runs the two probability steps by hand on a track that has nothing to weigh. They must not
  // normalise an empty set, apply the 0.95 again or add another 0.003.
  const auto expect_unchanged = [](Ctrack& t, double expected_probability) {
    const double probability = t.get_probability();
    EXPECT_NEAR(probability, expected_probability, kTol);
    t.make_probabilities();
    t.prune_probabilities();
    EXPECT_EQ(t.get_probability(), probability);
    EXPECT_FALSE(t.get_track_confirmed());
    EXPECT_NEAR(t.get_laser_beta_track_no_confirmed_InTrack(), 0.023, 1e-15);
  };

  // Closed gate: no hypotheses formed.
  Ctrack closed = born();
  detection_update(closed);
  closed.set_tracks_and_detections(kDetection, kPrediction, Ctrack::Laser);
  closed.set_laser_distance(3.0);
  // The distance of 3.0 is beyond the gate, so this call leaves no hypotheses behind, not even
  // those of the earlier update.
  closed.make_matrix_hipotesis_and_parameters_of_probabilities();
  expect_unchanged(closed, kFirstUpdate);

  // After a missed scan only the single carried hypothesis is left.
  Ctrack missed = born();
  detection_update(missed);
  missed_scan(missed);
  expect_unchanged(missed, kFirstUpdate * 0.95);
  // Label 1 and the weight 0.023 survived the idle calls, which gives 0.0207 / 0.0307 as usual.
  detection_update(missed);
  EXPECT_NEAR(missed.get_probability(), 0.0207 / 0.0307, kTol);

  Ctrack fresh(1);
  fresh.make_probabilities();
  fresh.prune_probabilities();
  EXPECT_EQ(fresh.get_probability(), 0.0);
  EXPECT_FALSE(fresh.get_track_confirmed());
  EXPECT_EQ(fresh.get_laser_beta_track_no_confirmed_InTrack(), 0.02);
}

TEST(TrackUpdate, StepsCalledOneByOneMatchTheEntryPoint) {
  Ctrack whole = born();
  detection_update(whole);

  Ctrack steps = born();
  // The distance and the inputs must be in place before the hypotheses are formed, because that
  // step decides on the gate. Weighing comes next, then pruning, which picks the survivor, sets
  // the probability and may confirm the track.
  steps.set_laser_distance(1.0);
  steps.set_tracks_and_detections(kDetection, kPrediction, Ctrack::Laser);
  steps.make_matrix_hipotesis_and_parameters_of_probabilities();
  steps.make_matrix_hipotesis_and_parameters_of_probabilities();  // rebuilt, not doubled
  steps.make_probabilities();
  steps.prune_probabilities();
  steps.kalman_states();
  // Exact equality is expected: update_track must do the same arithmetic as the single steps, not
  // merely come close.
  EXPECT_EQ(steps.get_probability(), whole.get_probability());
  EXPECT_EQ(steps.get_laser_beta_track_no_confirmed_InTrack(),
            whole.get_laser_beta_track_no_confirmed_InTrack());
  expect_same_pose(steps.get_kalman_update(), whole.get_kalman_update());
}

// ---- Copy -------------------------------------------------------------------------

TEST(TrackCopy, CopyCarriesFullStateAndIsIndependent) {
  Ctrack source = born();
  // 27 updates stop one short of confirmation, so a copy that lost the weight or the label would
  // not confirm at its next update.
  for (int k = 0; k < 27; ++k) detection_update(source);
  const double probability = source.get_probability();
  const Spose_cov estimate = source.get_kalman_update();

  Ctrack copy(source);
  EXPECT_EQ(copy.get_idTracker(), source.get_idTracker());
  EXPECT_EQ(copy.get_probability(), probability);
  EXPECT_EQ(copy.get_track_confirmed(), source.get_track_confirmed());
  expect_same_pose(copy.get_kalman_update(), estimate);

  // The copy carries the bookkeeping: it confirms at the same update as its source would.
  detection_update(copy);
  EXPECT_TRUE(copy.get_track_confirmed());
  copy.set_laser_distance(0.5);
  copy.update_track(Spoint(9.0, 9.0, 0.0), pose(8.0, 8.0, 2.0, 2.0, 0.0), Ctrack::Laser);

  // The copy has since been confirmed and moved to a midpoint of (8.5, 8.5). None of that may
  // reach the source, which would show that the two share storage.
  EXPECT_EQ(source.get_probability(), probability);
  EXPECT_FALSE(source.get_track_confirmed());
  expect_same_pose(source.get_kalman_update(), estimate);
  EXPECT_NEAR(source.get_laser_beta_track_no_confirmed_InTrack(), 0.101, 1e-12);
  detection_update(source);
  EXPECT_TRUE(source.get_track_confirmed());
}

// What a manager reads of a track, every double bit for bit.
std::vector<double> observable(Ctrack& t) {
  const Spose_cov p = t.get_kalman_update();
  // The id and the flags are turned into doubles so that one loop can compare everything. The
  // surviving label is missing from the list, as it has no getter.
  return {static_cast<double>(t.get_idTracker()),
          t.get_probability(),
          static_cast<double>(t.get_track_confirmed()),
          static_cast<double>(t.is_initialized()),
          static_cast<double>(t.have_detection_laser()),
          t.get_laser_distance(),
          t.get_threshold_distance(),
          t.get_threshold_confirmation_track_InTrack(),
          t.get_laser_Pd_InTrack(),
          t.get_laser_beta_ft_InTrack(),
          t.get_laser_beta_nt_InTrack(),
          t.get_laser_beta_no_detection_InTrack(),
          t.get_laser_beta_track_no_confirmed_InTrack(),
          t.get_increment_iteration_track_no_confirmed_InTrack(),
          p.x,
          p.y,
          p.time_stamp,
          p.theta,
          p.v,
          p.w,
          p.cov_xx,
          p.cov_yy,
          p.cov_xy};
}

void expect_same_track(Ctrack& a, Ctrack& b, const std::string& where) {
  const std::vector<double> va = observable(a), vb = observable(b);
  for (std::size_t k = 0; k < va.size(); ++k) {
    // Comparing bytes is stricter than ==: it tells 0.0 from -0.0, and it accepts two NaNs with
    // the same bits, which == would reject.
    EXPECT_EQ(std::memcmp(&va[k], &vb[k], sizeof(double)), 0)
        << where << ", value " << k << ": " << va[k] << " against " << vb[k];
  }
}

// A restarted track is a new track: whatever it went through before (confirmation, changed
// settings, a missed scan, a non-laser load), it then behaves as Ctrack(id) would.
TEST(TrackRestart, BehavesAsANewTrack) {
  // With a birth first, as the manager restarts a track, and without one.
  for (const bool birth : {true, false}) {
    // Thirty updates go past the 28 needed for confirmation, so the restart has a confirmed flag,
    // a grown weight and a settled label to clear.
    Ctrack used = born();
    for (int k = 0; k < 30; ++k) detection_update(used);
    missed_scan(used);
    used.set_threshold_distance_InTrack(0.5);
    used.set_laser_Pd_InTrack(0.7);
    used.set_initialized();
    // The vision load comes last to leave zeroed matrices behind, which a fresh track does not
    // have; kalman_states would turn them into an all-zero estimate.
    used.set_tracks_and_detections(kDetection, kPrediction, Ctrack::Vision);
    ASSERT_TRUE(used.get_track_confirmed());
    used.restart(12);
    Ctrack fresh(12);
    expect_same_track(used, fresh, "restarted");
    for (Ctrack* t : {&used, &fresh}) {
      // Without a birth both tracks go straight into updates, so leftovers that a birth would have
      // overwritten show up.
      if (!birth) continue;
      t->set_laser_distance(kBeyondGate);
      t->ini_track(Spoint(3.0, 4.0, 0.0), Ctrack::Laser);
    }
    // The same life from here on: updates to confirmation, misses, a closed gate.
    for (int k = 0; k < 32; ++k) {
      for (Ctrack* t : {&used, &fresh}) {
        // Misses fall on k = 0, 9, 18 and 27. At k = 5 and 16 the distance of 3.0 is beyond the
        // default gate of 2.0, which also shows that the gate of 0.5 set earlier is gone.
        if (k % 9 == 0) {
          missed_scan(*t);
        } else {
          detection_update(*t, k % 11 == 5 ? 3.0 : 0.5);
        }
      }
      // Comparing after every step names the first update at which hidden state makes the two
      // differ.
      expect_same_track(used, fresh, (birth ? "born, update " : "update ") + std::to_string(k));
    }
  }
}

}  // namespace
