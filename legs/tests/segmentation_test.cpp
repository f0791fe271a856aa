#include <legs/segmentation.h>

#include "scan_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace legs {
namespace {

using test::add_circle;
using test::add_wall;
using test::empty_scan;

constexpr double kIncrement = 0.00614;  // rad: the bags' beam spacing

int beam_of(const Laser_scan& s, double x, double y) {
  return static_cast<int>(std::lround((std::atan2(y, x) - s.angle_min) / s.angle_increment));
}

TEST(Segmentation, TwoLegsBeforeAWallAreThreeClusters) {
  Laser_scan s = empty_scan(300, -0.9, kIncrement);
  add_wall(s, 4.0);
  add_circle(s, 2.0, -0.15, 0.06);
  add_circle(s, 2.0, 0.15, 0.06);
  const std::vector<Cluster> clusters = segment(s);
  // Wall, leg, wall, leg, wall: the legs cut the wall into three pieces.
  ASSERT_EQ(clusters.size(), 5u);
  for (int leg : {1, 3}) {
    const Cluster& c = clusters[static_cast<std::size_t>(leg)];
    const double y = leg == 1 ? -0.15 : 0.15;
    EXPECT_NEAR(c.first_beam, beam_of(s, 2.0, y - 0.06 * 2.0 / 2.0), 2) << leg;
    EXPECT_LE(c.points.size(), 12u);
    EXPECT_GE(c.points.size(), 8u);
    for (const Point& p : c.points) EXPECT_NEAR(std::hypot(p.x - 2.0, p.y - y), 0.06, 1e-4);
    // The wall behind is about 2 m farther on both sides.
    EXPECT_NEAR(c.range_before - c.ranges.front(), 2.0, 0.1);
    EXPECT_NEAR(c.range_after - c.ranges.back(), 2.0, 0.1);
  }
  EXPECT_EQ(clusters[0].first_beam, 0);
  EXPECT_EQ(clusters[4].last_beam, 299);
  std::size_t points = 0;
  for (const Cluster& c : clusters) points += c.points.size();
  EXPECT_EQ(points, 300u);
}

TEST(Segmentation, NoReturnsSplitOnlyBeyondTheAllowedGap) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    std::vector<int> holes;  // k-th entry: beam entry + k has no return, inside one wall
    const char* what;
    std::size_t clusters;
  };
  const Case cases[] = {
      {{}, "no hole", 1},
      {{40}, "one missing beam is bridged", 1},
      {std::vector<int>(30, 40), "thirty missing beams are bridged", 1},
      {std::vector<int>(31, 40), "thirty-one missing beams split", 2},
  };
  for (const Case& c : cases) {
    // At 0.5 m, 31 beams span 0.1 m: within the jump distance, so only the count splits.
    Laser_scan s = empty_scan(100, -0.3, kIncrement);
    add_wall(s, 0.5);
    for (std::size_t k = 0; k < c.holes.size(); ++k) {
      // Each way of not returning: NaN, below range_min, at range_max.
      const float values[] = {nan, 0.0f, static_cast<float>(s.range_max)};
      s.ranges[static_cast<std::size_t>(c.holes[k]) + k] = values[k % 3];
    }
    EXPECT_EQ(segment(s).size(), c.clusters) << c.what;
  }
}

TEST(Segmentation, JumpDistanceGrowsWithRange) {
  // Two walls 0.15 m apart in depth: two objects at 1 m (jump 0.13 m), one at 12 m, where
  // the beams are 7 cm apart and three spacings make a jump of 0.22 m.
  for (double distance : {1.0, 12.0}) {
    Laser_scan s = empty_scan(100, -0.3, kIncrement, 20.0);
    add_wall(s, distance);
    for (std::size_t i = 50; i < 100; ++i) {
      const double c = std::cos(s.angle_min + static_cast<double>(i) * kIncrement);
      s.ranges[i] = static_cast<float>((distance + 0.15) / c);
    }
    EXPECT_EQ(segment(s).size(), distance < 2 ? 2u : 1u) << distance;
  }
}

// Near the sensor the beams are millimetres apart and with jump_near_spacings the jump
// distance shrinks with them: two legs 8 cm apart at 0.6 m, or a leg 8 cm before a wall,
// are two clusters, which the fixed 0.13 m joins; a leg with a few no-return beams across
// it stays whole.
TEST(Segmentation, JumpDistanceShrinksNearTheSensor) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    bool wall;          // a wall 0.08 m behind the leg's sides
    bool second_leg;    // a second leg beside the first, 0.08 m apart
    int holes;          // no-return beams across the first leg
    std::size_t near;   // clusters with 20 beam spacings near the sensor
    std::size_t fixed;  // with the fixed jump distance (the default)
  };
  const Case cases[] = {
      {"two legs, nothing behind", false, true, 0, 2, 1},
      {"a leg before a wall", true, false, 0, 3, 1},
      {"a leg with three no-returns", false, false, 3, 1, 1},
  };
  constexpr double kRange = 0.6, kRadius = 0.06, kGap = 0.08;
  for (const Case& c : cases) {
    Laser_scan s = empty_scan(200, -0.6, kIncrement);
    if (c.wall) add_wall(s, kRange + kGap);
    add_circle(s, kRange, -(kRadius + kGap / 2), kRadius);
    if (c.second_leg) add_circle(s, kRange, kRadius + kGap / 2, kRadius);
    const int centre = beam_of(s, kRange, -(kRadius + kGap / 2));
    for (int k = 0; k < c.holes; ++k) s.ranges[static_cast<std::size_t>(centre + k)] = nan;
    Segmentation_params near;
    near.jump_near_spacings = 20;
    EXPECT_EQ(segment(s, near).size(), c.near) << c.what;
    EXPECT_EQ(segment(s).size(), c.fixed) << c.what;
  }
}

TEST(Segmentation, DegenerateScansGiveNoClusters) {
  EXPECT_TRUE(segment(Laser_scan{}).empty());
  Laser_scan s = empty_scan(10, std::numeric_limits<double>::quiet_NaN(), kIncrement);
  s.ranges.assign(10, 1.0f);
  EXPECT_TRUE(segment(s).empty());
}

}  // namespace
}  // namespace legs
