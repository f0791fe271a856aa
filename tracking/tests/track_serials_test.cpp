#include "track_serials.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "mht.h"

namespace {

std::vector<Strack> with_ids(const std::vector<int>& ids) {
  std::vector<Strack> tracks;
  for (int id : ids) tracks.emplace_back(0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0, 1.0, 0.0, id, 0.9);
  return tracks;
}

TEST(Track_serials, AnIdKeepsItsSerialWhileItsTrackLives) {
  struct Update {
    std::vector<int> reported;
    std::vector<int> live;
    std::vector<std::uint64_t> serials;
  };
  const std::vector<Update> updates = {
      {{1, 2}, {1, 2, 5}, {1, 2}},
      {{2, 1}, {1, 2, 5}, {2, 1}},
      {{2}, {1, 2}, {2}},        // 1 coasts unreported, still live
      {{1, 2}, {1, 2}, {1, 2}},  // and comes back with its serial
      {{2}, {2}, {2}},           // 1 ends
      {{1, 2}, {1, 2}, {3, 2}},  // a new track under the old id
      {{}, {}, {}},              // everything ends
      {{2, 7}, {2, 7}, {4, 5}},
      {{7, 7}, {7}, {5, 6}},  // one id twice is two tracks
  };
  Ctrack_serials serials;
  for (std::size_t k = 0; k < updates.size(); ++k)
    EXPECT_EQ(serials.assign(with_ids(updates[k].reported), updates[k].live), updates[k].serials)
        << "update " << k;
  EXPECT_EQ(serials.next(), 7u);
}

TEST(Track_serials, ARestartedTrackerNeverRepeatsASerial) {
  Ctrack_serials serials;
  EXPECT_EQ(serials.assign(with_ids({1, 2}), {1, 2}), (std::vector<std::uint64_t>{1, 2}));
  serials.restart();
  EXPECT_EQ(serials.assign(with_ids({1, 2}), {1, 2}), (std::vector<std::uint64_t>{3, 4}));
}

// In the joint mode a confirmed track missed for a few scans is not reported but lives on;
// seen again it keeps its id, and must keep its serial.
TEST(Track_serials, ACoastingTrackOfTheJointModeKeepsItsSerial) {
  Cmht tracker;
  tracker.set_console_output(false);
  tracker.set_parameters_for_new_tracks(true);
  tracker.set_joint_association(true);
  tracker.set_laser_beta_track_no_confirmed(0.5);
  Ctrack_serials serials;
  std::vector<std::uint64_t> seen;
  std::vector<int> ids;
  int unreported = 0, reported_after = 0;
  for (int k = 0; k < 30; ++k) {
    const bool missed = k >= 10 && k < 14;
    std::vector<Sdetection> batch;
    if (!missed) batch.emplace_back(1.0, 2.0, 0.1 * k, 0, 1.0);
    tracker.mht_update(batch, 0.1 * k);
    const std::vector<std::uint64_t>& s = serials.assign(tracker);
    if (s.empty() && !seen.empty()) ++unreported;
    if (k >= 14 && !s.empty()) ++reported_after;
    for (std::size_t i = 0; i < s.size(); ++i) {
      seen.push_back(s[i]);
      ids.push_back(tracker.get_persons_mht()[i].id);
    }
  }
  ASSERT_FALSE(seen.empty());
  EXPECT_GT(unreported, 0) << "the scenario needs the track to go unreported";
  EXPECT_GT(reported_after, 0) << "and to be reported again";
  EXPECT_EQ(std::count(ids.begin(), ids.end(), ids.front()), static_cast<long>(ids.size()));
  EXPECT_EQ(std::count(seen.begin(), seen.end(), 1u), static_cast<long>(seen.size()));
}

}  // namespace
