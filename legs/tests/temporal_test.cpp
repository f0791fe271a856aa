#include <legs/features.h>
#include <legs/temporal.h>

#include "scan_builder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace legs {
namespace {

constexpr double kPeriod = 0.1;  // s between scans

// One scan with a still leg-like post at (2, -0.3) and a leg walking across at x = 2.5.
Laser_scan scene(int k) {
  Laser_scan s = test::empty_scan(300, -0.9, 0.00614);
  s.time = 100.0 + kPeriod * k;
  test::add_circle(s, 2.0, -0.3, 0.06);
  test::add_circle(s, 2.5, 0.2 + 0.04 * k, 0.06);
  return s;
}

// Every cluster of a scan as a candidate, with its centre. Not copyable: the candidates
// point into the clusters.
struct All_candidates {
  explicit All_candidates(const Laser_scan& s) : clusters(segment(s)) {
    for (const Cluster& c : clusters) {
      candidates.push_back(&c);
      centres.push_back(centroid(c));
    }
  }
  All_candidates(const All_candidates&) = delete;
  All_candidates& operator=(const All_candidates&) = delete;

  const std::vector<Cluster> clusters;
  std::vector<const Cluster*> candidates;
  std::vector<Point> centres;
};

// Every cluster of the scan as a candidate scoring 1: their centres and smoothed scores.
std::vector<double> smooth_all(Temporal_filter& filter, const Laser_scan& s,
                               std::vector<Point>& centres) {
  const All_candidates all(s);
  centres = all.centres;
  return filter.update(s, all.candidates, centres, std::vector<double>(all.clusters.size(), 1.0));
}

// Smoothed scores of the post and of the walking leg.
std::pair<double, double> step(Temporal_filter& filter, const Laser_scan& s) {
  std::vector<Point> centres;
  const std::vector<double> smoothed = smooth_all(filter, s, centres);
  double post = -1, walker = -1;
  for (std::size_t i = 0; i < centres.size(); ++i)
    (std::fabs(centres[i].x - 2.0) < 0.1 ? post : walker) = smoothed[i];
  return {post, walker};
}

TEST(Temporal, StillObjectsBecomeBackgroundWalkingLegsDoNot) {
  // Either check alone catches the post: the background cells after the static time, the
  // comparison with an earlier scan after the reference age, or after the startup age when
  // the filter has just started.
  struct Case {
    double static_time;
    double reference_age;
    double startup_age;
    const char* what;
  };
  const Temporal_params defaults;
  const Case cases[] = {
      {defaults.static_time, defaults.reference_age, defaults.startup_reference_age, "all"},
      {100.0, defaults.reference_age, 0.0, "earlier scan only"},
      {100.0, defaults.reference_age, defaults.startup_reference_age, "earlier scan at startup"},
      {defaults.static_time, 0.0, defaults.startup_reference_age, "background cells only"},
  };
  for (const Case& c : cases) {
    Temporal_params params;
    params.static_time = c.static_time;
    params.reference_age = c.reference_age;
    params.startup_reference_age = c.startup_age;
    const double earlier_scan = c.startup_age > 0 ? c.startup_age : c.reference_age;
    const double caught_after =
        c.reference_age > 0 ? std::min(c.static_time, earlier_scan) : c.static_time;
    Temporal_filter filter(params);
    const int scans = 25;  // 2.5 s: past the static time
    for (int k = 0; k < scans; ++k) {
      const auto [post, walker] = step(filter, scene(k));
      ASSERT_GE(post, 0) << c.what << k;
      ASSERT_GE(walker, 0) << c.what << k;
      // A new candidate starts from "not a leg": one scan is not enough to reach 1.
      if (k == 0) {
        EXPECT_DOUBLE_EQ(walker, params.new_score_weight) << c.what;
      }
      if (k >= 3) {
        EXPECT_GT(walker, 0.9) << c.what << k;
      }
      const double seen = kPeriod * k;
      if (seen < caught_after) {
        EXPECT_GT(post, 0.5) << c.what << k;
      }
      if (seen > caught_after + kPeriod) {
        EXPECT_EQ(post, 0.0) << c.what << k;
      }
    }
    // After a gap the history is gone: the post is a fresh candidate again.
    Laser_scan later = scene(scans);
    later.time += 10.0;
    EXPECT_DOUBLE_EQ(step(filter, later).first, params.new_score_weight) << c.what;
  }
}

// A still post at (2, -0.3) and a leg swinging past at x = 2.5: 0.2 m further each scan,
// its width changing as the shin turns.
Laser_scan swing_scene(int k) {
  Laser_scan s = test::empty_scan(300, -0.9, 0.00614);
  s.time = 100.0 + kPeriod * k;
  test::add_circle(s, 2.0, -0.3, 0.06);
  test::add_circle(s, 2.5, -0.2 + 0.2 * k, k % 2 ? 0.045 : 0.07);
  return s;
}

TEST(Temporal, TheEvidenceTellsASwingingLegFromAStillPost) {
  const Temporal_params params;
  Temporal_filter filter(params);
  for (int k = 0; k < 15; ++k) {
    const Laser_scan s = swing_scene(k);
    const All_candidates all(s);
    const std::vector<const Cluster*>& candidates = all.candidates;
    const std::vector<Point>& centres = all.centres;
    ASSERT_EQ(candidates.size(), 2u) << k;
    const std::vector<Temporal_evidence> evidence = filter.observe(s, candidates, centres);
    ASSERT_EQ(evidence.size(), 2u);
    ASSERT_EQ(filter.smooth({1.0, 1.0}).size(), 2u);
    const bool post_first = std::fabs(centres[0].x - 2.0) < 0.1;
    const Temporal_evidence& post = evidence[post_first ? 0 : 1];
    const Temporal_evidence& leg = evidence[post_first ? 1 : 0];
    EXPECT_NEAR(post[kPairDistance], leg[kPairDistance], 1e-6);
    if (k == 0) {
      // Nothing seen before: no previous scan, no earlier one, no predecessor.
      for (const Temporal_evidence* e : {&post, &leg}) {
        EXPECT_EQ((*e)[kPreviousShare], -1.0f);
        EXPECT_EQ((*e)[kReferenceShare], -1.0f);
        EXPECT_EQ((*e)[kBackgroundShare], 0.0f);
        EXPECT_EQ((*e)[kDisplacement], 1.0f);
        EXPECT_EQ((*e)[kWidthChange], 0.0f);
      }
      continue;
    }
    EXPECT_EQ(post[kPreviousShare], 1.0f) << k;
    EXPECT_LT(leg[kPreviousShare], 0.5f) << k;
    EXPECT_LT(post[kDisplacement], 0.02f) << k;
    EXPECT_GT(leg[kDisplacement], 0.08f) << k;
    EXPECT_NEAR(post[kWidthChange], 0.0f, 0.01f) << k;
    EXPECT_GT(std::fabs(leg[kWidthChange]), 0.02f) << k;
    EXPECT_NE(leg[kCountChange], 0.0f) << k;
    const double seen = kPeriod * k;
    if (seen > params.reference_age + kPeriod) {
      EXPECT_EQ(post[kReferenceShare], 1.0f) << k;
      EXPECT_EQ(leg[kReferenceShare], 0.0f) << k;
    }
    if (seen > params.static_time + kPeriod) {
      EXPECT_EQ(post[kBackgroundShare], 1.0f) << k;
      EXPECT_GT(post[kBackgroundAge], params.static_time) << k;
    }
    EXPECT_EQ(leg[kBackgroundShare], 0.0f) << k;
  }
}

TEST(Temporal, ThePathOfSomeoneWalkingToAndFroIsNotBackground) {
  // A leg-like object at (2, -0.3) in every other scan for 3 s, as when a person keeps
  // crossing the same spot: its cells are hit in half the scans, not nearly all.
  const Temporal_params params;
  ASSERT_GT(params.static_share, 0.5);
  Temporal_filter filter(params);
  for (int k = 0; k < 30; ++k) {
    Laser_scan s = test::empty_scan(300, -0.9, 0.00614);
    s.time = 100.0 + kPeriod * k;
    test::add_wall(s, 4.0);
    if (k % 2 == 0) test::add_circle(s, 2.0, -0.3, 0.06);
    std::vector<Point> centres;
    const std::vector<double> smoothed = smooth_all(filter, s, centres);
    for (std::size_t i = 0; i < centres.size(); ++i) {
      const bool leg = std::fabs(centres[i].x - 2.0) < 0.1;
      // The wall, hit in every scan, is background after the static time.
      if (!leg && kPeriod * k > params.static_time + kPeriod) {
        EXPECT_EQ(smoothed[i], 0.0) << k;
      }
      if (leg && k > 0) {
        EXPECT_GT(smoothed[i], 0.5) << k;
      }
    }
  }
}

// In front of a wall at 4 m, a post at (2, -0.5) there all along and a leg at x = 2.5
// walking 0.05 m a scan from y = -0.2 for `walking` scans, then standing.
double slow_walker_y(int k, int walking) { return -0.2 + 0.05 * std::min(k, walking); }

Laser_scan slow_walker_scene(int k, int walking) {
  Laser_scan s = test::empty_scan(300, -0.9, 0.00614);
  s.time = 100.0 + kPeriod * k;
  test::add_wall(s, 4.0);
  test::add_circle(s, 2.0, -0.5, 0.06);
  test::add_circle(s, 2.5, slow_walker_y(k, walking), 0.06);
  return s;
}

// The evidence of every cluster of the scan (all of them candidates), with their centres.
std::vector<Temporal_evidence> observe_all(Temporal_filter& filter, const Laser_scan& s,
                                           std::vector<Point>& centres) {
  const All_candidates all(s);
  centres = all.centres;
  std::vector<Temporal_evidence> evidence = filter.observe(s, all.candidates, centres);
  filter.smooth(std::vector<double>(all.candidates.size(), 1.0));
  return evidence;
}

// The evidence of the candidate nearest (x, y); fails the test when none is within 0.1 m.
Temporal_evidence evidence_at(const std::vector<Temporal_evidence>& evidence,
                              const std::vector<Point>& centres, double x, double y) {
  for (std::size_t i = 0; i < centres.size(); ++i)
    if (std::hypot(centres[i].x - x, centres[i].y - y) < 0.1) return evidence[i];
  ADD_FAILURE() << "no candidate at " << x << ", " << y;
  return {};
}

TEST(Temporal, ALegThatWalkedThenStoppedKeepsItsHistoryAPostNeverHadOne) {
  // In front of a wall at 4 m: a post at (2, -0.5) there all along, and a leg walking
  // 0.05 m a scan (a slow walker) from (2.5, -0.2) for 1 s, then standing for 2 s. The
  // sensor stays put (one wall does not pin its motion along the wall).
  Temporal_params params;
  params.follow_motion = false;
  Temporal_filter filter(params);
  const int walking = 10, scans = 30;
  for (int k = 0; k < scans; ++k) {
    const double leg_y = slow_walker_y(k, walking);
    const Laser_scan s = slow_walker_scene(k, walking);
    std::vector<Point> centres;
    const std::vector<Temporal_evidence> evidence = observe_all(filter, s, centres);
    const Temporal_evidence post = evidence_at(evidence, centres, 2.0, -0.5);
    const Temporal_evidence leg = evidence_at(evidence, centres, 2.5, leg_y);
    EXPECT_NEAR(post[kTrackAge], std::min(5.0, kPeriod * k), 1e-4) << k;
    EXPECT_NEAR(leg[kTrackAge], post[kTrackAge], 1e-4) << k;
    EXPECT_LT(post[kTrackTravel], 0.02f) << k;
    EXPECT_EQ(post[kSeenThrough], 0.0f) << k;
    EXPECT_EQ(post[kTrackSeenThrough], 0.0f) << k;
    if (k > 0 && k <= walking) {
      // Each scan it steps where the previous one saw the wall behind.
      EXPECT_GT(leg[kSeenThrough], 0.2f) << k;
    }
    // Standing: once the earlier scan is from after the stop too, nothing there was seen
    // through; its track remembers the walk and the free space.
    if (kPeriod * (k - walking) > params.reference_age + kPeriod) {
      EXPECT_EQ(leg[kSeenThrough], 0.0f) << k;
    }
    if (k > walking) {
      EXPECT_NEAR(leg[kTrackTravel], 0.05 * walking, 0.02) << k;
      EXPECT_GT(leg[kTrackSeenThrough], 0.2f) << k;
    }
  }
}

TEST(Temporal, WhatAnEarlierScanDidNotSeeThroughIsNotFreeSpace) {
  // A post at (2, -0.3) comes into view at scan 5: before, something nearer hid it (a box
  // at 1 m on its beams), nothing returned there (glass, a black surface), or the wall
  // behind was seen through its place (a leg stepping in).
  enum class Before { hidden, no_return, free };
  struct Case {
    Before before;
    bool seen_through;
    const char* what;
  };
  const Case cases[] = {{Before::hidden, false, "uncovered from behind a box"},
                        {Before::no_return, false, "no return before"},
                        {Before::free, true, "stepped into free space"}};
  for (const Case& c : cases) {
    Temporal_filter filter;
    for (int k = 0; k < 10; ++k) {
      Laser_scan s = test::empty_scan(300, -0.9, 0.00614);
      s.time = 100.0 + kPeriod * k;
      if (c.before != Before::no_return || k >= 5) test::add_wall(s, 4.0);
      if (k < 5 && c.before == Before::hidden) test::add_circle(s, 1.0, -0.15, 0.1);
      if (k >= 5) test::add_circle(s, 2.0, -0.3, 0.06);
      std::vector<Point> centres;
      const std::vector<Temporal_evidence> evidence = observe_all(filter, s, centres);
      if (k < 5) continue;
      const Temporal_evidence post = evidence_at(evidence, centres, 2.0, -0.3);
      if (k == 5) {
        EXPECT_EQ(post[kSeenThrough] > 0.5f, c.seen_through) << c.what;
      }
      EXPECT_EQ(post[kTrackSeenThrough] > 0.5f, c.seen_through) << c.what << k;
    }
  }
}

TEST(Temporal, AStoppedLegsScoreIsHeldUpFurnituresIsNot) {
  // The slow walker of the test above and the post, both given one score by the model until
  // the leg stops and 0 from then on (both look still): the leg's smoothed score decays with
  // the hold time, the post's at once; without the hold, or when the leg never scored as a
  // leg, both decay alike. (Both start a hair below the score: the smoothed score
  // approaches the model's.)
  const Temporal_params defaults;
  struct Case {
    double hold_time;
    double walking_score;
    bool held;
  };
  const Case cases[] = {{defaults.hold_time, 1.0, true},
                        {0.0, 1.0, false},
                        {defaults.hold_time, defaults.hold_min_score - 0.1, false}};
  for (const Case& c : cases) {
    Temporal_params params;
    params.follow_motion = false;
    params.hold_time = c.hold_time;
    Temporal_filter filter(params);
    const int walking = 10;
    for (int k = 0; k <= walking + 5; ++k) {
      const double leg_y = slow_walker_y(k, walking);
      const Laser_scan s = slow_walker_scene(k, walking);
      const All_candidates all(s);
      const std::vector<const Cluster*>& candidates = all.candidates;
      const std::vector<Point>& centres = all.centres;
      filter.observe(s, candidates, centres);
      const std::vector<double> smoothed = filter.smooth(
          std::vector<double>(candidates.size(), k <= walking ? c.walking_score : 0.0));
      if (k <= walking) continue;
      const double after = kPeriod * (k - walking);
      for (std::size_t i = 0; i < centres.size(); ++i) {
        const bool leg = std::hypot(centres[i].x - 2.5, centres[i].y - leg_y) < 0.1;
        const bool post = std::hypot(centres[i].x - 2.0, centres[i].y + 0.5) < 0.1;
        const double quick = c.walking_score * std::pow(1.0 - params.new_score_weight, k - walking);
        if (post || (leg && !c.held)) {
          EXPECT_NEAR(smoothed[i], quick, 1e-3)
              << c.hold_time << " " << c.walking_score << " " << k;
        }
        if (leg && c.held) {
          EXPECT_NEAR(smoothed[i], std::exp(-after / c.hold_time), 1e-3) << k;
        }
      }
    }
  }
}

}  // namespace
}  // namespace legs
