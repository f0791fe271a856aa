#include "mht.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kLaser = 0;

Sdetection at(double x, double y, double t) { return Sdetection(x, y, t, kLaser, 1.0); }

// Quiet, confirming a track at its first detection update, in the joint mode or not.
Cmht tracker(bool joint) {
  Cmht mht;
  mht.set_console_output(false);
  mht.set_parameters_for_new_tracks(true);
  mht.set_threshold_confirmation_track(0.6);
  mht.set_joint_association(joint);
  return mht;
}

const Strack* reported(Cmht& mht, int id) {
  for (const Strack& t : mht.get_persons_mht())
    if (t.id == id) return &t;
  return nullptr;
}

// A person standing at (2, 2), scanned every 0.2 s by a joint-mode tracker whose tracks
// survive several misses.
struct Standing_person {
  Cmht mht = tracker(true);
  double t = 0.0;
  Standing_person() { mht.set_threshold_no_deteccion(0.3); }
  // One scan, the person seen or missed; whether track 1 is reported after it.
  bool scan(bool seen) {
    std::vector<Sdetection> batch;
    if (seen) batch.push_back(at(2.0, 2.0, t));
    mht.mht_update(batch, t);
    t += 0.2;
    return reported(mht, 1) != nullptr;
  }
};

// The mode's numeric settings as a fresh manager has them.
void expect_joint_defaults(Cmht& mht) {
  EXPECT_EQ(mht.get_detection_variance(), 0.0025);
  EXPECT_EQ(mht.get_max_reported_misses(), 1);
  EXPECT_EQ(mht.get_max_unconfirmed_misses(), 0);
  EXPECT_EQ(mht.get_coast_gate_growth(), 0.0);
  EXPECT_EQ(mht.get_confirmed_gate_scale(), 1.0);
  EXPECT_EQ(mht.get_min_coast_report_detections(), 0);
  EXPECT_EQ(mht.get_birth_speed_limit(), 0.0);
  EXPECT_EQ(mht.get_exit_margin(), 0.0);
}

TEST(JointMode, IsOffByDefault) {
  Cmht mht;
  EXPECT_FALSE(mht.get_joint_association());
  expect_joint_defaults(mht);
  EXPECT_FALSE(mht.get_joint_likelihood_cost());
}

TEST(JointMode, SettersIgnoreValuesOutsideTheirRange) {
  Cmht mht;
  for (const double bad : {0.0, -0.01, std::nan(""), HUGE_VAL}) mht.set_detection_variance(bad);
  mht.set_max_reported_misses(-1);
  mht.set_max_unconfirmed_misses(-3);
  mht.set_coast_gate_growth(-0.5);
  mht.set_coast_gate_growth(std::nan(""));
  mht.set_min_coast_report_detections(-2);
  for (const double bad : {-0.1, std::nan(""), HUGE_VAL}) {
    mht.set_birth_speed_limit(bad);
    mht.set_exit_margin(bad);
  }
  for (const double bad : {0.99, -1.0, std::nan(""), HUGE_VAL}) mht.set_confirmed_gate_scale(bad);
  expect_joint_defaults(mht);
}

// Two people walking side by side 0.6 m apart: each detection lies within both gates.
TEST(JointMode, SideBySideWalkersAreEachUpdatedWithTheirOwnDetection) {
  for (const bool joint : {false, true}) {
    Cmht mht = tracker(joint);
    for (int scan = 0; scan < 3; ++scan) {
      const double t = 0.2 * scan, x = 1.0 + t;
      std::vector<Sdetection> batch = {at(x, 1.0, t), at(x, 1.6, t)};
      mht.mht_update(batch, t);
      EXPECT_EQ(mht.get_number_of_tracks(), 2U) << joint << scan;
      if (scan == 0) continue;
      if (!joint) {
        // Neither track was updated, so neither could be confirmed.
        EXPECT_TRUE(mht.get_persons_mht().empty()) << scan;
        continue;
      }
      for (const auto& [id, y] : {std::pair{1, 1.0}, std::pair{2, 1.6}}) {
        const Strack* person = reported(mht, id);
        ASSERT_NE(person, nullptr) << id << " at scan " << scan;
        EXPECT_NEAR(person->x, x, 0.02) << id << " at scan " << scan;
        EXPECT_NEAR(person->y, y, 0.02) << id << " at scan " << scan;
      }
    }
  }
}

// Two people on paths that cross at (4, 3) at t = 2.5 s.
TEST(JointMode, CrossingPeopleKeepTheirIds) {
  for (const double scan_period : {0.1, 0.4}) {
    Cmht mht = tracker(true);
    for (int scan = 0; scan * scan_period < 5.0; ++scan) {
      const double t = scan * scan_period;
      const double x = 1.0 + 1.2 * t, y_a = 1.0 + 0.8 * t, y_b = 5.0 - 0.8 * t;
      std::vector<Sdetection> batch = {at(x, y_a, t), at(x, y_b, t)};
      mht.mht_update(batch, t);
      if (scan == 0 || std::fabs(t - 2.5) < 0.3) continue;
      const Strack* a = reported(mht, 1);
      const Strack* b = reported(mht, 2);
      ASSERT_TRUE(a != nullptr && b != nullptr) << scan_period << " at " << t;
      EXPECT_NEAR(a->y, y_a, 0.1) << scan_period << " at " << t;
      EXPECT_NEAR(b->y, y_b, 0.1) << scan_period << " at " << t;
    }
    EXPECT_EQ(mht.get_number_of_tracks(), 2U) << scan_period;
  }
}

// More people standing within each other's gates than a detection keeps candidates for:
// the one it keeps is still the nearest, wherever that track stands in the list.
TEST(JointMode, PackedCrowdDetectionGoesToItsNearestTrack) {
  constexpr int kStanding = 80;
  constexpr double kSpacing = 0.01;  // m
  for (const int nearest : {1, kStanding / 2, kStanding}) {
    Cmht mht = tracker(true);
    std::vector<Sdetection> crowd;
    for (int k = 0; k < kStanding; ++k) crowd.push_back(at(1.0 + kSpacing * k, 1.0, 0.0));
    mht.mht_update(crowd, 0.0);
    ASSERT_EQ(mht.get_number_of_tracks(), static_cast<std::size_t>(kStanding));
    const double x = 1.0 + kSpacing * (nearest - 1);
    std::vector<Sdetection> one = {at(x, 1.0, 0.4)};
    mht.mht_update(one, 0.4);
    const std::vector<Strack> persons = mht.get_persons_mht();
    ASSERT_EQ(persons.size(), 1U) << nearest;
    EXPECT_EQ(persons.front().id, nearest);
    EXPECT_NEAR(persons.front().x, x, 0.005) << nearest;
  }
}

TEST(JointMode, SteadyWalkerIsFollowedWhereTheDefaultLags) {
  for (const bool joint : {false, true}) {
    Cmht mht = tracker(joint);
    for (int scan = 0; scan < 6; ++scan) {
      const double t = 0.4 * scan, x = 1.0 + 1.2 * t;
      std::vector<Sdetection> batch = {at(x, 2.0, t)};
      mht.mht_update(batch, t);
      if (scan == 0) continue;
      const Strack* person = reported(mht, 1);
      ASSERT_NE(person, nullptr) << joint << scan;
      const double lag = x - person->x;
      if (joint) {
        EXPECT_LT(std::fabs(lag), 0.02) << scan;
      } else if (scan <= 2) {
        // Halfway between a prediction without speed and the detection.
        EXPECT_GT(lag, 0.15) << scan;
      }
    }
  }
}

TEST(JointMode, GateStaysWhereTheUserPutIt) {
  Cmht mht = tracker(true);
  mht.set_threshold_distance(1.5);
  std::vector<Sdetection> batch;
  for (int k = 0; k < 60; ++k) batch.push_back(at(1.0 + 10.0 * k, 1.0, 0.0));
  mht.mht_update(batch, 0.0);
  mht.mht_update(batch, 0.2);
  EXPECT_EQ(mht.get_threshold_distance(), 1.5);
  EXPECT_EQ(mht.get_persons_mht().size(), 60U);
}

TEST(JointMode, CoastingTracksAreHeldBackThenReportedAgainUnderTheirIds) {
  Standing_person person;
  person.mht.set_max_reported_misses(1);
  EXPECT_FALSE(person.scan(true));  // born
  EXPECT_TRUE(person.scan(true));   // confirmed
  EXPECT_TRUE(person.scan(false));  // one miss: still reported
  EXPECT_FALSE(person.scan(false));
  EXPECT_FALSE(person.scan(false));
  EXPECT_TRUE(person.scan(true));  // seen again: the same id
  EXPECT_EQ(person.mht.get_number_of_tracks(), 1U);
}

// A track confirmed on two detections that then misses one is as likely clutter as a
// person: with the evidence limit its coasting guess is held back, while a track seen more
// often is still reported through the miss. Either is reported again, under its id, once seen.
TEST(JointMode, CoastingIsReportedOnlyAfterEnoughDetections) {
  const struct {
    int limit, seen;
    bool reported_coasting;
  } cases[] = {{0, 2, true}, {3, 2, false}, {3, 3, true}, {4, 3, false}, {4, 6, true}};
  for (const auto& c : cases) {
    Standing_person person;
    person.mht.set_min_coast_report_detections(c.limit);
    for (int k = 0; k < c.seen; ++k) EXPECT_EQ(person.scan(true), k > 0) << c.limit << " " << k;
    EXPECT_EQ(person.scan(false), c.reported_coasting) << c.limit << " " << c.seen;
    EXPECT_TRUE(person.scan(true)) << c.limit << " " << c.seen;
    EXPECT_EQ(person.mht.get_number_of_tracks(), 1U);
  }
}

// Two detections 0.38 m apart in 0.1 s are farther than a walk at 1.5 m/s plus twice the
// noise of their difference (0.15 + 2 sqrt(2 * 0.0025) = 0.29 m): such a track is reported
// from its third detection, one within reach from its second, and any without the limit.
TEST(JointMode, ATrackStartingFasterThanAWalkIsReportedFromItsThirdDetection) {
  const struct {
    double limit, step;
    bool reported_at_second;
  } cases[] = {{0.0, 0.38, true}, {1.5, 0.38, false}, {1.5, 0.2, true}, {4.0, 0.38, true}};
  for (const auto& c : cases) {
    Cmht mht = tracker(true);
    mht.set_birth_speed_limit(c.limit);
    for (int k = 0; k < 4; ++k) {
      const double t = 0.1 * k;
      std::vector<Sdetection> batch = {at(2.0 + c.step * k, 2.0, t)};
      mht.mht_update(batch, t);
      const bool expected = k >= 2 || (k == 1 && c.reported_at_second);
      EXPECT_EQ(reported(mht, 1) != nullptr, expected) << c.limit << " " << c.step << " " << k;
    }
    EXPECT_EQ(mht.get_number_of_tracks(), 1U) << c.limit << " " << c.step;
  }
}

// The observed area is the box of what confirmed tracks have been seen at. A person walking
// out at its edge (B, ahead of everyone seen along x) and then missed is taken for gone
// within the exit margin; one missed inside the box (A, 3 m from its edges) is still
// reported, and without the margin both are.
TEST(JointMode, ACoastingTrackLeavingTheSeenAreaIsNotReported) {
  constexpr int kWalker = 1, kLeaver = 2;
  const struct {
    double margin;
    int missed;
    bool reported;
  } cases[] = {{0.0, kLeaver, true}, {0.3, kLeaver, false}, {0.3, kWalker, true}};
  for (const auto& c : cases) {
    Cmht mht = tracker(true);
    mht.set_exit_margin(c.margin);
    for (int k = 0; k <= 10; ++k) {
      const double t = 0.1 * k, step = 0.1 * k;
      std::vector<Sdetection> batch;
      if (!(k == 10 && c.missed == kWalker)) batch.push_back(at(1.0 + step, 0.0, t));
      if (!(k == 10 && c.missed == kLeaver)) batch.push_back(at(5.0 + step, 2.0, t));
      batch.push_back(at(0.0, -2.0, t));  // someone standing, so the box has an inside
      mht.mht_update(batch, t);
    }
    EXPECT_EQ(reported(mht, c.missed) != nullptr, c.reported) << c.margin << " " << c.missed;
    EXPECT_EQ(mht.get_number_of_tracks(), 3U) << c.margin << " " << c.missed;
  }
}

// A margin switched on while the only person walks has learned no box yet: there is no
// edge to leave by, and the person's coasting track is reported.
TEST(JointMode, TheExitMarginHasNoEdgeBeforeItHasSeenAnyone) {
  Cmht mht = tracker(true);
  for (int k = 0; k < 10; ++k) {
    std::vector<Sdetection> batch = {at(1.0 + 0.1 * k, 0.0, 0.1 * k)};
    mht.mht_update(batch, 0.1 * k);
  }
  mht.set_exit_margin(0.3);
  std::vector<Sdetection> none;
  mht.mht_update(none, 1.0);
  EXPECT_NE(reported(mht, 1), nullptr);
}

// A person far from the origin, born before the mode is switched on: the birth speed limit
// has no birth of the mode's to measure the second detection from, and the track is
// reported as soon as it is confirmed.
TEST(JointMode, ATrackBornBeforeTheModeHasNoImplausibleStart) {
  Cmht mht = tracker(false);
  mht.set_birth_speed_limit(1.5);
  for (int k = 0; k < 4; ++k) {
    if (k == 1) mht.set_joint_association(true);
    std::vector<Sdetection> batch = {at(20.0, 20.0, 0.1 * k)};
    mht.mht_update(batch, 0.1 * k);
    if (k >= 2) {
      EXPECT_NE(reported(mht, 1), nullptr) << k;
    }
  }
}

TEST(JointMode, CoastingTrackReachesFurtherWithGateGrowth) {
  for (const double growth : {0.0, 2.0}) {
    Cmht mht = tracker(true);
    mht.set_threshold_no_deteccion(0.3);
    mht.set_coast_gate_growth(growth);
    double t = 0.0;
    const auto scan = [&](std::vector<Sdetection> batch) {
      for (Sdetection& d : batch) d.time_stamp = t;
      mht.mht_update(batch, t);
      t += 0.2;
    };
    scan({at(2.0, 2.0, 0.0)});
    scan({at(2.0, 2.0, 0.0)});
    scan({});
    scan({});
    // Two misses: 2.5 m off is beyond the gate of 2, but within it divided by 1 + 2 * 2.
    scan({at(4.5, 2.0, 0.0)});
    const Strack* kept = reported(mht, 1);
    if (growth > 0.0) {
      ASSERT_NE(kept, nullptr);
      EXPECT_GT(kept->x, 4.0);  // most of the way to the detection
      EXPECT_EQ(mht.get_number_of_tracks(), 1U);
    } else {
      EXPECT_EQ(kept, nullptr);  // coasting, with the detection's new track beside it
      EXPECT_EQ(mht.get_number_of_tracks(), 2U);
    }
  }
}

// A confirmed track, seen every scan, takes a detection beyond the plain gate only when its
// scale allows; otherwise the detection starts a track of its own.
TEST(JointMode, ConfirmedGateScaleWidensOnlyConfirmedTracks) {
  const struct {
    double scale;
    std::size_t tracks_after;
  } cases[] = {{1.0, 2U}, {3.0, 1U}};
  for (const auto& c : cases) {
    Cmht mht = tracker(true);
    mht.set_confirmed_gate_scale(c.scale);
    double t = 0.0;
    for (int scan = 0; scan < 2; ++scan, t += 0.2) {  // born, then confirmed
      std::vector<Sdetection> batch = {at(2.0, 2.0, t)};
      mht.mht_update(batch, t);
    }
    std::vector<Sdetection> jump = {at(3.2, 2.0, t)};
    mht.mht_update(jump, t);
    EXPECT_EQ(mht.get_number_of_tracks(), c.tracks_after) << "scale " << c.scale;
  }
}

// A standing person's settled track and a newcomer's track born half a metre away: the one
// detection between them is nearer the newcomer in distance, whose prediction is still
// uncertain, but far likelier under the settled track's.
TEST(JointMode, LikelihoodCostKeepsAnUncertainTrackFromTakingASettledOnesDetection) {
  for (const bool likelihood : {false, true}) {
    Cmht mht = tracker(true);
    mht.set_joint_likelihood_cost(likelihood);
    double t = 0.0;
    for (int scan = 0; scan < 10; ++scan, t += 0.4) {
      std::vector<Sdetection> batch = {at(1.0, 1.0, t)};
      if (scan == 9) batch.push_back(at(1.5, 1.0, t));  // the newcomer, track 2
      mht.mht_update(batch, t);
    }
    std::vector<Sdetection> between = {at(1.3, 1.0, t)};
    mht.mht_update(between, t);
    const Strack* settled = reported(mht, 1);
    ASSERT_NE(settled, nullptr) << likelihood;
    if (likelihood) {
      EXPECT_GT(settled->x, 1.2);                 // updated with the detection
      EXPECT_EQ(mht.get_number_of_tracks(), 1U);  // the newcomer missed and ended
    } else {
      EXPECT_EQ(settled->x, 1.0);  // coasting where it stood
      EXPECT_EQ(mht.get_number_of_tracks(), 2U);
    }
  }
}

TEST(JointMode, UnconfirmedTracksEndAfterTheirAllowedMisses) {
  for (const int allowed : {0, 2}) {
    Cmht mht = tracker(true);
    mht.set_threshold_confirmation_track(0.99);  // never confirmed here
    mht.set_laser_beta_no_detection(0.99);       // the probability alone would keep it
    mht.set_max_unconfirmed_misses(allowed);
    std::vector<Sdetection> batch = {at(2.0, 2.0, 0.0)};
    mht.mht_update(batch, 0.0);
    for (int miss = 1; miss <= 3; ++miss) {
      std::vector<Sdetection> none;
      mht.mht_update(none, 0.2 * miss);
      EXPECT_EQ(mht.get_number_of_tracks(), miss <= allowed ? 1U : 0U) << allowed << " " << miss;
    }
  }
}

// A person at exactly (0, 0), standing there or walking through it, is tracked like anyone
// else in the mode; the default update takes that position for no detection and fades the
// track.
TEST(JointMode, APersonAtTheOriginIsTracked) {
  for (const double speed : {0.0, 1.0}) {
    Cmht mht = tracker(true);
    for (int scan = 0; scan < 7; ++scan) {
      const double t = 0.1 * scan, x = speed * (t - 0.3);
      std::vector<Sdetection> batch = {at(x, 0.0, t)};
      mht.mht_update(batch, t);
      if (scan == 0) continue;
      const Strack* person = reported(mht, 1);
      ASSERT_NE(person, nullptr) << speed << " at scan " << scan;
      EXPECT_NEAR(person->x, x, 0.05) << speed << " at scan " << scan;
      EXPECT_NEAR(person->y, 0.0, 0.05) << speed << " at scan " << scan;
    }
    EXPECT_EQ(mht.get_number_of_tracks(), 1U) << speed;
  }
}

}  // namespace
