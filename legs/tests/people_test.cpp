#include <legs/people.h>

#include <gtest/gtest.h>

namespace legs {
namespace {

TEST(Pairing, ClosestLegsPairFirstAndLoneLegsStayPeople) {
  const Pairing_params params;
  // Legs at x = 0, 0.3, 0.5 and 3: (0.3, 0.5) is the closest pair, 0 is left over although
  // it is within reach of 0.3, and 3 is far from all.
  const std::vector<Leg> legs = {
      {{0.0, 0.0}, 0.9}, {{0.3, 0.0}, 0.8}, {{0.5, 0.0}, 0.6}, {{3.0, 0.0}, 0.7}};
  const std::vector<Person> people = pair_legs(legs, params);
  ASSERT_EQ(people.size(), 3u);
  EXPECT_DOUBLE_EQ(people[0].position.x, 0.4);
  EXPECT_DOUBLE_EQ(people[0].score, 0.7);
  EXPECT_EQ(people[0].leg_count, 2);
  EXPECT_DOUBLE_EQ(people[0].variance, params.pair_variance);
  for (std::size_t i : {1u, 2u}) {
    EXPECT_EQ(people[i].leg_count, 1);
    EXPECT_DOUBLE_EQ(people[i].variance, params.lone_variance);
    EXPECT_GT(people[i].variance, people[0].variance);
  }
  EXPECT_DOUBLE_EQ(people[1].position.x, 0.0);
  EXPECT_DOUBLE_EQ(people[2].position.x, 3.0);
}

TEST(Pairing, LegsJustBeyondReachAreTwoPeople) {
  Pairing_params params;
  params.max_leg_distance = 0.4;
  EXPECT_EQ(pair_legs({{{0, 0}, 1}, {{0.41, 0}, 1}}, params).size(), 2u);
  EXPECT_EQ(pair_legs({{{0, 0}, 1}, {{0.39, 0}, 1}}, params).size(), 1u);
  EXPECT_TRUE(pair_legs({}, params).empty());
}

TEST(Pairing, LoneLegsBelowTheirScoreAreNoPeoplePairsStay) {
  Pairing_params params;
  params.lone_min_score = 0.8;
  // A pair of weak legs, a weak lone leg and a strong lone leg.
  const std::vector<Person> people =
      pair_legs({{{0, 0}, 0.55}, {{0.2, 0}, 0.6}, {{2, 0}, 0.7}, {{4, 0}, 0.9}}, params);
  ASSERT_EQ(people.size(), 2u);
  EXPECT_EQ(people[0].leg_count, 2);
  EXPECT_DOUBLE_EQ(people[1].position.x, 4.0);
}

}  // namespace
}  // namespace legs
