/*
 * Checks how legs are picked from scored candidates and which models a detector accepts. The
 * selection cases vary the distance between candidates and their scores around two thresholds; the
 * constructor cases vary the number of inputs each model was trained for.
 */
#include <legs/detector.h>

#include <gtest/gtest.h>

#include <stdexcept>

namespace legs {
namespace {

TEST(SelectLegs, PairsWithinReachPassTheLowerThreshold) {
  Detector_params params;
  params.leg_threshold = 0.7;
  params.pair_threshold = 0.3;
  // Read from the parameters so that the second case stays 1 cm out of reach if the default
  // changes.
  const double reach = params.pairing.max_leg_distance;
  struct Case {
    std::vector<Point> centres;
    std::vector<double> scores;
    std::size_t expected;
    const char* what;
  };
  // In the last case both 0.3 scores pass because the threshold is inclusive, while 0.69 at 2 m
  // from the others has no partner and falls short of 0.7.
  const Case cases[] = {
      {{{2, 0}, {2, 0.3}}, {0.4, 0.35}, 2, "two weak legs side by side"},
      {{{2, 0}, {2, reach + 0.01}}, {0.4, 0.35}, 0, "two weak legs beyond a person's reach"},
      {{{2, 0}}, {0.4}, 0, "a weak leg alone"},
      {{{2, 0}, {2, 0.3}}, {0.4, 0.2}, 0, "a weak leg beside a candidate below the pair threshold"},
      {{{2, 0}, {2, 0.3}}, {0.8, 0.2}, 1, "a strong leg alone counts by itself"},
      {{{2, 0}, {2, 0.3}, {4, 0}}, {0.3, 0.3, 0.69}, 2, "exactly at the pair threshold"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(select_legs(c.centres, c.scores, params).size(), c.expected) << c.what;
  // A pair threshold at or above the leg threshold changes nothing.
  params.pair_threshold = params.leg_threshold;
  // The same pair gave two legs above; with both thresholds at 0.7 its 0.4 and 0.35 fail.
  EXPECT_TRUE(select_legs(cases[0].centres, cases[0].scores, params).empty());
}

// The two shipped models swapped would score every candidate 0: refused at construction.
TEST(LegDetector, ModelsOfOtherInputsAreRefused) {
  Leg_classifier shape = Leg_classifier::load(LEGS_MODEL_PATH);
  Leg_classifier temporal = Leg_classifier::load(LEGS_TEMPORAL_MODEL_PATH, kTemporalInputCount);
  EXPECT_THROW(Leg_detector(Leg_classifier::load(LEGS_TEMPORAL_MODEL_PATH, kTemporalInputCount)),
               std::invalid_argument);
  EXPECT_THROW(Leg_detector(Leg_classifier::load(LEGS_MODEL_PATH), {},
                            Leg_classifier::load(LEGS_MODEL_PATH)),
               std::invalid_argument);
  EXPECT_NO_THROW(Leg_detector(std::move(shape), {}, std::move(temporal)));
  // Untrained classifiers have no inputs to mismatch and are accepted in both places.
  EXPECT_NO_THROW(Leg_detector(Leg_classifier(), {}, Leg_classifier()));
}

}  // namespace
}  // namespace legs
