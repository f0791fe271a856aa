/*
 * Checks assign_jointly(), which gives each detection a track or kNoTrack from lists of candidate
 * ids and their distances. Detections that share candidate tracks form a group; groups up to
 * kMaxExactGroup detections are solved exactly, larger ones by taking the nearest pair first.
 */
#include "joint_association.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// More pairs come before a smaller sum: the greedy trap expects 0.4 + 0.45 = 0.85 with both
// detections paired, not 0.35 with one left over. Among equally many pairs the sum decides, as in
// the separate groups, where 0.2 + 0.1 beats 0.1 + 0.3.
TEST(JointAssociation, EachDetectionAndTrackInAtMostOnePairOfLeastTotalDistance) {
  const struct {
    const char* what;
    std::vector<std::vector<int>> ids;
    std::vector<std::vector<double>> distances;
    // One entry per detection, in the order of ids.
    std::vector<int> expected;
  } cases[] = {
      {"nothing gated", {{}, {}}, {{}, {}}, {kNoTrack, kNoTrack}},
      {"lone pairs", {{4}, {}, {9}}, {{0.3}, {}, {0.1}}, {4, kNoTrack, 9}},
      {"side by side: both in both gates", {{1, 2}, {1, 2}}, {{0.2, 0.5}, {0.6, 0.1}}, {1, 2}},
      // Nearest first would give track 1 to detection 0 (0.35) and leave detection 1 alone.
      {"greedy trap", {{1, 2}, {1}}, {{0.35, 0.4}, {0.45}}, {2, 1}},
      {"two detections, one track", {{7}, {7}}, {{0.4}, {0.2}}, {kNoTrack, 7}},
      {"separate groups", {{1, 2}, {1, 2}, {5}}, {{0.1, 0.2}, {0.1, 0.3}, {0.2}}, {2, 1, 5}},
      {"non-finite distances are no pairs", {{1, 2}, {2}}, {{kNaN, 0.5}, {kInf}}, {2, kNoTrack}},
      {"a track listed twice keeps its nearer distance",
       {{3, 3}, {3}},
       {{0.9, 0.1}, {0.2}},
       {3, kNoTrack}},
      {"distances missing for some ids", {{1, 2}}, {{0.4}}, {1}},
      {"huge distances still pair", {{1, 2}, {1}}, {{1e300, 0.1}, {1e200}}, {2, 1}},
      {"negative costs", {{1, 2}, {1, 2}}, {{-1.0, -5.0}, {-4.0, 0.0}}, {2, 1}},
  };
  for (const auto& c : cases) EXPECT_EQ(assign_jointly(c.ids, c.distances), c.expected) << c.what;
}

// The greedy trap inside one group of the given number of detections: fillers, each near
// its own track and far from track 2, join it to the trap's detections 0 and 1.
TEST(JointAssociation, GroupsAboveTheExactSizeAreAssignedNearestPairFirst) {
  // Tries the largest group still solved exactly and the first one beyond it.
  for (const std::size_t detections : {kMaxExactGroup, kMaxExactGroup + 1}) {
    std::vector<std::vector<int>> ids = {{1, 2}, {1}};
    std::vector<std::vector<double>> distances = {{0.35, 0.4}, {0.45}};
    for (std::size_t f = 2; f < detections; ++f) {
      // Listing track 2 is what ties a filler to the group; at 5.0 against 0.1 it is no real rival
      // for that track.
      ids.push_back({static_cast<int>(100 + f), 2});
      distances.push_back({0.1, 5.0});
    }
    const std::vector<int> chosen = assign_jointly(ids, distances);
    ASSERT_EQ(chosen.size(), detections);
    const bool exact = detections <= kMaxExactGroup;
    // Nearest first gives track 1 to detection 0 at 0.35, and detection 1, which has no other
    // candidate, goes without.
    EXPECT_EQ(chosen[0], exact ? 2 : 1) << detections;
    EXPECT_EQ(chosen[1], exact ? 1 : kNoTrack) << detections;
    for (std::size_t f = 2; f < detections; ++f)
      ASSERT_EQ(chosen[f], static_cast<int>(100 + f)) << detections << " filler " << f;
  }
}

TEST(JointAssociation, ResultHasOneEntryPerDetectionEvenWithFewerDistanceLists) {
  // Detection 1 has an id but no distance list, so it has no usable pair and still gets its entry.
  EXPECT_EQ(assign_jointly({{1}, {2}}, {{0.1}}), (std::vector<int>{1, kNoTrack}));
  EXPECT_TRUE(assign_jointly({}, {}).empty());
}

}  // namespace
