#include "joint_association.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(JointAssociation, EachDetectionAndTrackInAtMostOnePairOfLeastTotalDistance) {
  const struct {
    const char* what;
    std::vector<std::vector<int>> ids;
    std::vector<std::vector<double>> distances;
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

TEST(JointAssociation, ResultHasOneEntryPerDetectionEvenWithFewerDistanceLists) {
  EXPECT_EQ(assign_jointly({{1}, {2}}, {{0.1}}), (std::vector<int>{1, kNoTrack}));
  EXPECT_TRUE(assign_jointly({}, {}).empty());
}

}  // namespace
