#include <legs/scan_matching.h>

#include "scan_builder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace legs {
namespace {

// A room corner with a pillar: enough structure to fix all three degrees of freedom.
// A scanner never hits the same spots twice: `phase` (0..1) shifts the samples along.
std::vector<Point> room(const Pose2& sensor, double phase) {
  // The room's points in its own frame, then seen from the sensor at `sensor`.
  constexpr double kStep = 0.03;
  std::vector<Point> world;
  for (double x = 0.5 + phase * kStep; x <= 5.0; x += kStep) world.push_back({x, 2.0});
  for (double y = -2.0 + phase * kStep; y <= 2.0; y += kStep) world.push_back({5.0, y});
  for (double a = phase * 0.2; a < 2 * test::kPi; a += 0.2)
    world.push_back({2.5 + 0.2 * std::cos(a), -0.5 + 0.2 * std::sin(a)});
  const Pose2 to_sensor = sensor.inverse();
  std::vector<Point> seen;
  for (const Point& p : world) seen.push_back(to_sensor.apply(p));
  return seen;
}

TEST(ScanMatching, RecoversTheSensorsMotionBetweenScans) {
  struct Case {
    Pose2 motion;
    const char* what;
  };
  const Case cases[] = {
      {{0, 0, 0}, "standing still"},
      {{0.08, 0.0, 0.0}, "driving ahead"},
      {{0.05, -0.03, 0.04}, "driving and turning"},
      {{0.0, 0.0, -0.03}, "turning on the spot"},
  };
  const Pose2 start{0.3, -0.2, 0.1};
  for (const Case& c : cases) {
    const Pose2 next = start.compose(c.motion);
    const Pose2 found = match_scans(room(start, 0.0),
                                    room(next, c.motion.x == 0 && c.motion.theta == 0 ? 0.0 : 0.5));
    // Samples that never coincide leave a little error along the walls: it must recover most
    // of the motion (a wrong sign or axis would double it), and stand still exactly.
    const double shift = std::hypot(found.x - c.motion.x, found.y - c.motion.y);
    const double turn = std::fabs(found.theta - c.motion.theta);
    const double moved = std::hypot(c.motion.x, c.motion.y);
    EXPECT_LE(shift, 0.3 * moved + 0.03) << c.what;
    EXPECT_LE(turn, 0.5 * std::fabs(c.motion.theta) + 0.01) << c.what;
    if (moved == 0 && c.motion.theta == 0) {
      EXPECT_NEAR(found.x, 0.0, 1e-9);
      EXPECT_NEAR(found.theta, 0.0, 1e-9);
    }
  }
}

TEST(ScanMatching, PosesComposeAndInvert) {
  const Pose2 a{1.0, -2.0, 0.7}, b{-0.3, 0.4, -1.1};
  const Point p{0.25, 1.5};
  const Point via = a.apply(b.apply(p)), direct = a.compose(b).apply(p);
  EXPECT_NEAR(via.x, direct.x, 1e-12);
  EXPECT_NEAR(via.y, direct.y, 1e-12);
  const Point back = a.inverse().apply(a.apply(p));
  EXPECT_NEAR(back.x, p.x, 1e-12);
  EXPECT_NEAR(back.y, p.y, 1e-12);
}

TEST(ScanMatching, TooFewPairsKeepTheGuess) {
  const Pose2 guess{0.1, 0.2, 0.3};
  const std::vector<Point> few = {{1, 1}, {1, 1.05}};
  const Pose2 found = match_scans(few, few, guess);
  EXPECT_EQ(found.x, guess.x);
  EXPECT_EQ(found.theta, guess.theta);
  EXPECT_EQ(match_scans({}, few, guess).y, guess.y);
}

}  // namespace
}  // namespace legs
