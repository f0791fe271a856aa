// Behaviour the fixtures leave open: edge inputs, the threshold boundary, frame rounding
// and the mostly-tracked boundaries.
#include "metrics/mot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

namespace {

using metrics::evaluate;
using metrics::Observation;

// With no rows the ratios have nothing to divide by and must come back as NaN. NaN compares
// unequal to itself, hence isnan rather than EXPECT_EQ.
TEST(Mot, EmptyInputsGiveZeroCountsAndUndefinedRatios) {
  const auto s = evaluate({}, {});
  EXPECT_EQ(s.num_frames, 0u);
  EXPECT_EQ(s.num_objects + s.num_predictions + s.idtp, 0u);
  EXPECT_TRUE(std::isnan(s.mota));
  EXPECT_TRUE(std::isnan(s.motp));
  EXPECT_TRUE(std::isnan(s.idf1));
  EXPECT_TRUE(s.gospa.empty());
  EXPECT_TRUE(std::isnan(s.gospa_mean));
}

TEST(Mot, OneSideOnly) {
  // Two frames and two ids: id 1 appears in both frames, id 2 only in the second. That makes three
  // rows but two objects, so misses count to 3 and mostly_lost to 2.
  const std::vector<Observation> rows = {{0.0, 1, 0, 0}, {0.4, 1, 1, 0}, {0.4, 2, 3, 0}};
  const auto truth_only = evaluate(rows, {});
  EXPECT_EQ(truth_only.num_misses, 3u);
  // Three misses over three truth rows give 1 - 3/3 = 0, a defined score, unlike the NaN below
  // where there is no truth to divide by.
  EXPECT_EQ(truth_only.mota, 0.0);
  EXPECT_EQ(truth_only.mostly_lost, 2u);
  EXPECT_EQ(truth_only.idfn, 3u);
  EXPECT_EQ(truth_only.idf1, 0.0);
  EXPECT_DOUBLE_EQ(truth_only.gospa_sum, 0.25 * 3);

  const auto tracks_only = evaluate({}, rows);
  EXPECT_EQ(tracks_only.num_false_positives, 3u);
  EXPECT_TRUE(std::isnan(tracks_only.mota));
  EXPECT_EQ(tracks_only.idp, 0.0);
}

TEST(Mot, DistanceAtThresholdMatchesAndBeyondDoesNot) {
  const std::vector<Observation> truth = {{0.0, 1, 0, 0}, {0.4, 1, 0, 0}};
  // 0.5 is exact in binary, so the first pair lies precisely on the default threshold and must
  // count, for the identity score as well. The second is just past it and matches only once the
  // threshold is raised to 1.0.
  const std::vector<Observation> tracks = {{0.0, 9, 0.5, 0}, {0.4, 9, 0.5000001, 0}};
  const auto s = evaluate(truth, tracks);
  EXPECT_EQ(s.num_matches, 1u);
  EXPECT_EQ(s.num_misses, 1u);
  EXPECT_EQ(s.motp, 0.5);
  EXPECT_EQ(s.idtp, 1u);
  EXPECT_EQ(evaluate(truth, tracks, 1.0).num_matches, 2u);
}

TEST(Mot, FramesAreTimesRoundedToTheMillisecond) {
  const std::vector<Observation> truth = {{0.4, 1, 0, 0}, {0.8, 1, 0, 0}};
  // 0.4004 s rounds to 400 ms and joins the truth row there, but 0.8006 s rounds to 801 ms and
  // misses the one at 800. The frames are therefore 400, 800 and 801, the last two holding one
  // unmatched point each.
  const std::vector<Observation> tracks = {{0.4004, 5, 0, 0}, {0.8006, 5, 0, 0}};
  const auto s = evaluate(truth, tracks);
  EXPECT_EQ(s.num_frames, 3u);
  EXPECT_EQ(s.num_matches, 1u);
  ASSERT_EQ(s.gospa.size(), 3u);
  EXPECT_EQ(s.gospa[0].time, 0.4);
  EXPECT_EQ(s.gospa[1].time, 0.8);
  EXPECT_EQ(s.gospa[2].time, 0.801);
  EXPECT_EQ(s.gospa[0].value, 0.0);
  EXPECT_EQ(s.gospa[1].value, 0.25);
}

TEST(Mot, TrackedShareBoundaries) {
  // Matched in k of 5 frames: 4/5 is mostly tracked, 1/5 partially tracked, 0/5 mostly lost.
  struct Case {
    int matched;
    std::size_t mostly_tracked, partially_tracked, mostly_lost;
  };
  for (const Case& c :
       {Case{5, 1, 0, 0}, Case{4, 1, 0, 0}, Case{3, 0, 1, 0}, Case{1, 0, 1, 0}, Case{0, 0, 0, 1}}) {
    std::vector<Observation> truth;
    std::vector<Observation> tracks;
    for (int k = 0; k < 5; ++k) {
      truth.push_back({0.4 * k, 1, 0, 0});
      if (k < c.matched) tracks.push_back({0.4 * k, 2, 0, 0});
    }
    const auto s = evaluate(truth, tracks);
    EXPECT_EQ(s.mostly_tracked, c.mostly_tracked) << c.matched;
    EXPECT_EQ(s.partially_tracked, c.partially_tracked) << c.matched;
    EXPECT_EQ(s.mostly_lost, c.mostly_lost) << c.matched;
  }
}

TEST(Mot, PositionsThatAreNotFiniteNeverMatch) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Truth and tracks are identical here, yet inf - inf and any difference with NaN are NaN, so no
  // pair has a usable distance. All four points stay unmatched at 0.25 each.
  const std::vector<Observation> truth = {{0.0, 1, nan, 0}, {0.0, 2, inf, 0}};
  const std::vector<Observation> tracks = {{0.0, 1, nan, 0}, {0.0, 2, inf, 0}};
  const auto s = evaluate(truth, tracks);
  EXPECT_EQ(s.num_detections, 0u);
  EXPECT_EQ(s.idtp, 0u);
  EXPECT_DOUBLE_EQ(s.gospa_sum, 4 * 0.25);
}

TEST(Mot, RejectsInputItCannotScore) {
  const std::vector<Observation> ok = {{0.0, 1, 0, 0}};
  // 0.0002 s rounds to 0 ms, so id 1 occurs twice in one frame, which is refused on either side.
  const std::vector<Observation> twice = {{0.0, 1, 0, 0}, {0.0002, 1, 1, 0}};
  const std::vector<Observation> no_time = {{std::nan(""), 1, 0, 0}};
  EXPECT_THROW(evaluate(twice, ok), std::invalid_argument);
  EXPECT_THROW(evaluate(ok, twice), std::invalid_argument);
  EXPECT_THROW(evaluate(no_time, ok), std::invalid_argument);
  // 1e300 is finite, but as milliseconds it exceeds any 64-bit count, so a finiteness check alone
  // would not be enough.
  EXPECT_THROW(evaluate(ok, {{1e300, 1, 0, 0}}), std::invalid_argument);
  for (double threshold : {0.0, -0.5, std::nan(""), std::numeric_limits<double>::infinity()}) {
    EXPECT_THROW(evaluate(ok, ok, threshold), std::invalid_argument) << threshold;
  }
}

}  // namespace
