/*
 * Checks the path from legs to tracks: pair_legs groups legs into people, tracker_batch turns
 * those into laser detections, and Cmht takes one batch per scan.
 */
#include <legs/tracker_batch.h>

#include <mht.h>

#include <gtest/gtest.h>

namespace legs {
namespace {

TEST(TrackerBatch, OneLaserDetectionPerPersonAtTheScanTime) {
  Detections d;
  d.time = 12.5;
  // The first two legs, 0.2 m apart, become one person at their midpoint, with probability (0.9 +
  // 0.7) / 2 = 0.8; the unpaired third still counts as a person.
  d.legs = {{{1.0, 0.1}, 0.9}, {{1.0, -0.1}, 0.7}, {{3.0, 2.0}, 0.6}};
  d.people = pair_legs(d.legs);
  const std::vector<Sdetection> batch = tracker_batch(d);
  ASSERT_EQ(batch.size(), 2u);
  EXPECT_DOUBLE_EQ(batch[0].x, 1.0);
  EXPECT_DOUBLE_EQ(batch[0].y, 0.0);
  EXPECT_DOUBLE_EQ(batch[0].probability, 0.8);
  EXPECT_DOUBLE_EQ(batch[1].x, 3.0);
  for (const Sdetection& s : batch) {
    EXPECT_EQ(s.time_stamp, 12.5);
    EXPECT_EQ(s.type, kLaserDetection);
  }
  EXPECT_TRUE(tracker_batch(Detections{}).empty());
}

TEST(TrackerBatch, TheTrackerTakesTheBatches) {
  // One person standing 2 m ahead for 40 scans at 0.1 s: confirmed with quick settings.
  Cmht tracker;
  tracker.set_console_output(false);
  tracker.set_laser_beta_track_no_confirmed(0.2);
  for (int k = 0; k < 40; ++k) {
    Detections d;
    d.time = 0.1 * k;
    d.legs = {{{2.0, 0.15}, 0.9}, {{2.0, -0.15}, 0.9}};
    d.people = pair_legs(d.legs);
    tracker.mht_update(tracker_batch(d), d.time);
  }
  const std::vector<Strack> tracks = tracker.get_persons_mht();
  // A single track means that all 40 batches, the last at 3.9 s, were associated with the same
  // person.
  ASSERT_EQ(tracks.size(), 1u);
  EXPECT_NEAR(tracks[0].x, 2.0, 0.05);
  EXPECT_NEAR(tracks[0].y, 0.0, 0.05);
}

}  // namespace
}  // namespace legs
