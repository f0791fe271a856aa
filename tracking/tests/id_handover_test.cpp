#include "mht.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kLaser = 0;
constexpr double kScanPeriod = 0.4;  // s
constexpr double kStep = 0.6;        // m per scan: 1.5 m/s

Sdetection at(double x, double y, double t) { return Sdetection(x, y, t, kLaser, 1.0); }

// The joint mode as at 0.4 s: a track confirmed at its first detection update, a gate of
// 1.5, the detector's noise of those settings.
Cmht tracker(double handover_speed) {
  Cmht mht;
  mht.set_console_output(false);
  mht.set_parameters_for_new_tracks(true);
  mht.set_threshold_confirmation_track(0.6);
  mht.set_threshold_no_deteccion(0.3);
  mht.set_threshold_distance(1.5);
  mht.set_joint_association(true);
  mht.set_detection_variance(0.03);
  mht.set_handover_speed(handover_speed);
  Smotion_model motion = mht.get_motion_model();
  motion.accel_noise = 0.5;
  motion.observation_var = 0.01;
  motion.speed_relax_time = 0.0;
  mht.set_motion_model(motion);
  return mht;
}

// Walks along y = 2 at 1.5 m/s for `straight` scans, then (one batch a scan) wherever the
// path goes from the last straight point; returns the confirmed tracks reported at the end.
std::vector<Strack> walk(Cmht& mht, int straight,
                         const std::vector<std::vector<Sdetection>>& path) {
  double t = 0.0;
  for (int k = 0; k < straight; ++k, t += kScanPeriod) {
    std::vector<Sdetection> batch = {at(1.0 + kStep * k, 2.0, t)};
    mht.mht_update(batch, t);
  }
  const double x_turn = 1.0 + kStep * (straight - 1);
  for (std::vector<Sdetection> batch : path) {
    for (Sdetection& d : batch) {
      d.x += x_turn;
      d.time_stamp = t;
    }
    mht.mht_update(batch, t);
    t += kScanPeriod;
  }
  return mht.get_persons_mht();
}

// A sharp turn to the left at walking speed: the first detection after it is beyond the
// gate, a new track is born on it and confirmed at the next, while the old track coasts on.
// The new track goes on under the old id only with the handover, and keeps it afterwards.
TEST(IdHandover, SharpTurnKeepsItsIdOnlyWithTheHandover) {
  // 60 degrees: 0.6 m from where the track expects the person, which is 0.8 m of reach.
  const double dx = kStep * 0.5, dy = kStep * std::sqrt(3.0) / 2.0;
  std::vector<std::vector<Sdetection>> turn;
  for (int k = 1; k <= 4; ++k) turn.push_back({at(k * dx, 2.0 + k * dy, 0)});
  Cmht without = tracker(0.0);
  const std::vector<Strack> born_anew = walk(without, 6, turn);
  ASSERT_EQ(born_anew.size(), 1U);
  EXPECT_EQ(born_anew.front().id, 2);  // the old track has coasted out

  Cmht with = tracker(2.0);
  const std::vector<Strack> handed_over = walk(with, 6, turn);
  ASSERT_EQ(handed_over.size(), 1U);
  EXPECT_EQ(handed_over.front().id, 1);
  EXPECT_EQ(with.get_number_of_tracks(), 1U);
  // The new track itself goes on, with its own estimate and the scene's motion of it.
  EXPECT_EQ(handed_over.front().x, born_anew.front().x);
  EXPECT_EQ(handed_over.front().y, born_anew.front().y);
  EXPECT_EQ(handed_over.front().probability_of_detection,
            born_anew.front().probability_of_detection);
}

// Not handed over: a newcomer beyond the reach of the coasting track's prediction, and a
// person who reappears after more missed scans than allowed.
TEST(IdHandover, OnlyWithinReachAndSoonAfterTheLoss) {
  const struct {
    const char* what;
    int max_misses;
    std::vector<std::vector<Sdetection>> path;
    int id_at_end;
  } cases[] = {
      {"newcomer 1.5 m aside", 1, {{at(kStep, 3.5, 0)}, {at(2 * kStep, 3.5, 0)}}, 2},
      {"reappears after a missed scan", 1, {{}, {at(kStep, 2.6, 0)}, {at(kStep, 3.2, 0)}}, 2},
      {"the same, two misses allowed", 2, {{}, {at(kStep, 2.6, 0)}, {at(kStep, 3.2, 0)}}, 1},
  };
  for (const auto& c : cases) {
    Cmht mht = tracker(2.0);
    mht.set_handover_max_misses(c.max_misses);
    const std::vector<Strack> end = walk(mht, 6, c.path);
    ASSERT_EQ(end.size(), 1U) << c.what;
    EXPECT_EQ(end.front().id, c.id_at_end) << c.what;
  }
}

TEST(IdHandover, OffByDefaultAndSettersIgnoreValuesOutsideTheirRange) {
  Cmht mht;
  EXPECT_EQ(mht.get_handover_speed(), 0.0);
  EXPECT_EQ(mht.get_handover_max_misses(), 1);
  for (const double bad : {-0.1, std::nan(""), HUGE_VAL}) mht.set_handover_speed(bad);
  mht.set_handover_max_misses(-1);
  EXPECT_EQ(mht.get_handover_speed(), 0.0);
  EXPECT_EQ(mht.get_handover_max_misses(), 1);
}

}  // namespace
