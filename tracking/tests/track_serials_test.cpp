#include "track_serials.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

std::vector<Strack> with_ids(const std::vector<int>& ids) {
  std::vector<Strack> tracks;
  for (int id : ids) tracks.emplace_back(0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0, 1.0, 0.0, id, 0.9);
  return tracks;
}

TEST(Track_serials, AnIdKeepsItsSerialOnlyWhileReportedWithoutABreak) {
  struct Update {
    std::vector<int> ids;
    std::vector<std::uint64_t> serials;
  };
  // Ids 1 and 2 go on; 1 is missing once and comes back as a new track; the counter's
  // restart brings back id 2 for someone else after a break; one id twice is two tracks.
  const std::vector<Update> updates = {
      {{1, 2}, {1, 2}}, {{2, 1}, {2, 1}}, {{2}, {2}},       {{1, 2}, {3, 2}},
      {{}, {}},         {{2, 7}, {4, 5}}, {{7, 7}, {5, 6}},
  };
  Ctrack_serials serials;
  for (std::size_t k = 0; k < updates.size(); ++k)
    EXPECT_EQ(serials.assign(with_ids(updates[k].ids)), updates[k].serials) << "update " << k;
  EXPECT_EQ(serials.next(), 7u);
}

TEST(Track_serials, ARestartedTrackerNeverRepeatsASerial) {
  Ctrack_serials serials;
  EXPECT_EQ(serials.assign(with_ids({1, 2})), (std::vector<std::uint64_t>{1, 2}));
  serials.restart();
  EXPECT_EQ(serials.assign(with_ids({1, 2})), (std::vector<std::uint64_t>{3, 4}));
}

}  // namespace
