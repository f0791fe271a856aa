#include "mht.h"

#include <augur/prediction_bhmip.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double kScan = 0.2;
constexpr int kLaser = 0;

Sdetection at(double x, double y, double t = 0.0, int type = kLaser) {
  return Sdetection(x, y, t, type, 0.0);
}

// Everything the call writes to standard output, through stdio and std::cout alike.
std::string captured(const std::function<void()>& call) {
  std::fflush(stdout);
  testing::internal::CaptureStdout();
  call();
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

std::string update(Cmht& mht, std::vector<Sdetection> batch) {
  return captured([&] { mht.mht_update(batch); });
}

std::string update_at(Cmht& mht, std::vector<Sdetection> batch, double time_stamp) {
  return captured([&] { mht.mht_update(batch, time_stamp); });
}

std::vector<int> confirmed_ids(Cmht& mht) {
  std::vector<int> ids;
  for (const Strack& t : mht.get_persons_mht()) ids.push_back(t.id);
  return ids;
}

// Tracks are confirmed at their first detection update (0.642857 > 0.6), so the list
// order shows in the output one update after a birth.
void confirm_quickly(Cmht& mht) {
  mht.set_parameters_for_new_tracks(true);
  mht.set_threshold_confirmation_track(0.6);
}

std::string formatted(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

const std::string kEmptyReport = "\n  \n \n";

std::string update_lines(int iteration, int detections) {
  return "\n iteracion:" + std::to_string(iteration) +
         "\n\n numero de detecciones:" + std::to_string(detections) + "\n";
}

TEST(CmhtConsole, FirstUpdatesPrintIterationAndBatchSizeBeforeTheReport) {
  Cmht mht;
  EXPECT_EQ(update(mht, {at(1.0, 1.0), at(5.0, 5.0)}), update_lines(1, 2) + kEmptyReport);
  EXPECT_EQ(update(mht, {}), update_lines(2, 0) + kEmptyReport);
}

TEST(CmhtConsole, StandingPersonIsConfirmedAtItsTwentyEighthDetectionUpdate) {
  Cmht mht;
  // Birth, then 27 detection updates: still unconfirmed.
  for (int scan = 0; scan < 28; ++scan) {
    EXPECT_EQ(update(mht, {at(1.5, 2.0, scan * kScan)}), update_lines(scan + 1, 1) + kEmptyReport)
        << scan;
  }
  const std::string out = update(mht, {at(1.5, 2.0, 28 * kScan)});
  ASSERT_EQ(mht.get_persons_mht().size(), 1U);
  const Strack& t = mht.get_persons_mht()[0];
  // The scene predicts a motionless person exactly where it stands, and the prediction
  // has no x-y correlation.
  EXPECT_GT(t.cov_xx, 0.0);
  EXPECT_EQ(t.cov_xx, t.cov_yy);
  EXPECT_EQ(out, update_lines(29, 1) +
                     "\n  "
                     " STRACKS = tracks que envio fuera! \n \n"
                     " id_track:1\n"
                     " track confirmado\n"
                     " iteration:(num track que envio):0\n"
                     " kalman_state.x:1.5\n"
                     " kalman_state.y:2\n"
                     " kalman_state.cov_xx:" +
                     formatted(t.cov_xx) +
                     "\n"
                     " kalman_state.cov_xy:0\n"
                     " kalman_state.cov_yy:" +
                     formatted(t.cov_yy) +
                     "\n"
                     " probability:0.900892\n" +
                     "\n \n");
  EXPECT_EQ(t.time_stamp, 0.0);
  EXPECT_EQ(t.theta, 0.0);
  EXPECT_EQ(t.v, 0.0);
  EXPECT_EQ(t.w, 0.0);
  // The report only reads the output, so it can be printed again.
  EXPECT_EQ(captured([&] { mht.return_results_Checkout_with_matlab(); }),
            out.substr(update_lines(29, 1).size()));
}

TEST(CmhtConsole, QuietModePrintsNothingButAnExplicitReport) {
  Cmht mht;
  EXPECT_TRUE(mht.get_console_output());
  mht.set_console_output(false);
  EXPECT_FALSE(mht.get_console_output());
  confirm_quickly(mht);
  std::string out;
  for (int scan = 0; scan < 3; ++scan)
    out += update(mht, {at(1.0, 1.0, scan * kScan), at(9.0, 1.0, scan * kScan)});
  out += update(mht, {});
  EXPECT_EQ(out, "");
  ASSERT_EQ(confirmed_ids(mht), (std::vector<int>{1, 2}));

  const std::string report = captured([&] { mht.return_results_Checkout_with_matlab(); });
  EXPECT_NE(report.find(" id_track:1\n"), std::string::npos);
  EXPECT_NE(report.find(" iteration:(num track que envio):1\n"), std::string::npos);

  mht.set_console_output(true);
  EXPECT_EQ(update(mht, {}).rfind(update_lines(5, 0), 0), 0U);
}

TEST(CmhtTracks, BirthsAreInsertedAfterTheFirstTrack) {
  Cmht mht;
  confirm_quickly(mht);
  // Standing people far apart; P1 disappears at step 5 and P5 appears at step 6.
  const Sdetection p1 = at(1.0, 1.0), p2 = at(11.0, 1.0), p3 = at(21.0, 1.0), p4 = at(31.0, 1.0),
                   p5 = at(41.0, 1.0);
  mht.set_laser_beta_no_detection(0.1);  // one missed scan removes a track
  const struct {
    std::vector<Sdetection> batch;
    std::vector<int> confirmed;  // the list order left by the previous step's births
  } steps[] = {
      {{p1, p2}, {}},  // births 1 and 2 from one batch
      {{p1, p2, p3}, {1, 2}},
      {{p1, p2, p3, p4}, {1, 3, 2}},
      {{p1, p2, p3, p4}, {1, 4, 3, 2}},
      {{p2, p3, p4}, {4, 3, 2}},
      {{p2, p3, p4, p5}, {4, 3, 2}},
      {{p2, p3, p4, p5}, {4, 5, 3, 2}},
  };
  int step = 0;
  for (const auto& s : steps) {
    update(mht, s.batch);
    // Everyone present has a live track; the one who left was removed at the first miss.
    EXPECT_EQ(mht.get_number_of_tracks(), s.batch.size()) << "step " << step;
    EXPECT_EQ(confirmed_ids(mht), s.confirmed) << "step " << step++;
  }
}

TEST(CmhtTracks, DetectionBetweenTwoTracksLeavesBothAsTheyWere) {
  Cmht mht;
  confirm_quickly(mht);
  // 1 m apart: each other's detection is beyond the gate, the midpoint within it.
  const Sdetection a = at(1.0, 1.0), b = at(2.0, 1.0), c = at(20.0, 1.0);
  update(mht, {a, b});
  const std::string before = update(mht, {a, b});
  ASSERT_EQ(confirmed_ids(mht), (std::vector<int>{1, 2}));

  const std::string between = update(mht, {at(1.5, 1.0)});
  // Neither updated nor carried forward: the same estimates and probabilities.
  EXPECT_EQ(between.substr(update_lines(3, 1).size()), before.substr(update_lines(2, 2).size()));

  // No track was born for it: the next person takes id 3.
  update(mht, {a, b, c});
  update(mht, {a, b, c});
  EXPECT_EQ(confirmed_ids(mht), (std::vector<int>{1, 3, 2}));
}

TEST(CmhtTracks, RemovalIsStrictlyBelowTheThreshold) {
  const double birth_probability = 0.11 / (0.1 + 0.11);
  const struct {
    double threshold;
    std::vector<int> confirmed;
  } cases[] = {
      {birth_probability, {1}},
      {std::nextafter(birth_probability, 1.0), {}},
  };
  for (const auto& c : cases) {
    Cmht mht;
    confirm_quickly(mht);
    mht.set_threshold_no_deteccion(c.threshold);
    update(mht, {at(1.0, 1.0)});
    update(mht, {at(1.0, 1.0)});
    EXPECT_EQ(confirmed_ids(mht), c.confirmed) << c.threshold;
  }
}

TEST(CmhtTracks, TrackWithNaNProbabilityIsKept) {
  Cmht mht;
  confirm_quickly(mht);
  mht.set_laser_beta_ft(0.0);
  mht.set_laser_beta_nt(0.0);
  update(mht, {at(1.0, 1.0)});  // born with probability 0/0
  mht.set_laser_beta_ft(0.1);
  mht.set_laser_beta_nt(0.11);
  const Sdetection other = at(9.0, 1.0);
  update(mht, {at(1.0, 1.0), other});
  update(mht, {at(1.0, 1.0), other});
  // Had track 1 been removed, the detection at (1, 1) would have taken id 2.
  EXPECT_EQ(confirmed_ids(mht), (std::vector<int>{2}));
}

TEST(CmhtTracks, TwoPeopleWalkingInParallelKeepTheirIds) {
  Cmht mht;
  for (int scan = 0; scan < 50; ++scan) {
    const double t = scan * kScan;
    const double x = -3.0 + 1.0 * t;  // 1 m/s
    update(mht, {at(x, 1.0, t), at(x, 6.0, t)});
    const std::vector<Strack>& out = mht.get_persons_mht();
    if (scan < 28) {
      EXPECT_TRUE(out.empty()) << scan;
      continue;
    }
    ASSERT_EQ(confirmed_ids(mht), (std::vector<int>{1, 2})) << scan;
    for (const Strack& person : out) {
      EXPECT_NEAR(person.x, x, 0.3) << scan;
      EXPECT_NEAR(person.y, person.id == 1 ? 1.0 : 6.0, 0.1) << scan;
    }
  }
}

TEST(CmhtParameters, GettersReturnTheTrackDefaultsThenWhatTheirSetterStored) {
  Cmht mht;
  const struct {
    void (Cmht::*set)(double);
    double (Cmht::*get)() const;
    double initial;
    double value;
  } parameters[] = {
      {&Cmht::set_threshold_distance, &Cmht::get_threshold_distance, 2.0, 3.5},
      {&Cmht::set_threshold_confirmation_track, &Cmht::get_threshold_confirmation_track, 0.9, 0.75},
      {&Cmht::set_laser_Pd, &Cmht::get_laser_Pd, 0.9, 0.7},
      {&Cmht::set_laser_beta_ft, &Cmht::get_laser_beta_ft, 0.1, 0.3},
      {&Cmht::set_laser_beta_nt, &Cmht::get_laser_beta_nt, 0.11, 0.4},
      {&Cmht::set_laser_beta_no_detection, &Cmht::get_laser_beta_no_detection, 0.95, 0.8},
      {&Cmht::set_laser_beta_track_no_confirmed, &Cmht::get_laser_beta_track_no_confirmed, 0.02,
       0.05},
      {&Cmht::set_increment_iteration_track_no_confirmed,
       &Cmht::get_increment_iteration_track_no_confirmed, 0.003, -0.01},
      {&Cmht::set_threshold_no_deteccion, &Cmht::get_threshold_no_deteccion, 0.5, 0.25},
      {&Cmht::set_dt, &Cmht::get_dt, 0.05, 0.1},
  };
  for (const auto& p : parameters) EXPECT_EQ((mht.*p.get)(), p.initial);
  for (const auto& p : parameters) (mht.*p.set)(p.value);
  for (const auto& p : parameters) EXPECT_EQ((mht.*p.get)(), p.value);
  EXPECT_FALSE(mht.get_parameters_for_new_tracks());
}

TEST(CmhtParameters, SettersReachLiveTracksButNotLaterOnes) {
  Cmht mht;
  const Sdetection a = at(1.0, 1.0), b = at(9.0, 1.0);
  update(mht, {a});
  mht.set_threshold_confirmation_track(0.6);
  update(mht, {a, b});  // track 1 confirmed at its first detection update; track 2 born
  EXPECT_EQ(confirmed_ids(mht), (std::vector<int>{1}));
  update(mht, {a, b});  // track 2 kept the default 0.9
  EXPECT_EQ(confirmed_ids(mht), (std::vector<int>{1}));
}

// Offset along x at which a detection lies at the given distance from a person first
// seen at (x, y) and propagated by one scan, as the manager's scene sees it.
double offset_for_distance(double x, double y, double distance) {
  Cprediction_bhmip scene;
  std::vector<SdetectionObservation> seen{SdetectionObservation(1, 0.0, x, y, 0.0, 0.0)};
  scene.update_scene(seen);
  Cperson_abstract* person = nullptr;
  EXPECT_TRUE(scene.find_person(1, &person));
  const Spose_cov predicted = person->pose_cov_propagation(kScan);
  const double unit = predicted.cov_dist(Spose_cov(x + 1.0, y, 0.0, 0.0, 0.0, 0.0, 1.0, 1.0, 0.0));
  return distance / unit;
}

TEST(CmhtParameters, OptInGivesNewTracksTheStoredParameters) {
  const double offset = offset_for_distance(1.0, 1.0, 2.5);
  for (const bool opt_in : {false, true}) {
    Cmht mht;
    mht.set_parameters_for_new_tracks(opt_in);
    EXPECT_EQ(mht.get_parameters_for_new_tracks(), opt_in);
    mht.set_threshold_confirmation_track(0.6);
    mht.set_threshold_distance(3.0);
    update(mht, {at(1.0, 1.0, 0.0)});
    // Beyond the default gate of a track, within the manager's.
    update(mht, {at(1.0 + offset, 1.0, kScan)});
    if (!opt_in) {
      EXPECT_TRUE(mht.get_persons_mht().empty());
      continue;
    }
    ASSERT_EQ(confirmed_ids(mht), std::vector<int>{1});
    EXPECT_DOUBLE_EQ(mht.get_persons_mht()[0].x, 1.0 + offset / 2);  // fused: the midpoint
  }

  // A gate wider than a birth's own distance still starts the track at its detection.
  Cmht wide;
  wide.set_parameters_for_new_tracks(true);
  wide.set_threshold_confirmation_track(0.6);
  wide.set_threshold_distance(150.0);
  update(wide, {at(3.0, 4.0)});
  update(wide, {at(3.0, 4.0)});
  ASSERT_EQ(confirmed_ids(wide), std::vector<int>{1});
  EXPECT_DOUBLE_EQ(wide.get_persons_mht()[0].x, 3.0);
  EXPECT_DOUBLE_EQ(wide.get_persons_mht()[0].y, 4.0);
}

TEST(CmhtAssociation, GateTightensToOneOnceFiftyIdsHaveBeenIssued) {
  const double offset = offset_for_distance(1.0, 1.0, 1.5);
  for (const int people : {1, 50}) {
    Cmht mht;
    confirm_quickly(mht);
    std::vector<Sdetection> batch;
    for (int k = 0; k < people; ++k) batch.push_back(at(1.0 + 10.0 * k, 1.0, 0.0));
    update(mht, batch);
    batch[0] = at(1.0 + offset, 1.0, kScan);  // track 1's person, 1.5 away
    for (int k = 1; k < people; ++k) batch[k].time_stamp = kScan;
    update(mht, batch);
    const std::vector<int> ids = confirmed_ids(mht);
    if (people == 1) {
      EXPECT_EQ(mht.get_threshold_distance(), 2.0);
      EXPECT_EQ(ids, std::vector<int>{1});
    } else {
      // Track 1 lost its detection to a new track and was removed after the miss.
      EXPECT_EQ(mht.get_threshold_distance(), 1.0);
      EXPECT_EQ(ids.size(), 49U);
      EXPECT_EQ(std::count(ids.begin(), ids.end(), 1), 0);
      // The caller cannot widen it again.
      mht.set_threshold_distance(2.0);
      update(mht, {});
      EXPECT_EQ(mht.get_threshold_distance(), 1.0);
    }
  }
}

TEST(CmhtIds, CounterRestartsPastTenThousandAroundLiveTracks) {
  Cmht mht;
  confirm_quickly(mht);
  const Sdetection keeper = at(1.0, 1.0), high = at(-20.0, 1.0), newcomer = at(-40.0, 1.0);
  update(mht, {keeper});  // id 1
  std::vector<Sdetection> burst{keeper};
  for (int k = 0; k < 9998; ++k)
    burst.push_back(at(100.0 + 10.0 * (k % 100), 100.0 + 10.0 * (k / 100)));
  update(mht, burst);                     // ids 2 to 9999, gone after their next scan
  update(mht, {keeper, high});            // id 10000: the counter passes the limit
  update(mht, {keeper, high, newcomer});  // restarted: 1 is live, so the newcomer takes 2
  ASSERT_EQ(confirmed_ids(mht), (std::vector<int>{1, 10000}));
  const double high_probability = mht.get_persons_mht()[1].probability_of_detection;
  update(mht, {keeper, newcomer});  // track 10000 missed, above the small counter
  EXPECT_EQ(confirmed_ids(mht), (std::vector<int>{1, 10000, 2}));
  // It was carried forward like any other missed track.
  EXPECT_DOUBLE_EQ(mht.get_persons_mht()[1].probability_of_detection, high_probability * 0.95);
}

TEST(CmhtTime, EmptyBatchesStandForOneScanPeriodAfterThePreviousUpdate) {
  Cmht mht;
  for (int scan = 0; scan < 3; ++scan) update(mht, {at(1.0, 1.0, scan * kScan)});
  EXPECT_DOUBLE_EQ(mht.get_dt(), kScan);
  update(mht, {});  // stands for 0.6
  EXPECT_DOUBLE_EQ(mht.get_dt(), kScan);
  update(mht, {at(1.0, 1.0, 1.0)});
  EXPECT_DOUBLE_EQ(mht.get_dt(), 1.0 - 3 * kScan);
  // The explicit time wins over the detections' own.
  update_at(mht, {at(1.0, 1.0, 99.0)}, 1.5);
  EXPECT_DOUBLE_EQ(mht.get_dt(), 0.5);
  update_at(mht, {}, 1.75);
  EXPECT_DOUBLE_EQ(mht.get_dt(), 0.25);
}

// A temporary or const batch goes through the const overloads and must track exactly as
// the same batch handed over as a modifiable vector.
TEST(CmhtTime, ConstAndTemporaryBatchesTrackAsModifiableOnes) {
  Cmht handed, temporary, constant;
  for (Cmht* mht : {&handed, &temporary, &constant}) {
    mht->set_console_output(false);
    confirm_quickly(*mht);
  }
  for (int scan = 0; scan < 12; ++scan) {
    const double t = scan * kScan;
    std::vector<Sdetection> batch{at(t, 1.0, t), at(t, 4.0, t)};
    const std::vector<Sdetection> fixed = batch;
    if (scan % 2 == 0) {
      handed.mht_update(batch, t);
      temporary.mht_update({at(t, 1.0, t), at(t, 4.0, t)}, t);
      constant.mht_update(fixed, t);
    } else {
      handed.mht_update(batch);
      temporary.mht_update({at(t, 1.0, t), at(t, 4.0, t)});
      constant.mht_update(fixed);
    }
  }
  ASSERT_EQ(confirmed_ids(handed).size(), 2u);
  for (Cmht* mht : {&temporary, &constant}) {
    ASSERT_EQ(confirmed_ids(*mht), confirmed_ids(handed));
    for (std::size_t i = 0; i < handed.get_persons_mht().size(); ++i) {
      EXPECT_EQ(mht->get_persons_mht()[i].x, handed.get_persons_mht()[i].x);
      EXPECT_EQ(mht->get_persons_mht()[i].y, handed.get_persons_mht()[i].y);
    }
  }
}

TEST(CmhtDegenerateInput, NonFiniteDetectionsAndTimesLeaveOtherTracksAlone) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* name;
    Sdetection extra;   // joins the keeper's detection in the third scan
    double third_time;  // the third scan's time, given explicitly
  } cases[] = {
      {"NaN x", at(nan, 1.0), 2 * kScan},
      {"infinite y", at(5.0, inf), 2 * kScan},
      {"NaN everywhere", at(nan, nan, nan), nan},
      {"infinite time", at(9.0, 9.0), inf},
      {"unknown sensor type", Sdetection(9.0, 9.0, 0.0, 99, 0.0), 2 * kScan},
  };
  for (const auto& c : cases) {
    Cmht mht;
    confirm_quickly(mht);
    const Sdetection keeper = at(1.0, 1.0);
    update_at(mht, {keeper}, 0.0);
    update_at(mht, {keeper}, kScan);
    update_at(mht, {keeper, c.extra}, c.third_time);
    update(mht, {});
    for (int scan = 4; scan < 8; ++scan) update_at(mht, {keeper}, scan * kScan);
    ASSERT_FALSE(mht.get_persons_mht().empty()) << c.name;
    const Strack& first = mht.get_persons_mht()[0];
    EXPECT_EQ(first.id, 1) << c.name;
    EXPECT_NEAR(first.x, 1.0, 1e-9) << c.name;
    EXPECT_NEAR(first.y, 1.0, 1e-9) << c.name;
    for (const Strack& t : mht.get_persons_mht()) {
      EXPECT_TRUE(std::isfinite(t.x) && std::isfinite(t.y)) << c.name;
    }
  }
}

}  // namespace
