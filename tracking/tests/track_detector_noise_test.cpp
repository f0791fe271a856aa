#include "track.h"

#include <gtest/gtest.h>

namespace {

// A track born at the origin side and given one detection update inside its gate.
Ctrack updated(double detection_variance, bool with_detector_noise) {
  Ctrack track(1);
  track.set_laser_distance(100.0);
  track.ini_track(Spoint(1.0, 2.0, 0.0), Ctrack::Laser);
  const Spose_cov predicted(1.0, 2.0, 0.0, 0.0, 0.0, 0.0, 0.3, 0.2, 0.05);
  track.set_laser_distance(1.0);
  if (with_detector_noise) {
    track.update_track(Spoint(1.4, 1.5, 0.0), predicted, Ctrack::Laser, detection_variance);
  } else {
    track.update_track(Spoint(1.4, 1.5, 0.0), predicted, Ctrack::Laser);
  }
  return track;
}

TEST(TrackDetectorNoise, FusesWithTheDetectorsCovarianceAndScoresAsTheDefaultUpdate) {
  const double r = 0.01;
  Ctrack track = updated(r, true);
  // K = P (P + R)^-1 with P = [0.3 0.05; 0.05 0.2] and R = r I, applied to (0.4, -0.5).
  const double a = 0.3 + r, b = 0.05, d = 0.2 + r, det = a * d - b * b;
  const double k00 = (0.3 * d - 0.05 * b) / det, k01 = (-0.3 * b + 0.05 * a) / det;
  const double k10 = (0.05 * d - 0.2 * b) / det, k11 = (-0.05 * b + 0.2 * a) / det;
  const Spose_cov estimate = track.get_kalman_update();
  EXPECT_NEAR(estimate.x, 1.0 + k00 * 0.4 + k01 * -0.5, 1e-12);
  EXPECT_NEAR(estimate.y, 2.0 + k10 * 0.4 + k11 * -0.5, 1e-12);
  // Close to the detection, unlike the midpoint (1.2, 1.75) of the default update.
  EXPECT_NEAR(estimate.x, 1.4, 0.03);
  EXPECT_NEAR(estimate.y, 1.5, 0.03);
  // Updated covariance P - P (P + R)^-1 P, below the detector's own variance.
  EXPECT_LT(estimate.cov_xx, r);
  EXPECT_LT(estimate.cov_yy, r);

  Ctrack midpoint = updated(r, false);
  EXPECT_EQ(track.get_probability(), midpoint.get_probability());
  EXPECT_EQ(track.get_track_confirmed(), midpoint.get_track_confirmed());
}

TEST(TrackDetectorNoise, OutsideTheGateTheScanCountsAsMissed) {
  Ctrack track(1);
  track.set_laser_distance(100.0);
  track.ini_track(Spoint(1.0, 2.0, 0.0), Ctrack::Laser);
  const Spose_cov predicted(1.1, 2.1, 0.0, 0.0, 0.0, 0.0, 0.3, 0.2, 0.05);
  const double born = track.get_probability();
  track.set_laser_distance(2.5);  // beyond the default gate of 2
  track.update_track(Spoint(3.0, 3.0, 0.0), predicted, Ctrack::Laser, 0.01);
  const Spose_cov estimate = track.get_kalman_update();
  EXPECT_EQ(estimate.x, 1.1);
  EXPECT_EQ(estimate.y, 2.1);
  EXPECT_DOUBLE_EQ(track.get_probability(), born * 0.95);
}

// The default update takes a detection at exactly (0, 0) for no detection; this one, fed
// only real detections by the manager, fuses it like any other.
TEST(TrackDetectorNoise, ADetectionAtTheOriginIsADetection) {
  Ctrack track(1);
  track.set_laser_distance(100.0);
  track.ini_track(Spoint(0.0, 0.0, 0.0), Ctrack::Laser);
  const Spose_cov predicted(0.02, -0.01, 0.0, 0.0, 0.0, 0.0, 0.3, 0.2, 0.05);
  const double born = track.get_probability();
  track.set_laser_distance(0.1);
  track.update_track(Spoint(0.0, 0.0, 0.0), predicted, Ctrack::Laser, 0.01);
  EXPECT_TRUE(track.have_detection_laser());
  EXPECT_GT(track.get_probability(), born);
  const Spose_cov estimate = track.get_kalman_update();
  EXPECT_NEAR(estimate.x, 0.0, 0.002);
  EXPECT_NEAR(estimate.y, 0.0, 0.002);
  EXPECT_LT(estimate.cov_xx, 0.01);
}

}  // namespace
