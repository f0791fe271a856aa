#include <legs/person_history.h>

#include <gtest/gtest.h>

#include <cmath>

namespace legs {
namespace {

constexpr double kScan = 0.133;  // s between scans, as in the recordings

// One scan's legs, paired as the detector pairs them.
std::vector<Person> people_of(const std::vector<Leg>& legs) { return pair_legs(legs, {}); }

TEST(PersonHistory, FlickersAndWeakLegsNeverBecomePeople) {
  struct Case {
    const char* what;
    // The legs of scan i (sensor frame).
    std::vector<Leg> (*legs)(int i);
  };
  const Case cases[] = {
      {"a strong lone leg seen once",
       [](int i) {
         return i == 3 ? std::vector<Leg>{{{2, 0}, 0.8}} : std::vector<Leg>{};
       }},
      {"a lone leg seen in two scans",
       [](int i) {
         return i < 2 ? std::vector<Leg>{{{2, 0}, 0.8}} : std::vector<Leg>{};
       }},
      {"strong lone legs flickering in a new place each scan",
       [](int i) {
         return std::vector<Leg>{{{1.0 + 0.6 * (i % 8), 1.5 * (i % 3)}, 0.9}};
       }},
      {"a weak pair standing in every scan",
       [](int) {
         return std::vector<Leg>{{{2, 0}, 0.4}, {{2, 0.2}, 0.4}};
       }},
      {"a strong lone leg back in the same place after longer than max_unseen",
       [](int i) {
         return i % 25 ? std::vector<Leg>{} : std::vector<Leg>{{{2, 0}, 0.9}};
       }},
  };
  for (const Case& c : cases) {
    Person_history history;
    for (int i = 0; i < 60; ++i)
      EXPECT_TRUE(history.update(i * kScan, {}, people_of(c.legs(i)), {}, {}).empty())
          << c.what << ", scan " << i;
  }
}

// A person walking past a sensor that turns on the spot (by 0.2 rad a scan, so the person
// moves 0.6 m a scan in the sensor's frame): a strong pair is reported from its second scan,
// in the scan's frame, and stays one person.
TEST(PersonHistory, WalkingPairIsReportedFromItsSecondScan) {
  Person_history history;
  for (int i = 0; i < 20; ++i) {
    const Pose2 sensor{0, 0, 0.2 * i};
    const Point body{3.0, 1.0 - 0.15 * i};    // 1.1 m/s against the turn, fixed frame
    const double swing = i % 2 ? 0.1 : -0.1;  // the legs take turns in front
    const Pose2 to_sensor = sensor.inverse();
    const Point left = to_sensor.apply({body.x + swing, body.y + 0.1});
    const Point right = to_sensor.apply({body.x - swing, body.y - 0.1});
    const Point expected = to_sensor.apply(body);
    const std::vector<Person> reported =
        history.update(i * kScan, sensor, people_of({{left, 0.85}, {right, 0.85}}), {}, {});
    if (i == 0) {
      EXPECT_TRUE(reported.empty());
      continue;
    }
    ASSERT_EQ(reported.size(), 1u) << "scan " << i;
    EXPECT_NEAR(reported[0].position.x, expected.x, 1e-9);
    EXPECT_NEAR(reported[0].position.y, expected.y, 1e-9);
    EXPECT_EQ(reported[0].leg_count, 2);
  }
}

// Once reported, a person no leg is reported for is found among the weaker candidates near
// where it should be, until no scan has seen it for max_unseen.
TEST(PersonHistory, ReportedPersonIsFollowedThroughWeakCandidatesForALimitedTime) {
  Person_history_params params;
  Person_history history(params);
  const std::vector<Leg> pair = {{{2, 0}, 0.9}, {{2, 0.2}, 0.9}};
  history.update(0, {}, people_of(pair), {}, {});
  ASSERT_EQ(history.update(kScan, {}, people_of(pair), {}, {}).size(), 1u);
  // Weak returns where the legs were, and one far off that must not be taken.
  const std::vector<Leg> weaker = {{{2.05, 0.0}, 0.05}, {{2.05, 0.2}, 0.1}, {{4, 2}, 0.3}};
  const int followed = static_cast<int>(params.max_unseen / kScan);
  for (int i = 1; i <= followed; ++i) {
    std::vector<Leg> found;
    const std::vector<Person> reported =
        history.update((i + 1) * kScan, {}, {}, weaker, {}, &found);
    ASSERT_EQ(reported.size(), 1u) << "scan " << i;
    // Its legs are the two weak returns, not the far one.
    ASSERT_EQ(found.size(), 2u) << "scan " << i;
    EXPECT_DOUBLE_EQ(found[0].score + found[1].score, 0.15);
    EXPECT_NEAR(reported[0].position.x, 2.05, 1e-9);
    EXPECT_NEAR(reported[0].position.y, 0.1, 1e-9);
    EXPECT_EQ(reported[0].leg_count, 2);
  }
  EXPECT_TRUE(history.update((followed + 3) * kScan, {}, {}, weaker, {}).empty());
  // An unconfirmed hypothesis is never looked for.
  history.reset();
  EXPECT_TRUE(history.update(0, {}, people_of({{{2, 0}, 0.6}}), {}, {}).empty());
  EXPECT_TRUE(history.update(kScan, {}, {}, weaker, {}).empty());
}

// A reported person seen by one leg has its other leg among the weaker candidates: the best
// one within a stride of that leg, from second_leg_score on, not one a stride away or weaker,
// and nothing for a person not yet reported.
TEST(PersonHistory, ReportedPersonSeenByOneLegFindsItsSecondLeg) {
  const std::vector<Leg> pair = {{{2, 0}, 0.9}, {{2, 0.2}, 0.9}};
  const std::vector<Leg> lone = {{{2, 0}, 0.9}};
  const std::vector<Leg> weaker = {
      {{2.1, 0.3}, 0.2}, {{2.0, 0.25}, 0.3}, {{2, -0.3}, 0.05}, {{2.5, 0.6}, 0.9}};
  struct Case {
    const char* what;
    double second_leg_score;
    bool reported_before;
    int found;  // index into weaker, -1: none
  };
  const Case cases[] = {
      {"the best-scoring weaker candidate within a stride", 0.1, true, 1},
      {"none from the least score on", 0.5, true, -1},
      {"the weak one too without a least score", 0.0, true, 1},
      {"none for a person not yet reported", 0.1, false, -1},
  };
  for (const Case& c : cases) {
    Person_history_params params;
    params.second_leg_score = c.second_leg_score;
    Person_history history(params);
    if (c.reported_before) {
      history.update(0, {}, people_of(pair), {}, {});
      ASSERT_EQ(history.update(kScan, {}, people_of(pair), {}, {}).size(), 1u) << c.what;
    }
    std::vector<Leg> found;
    const std::vector<Person> reported =
        history.update(2 * kScan, {}, people_of(lone), weaker, {}, &found);
    ASSERT_EQ(reported.size(), c.reported_before ? 1u : 0u) << c.what;
    if (c.found < 0) {
      EXPECT_TRUE(found.empty()) << c.what;
      continue;
    }
    ASSERT_EQ(found.size(), 1u) << c.what;
    EXPECT_DOUBLE_EQ(found[0].score, weaker[static_cast<std::size_t>(c.found)].score) << c.what;
    // The person stays where its leg was seen.
    EXPECT_EQ(reported[0].leg_count, 1) << c.what;
    EXPECT_NEAR(reported[0].position.x, 2, 1e-9) << c.what;
  }
}

// Weak scans count against a hypothesis only so far: a pair that scored low in the same place
// for ten minutes (a person standing, a chair) is reported within a few scans once it scores
// high, not after as many strong scans as it had weak ones.
TEST(PersonHistory, LongWeakPastDelaysAPersonOnlyALittle) {
  Person_history history;
  const std::vector<Leg> weak = {{{2, 0}, 0.3}, {{2, 0.2}, 0.3}};
  const std::vector<Leg> strong = {{{2, 0}, 0.9}, {{2, 0.2}, 0.9}};
  int i = 0;
  for (; i < 4500; ++i) ASSERT_TRUE(history.update(i * kScan, {}, people_of(weak), {}, {}).empty());
  int first_reported = -1;
  for (int k = 0; k < 10 && first_reported < 0; ++k, ++i)
    if (!history.update(i * kScan, {}, people_of(strong), {}, {}).empty()) first_reported = k;
  EXPECT_GE(first_reported, 1);  // still more doubtful than a newcomer
  EXPECT_LE(first_reported, 4);
  // The floor is no evidence when none is needed: weak legs alone are still never a person.
  Person_history_params params;
  params.confirm_evidence = 0;
  Person_history eager(params);
  for (int k = 0; k < 20; ++k)
    EXPECT_TRUE(eager.update(k * kScan, {}, people_of(weak), {}, {}).empty()) << "scan " << k;
}

// Time going back (another recording) or NaN starts afresh: nothing carries over.
TEST(PersonHistory, TimeGoingBackStartsAfresh) {
  const std::vector<Leg> lone = {{{2, 0}, 0.8}};
  for (double later : {-1.0, std::nan("")}) {
    Person_history history;
    for (int i = 0; i < 5; ++i) history.update(10 + i * kScan, {}, people_of(lone), {}, {});
    ASSERT_EQ(history.update(10 + 5 * kScan, {}, people_of(lone), {}, {}).size(), 1u);
    EXPECT_TRUE(history.update(later, {}, people_of(lone), {}, {}).empty()) << later;
  }
}

}  // namespace
}  // namespace legs
