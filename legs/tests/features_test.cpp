#include <legs/features.h>

#include "scan_builder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace legs {
namespace {

constexpr double kIncrement = 0.00614;

Cluster only_cluster(const Laser_scan& s) {
  const std::vector<Cluster> clusters = segment(s);
  EXPECT_EQ(clusters.size(), 1u);
  return clusters.empty() ? Cluster{} : clusters.front();
}

TEST(Features, PerfectCircleIsFoundAsOne) {
  // A leg: radius 0.06 m, 1.5 m ahead, nothing behind it.
  Laser_scan s = test::empty_scan(200, -0.6, kIncrement);
  test::add_circle(s, 1.5, 0.0, 0.06);
  const Cluster c = only_cluster(s);
  const Feature_vector f = compute_features(c);
  EXPECT_NEAR(f[kCircleRadius], 0.06, 1e-3);
  EXPECT_NEAR(f[kCircleResidual], 0.0, 1e-4);
  EXPECT_GT(f[kLineResidual], 0.005);  // visibly bent
  // The centre is behind the visible arc, by almost a radius.
  EXPECT_GT(f[kCircleDepth], 0.03);
  EXPECT_LT(f[kCircleDepth], 0.06);
  EXPECT_GT(f[kWidth], 0.10);  // the visible arc's ends are a little short of the diameter
  EXPECT_LE(f[kWidth], 0.12);
  EXPECT_EQ(f[kPointCount], static_cast<float>(c.points.size()));
  // Every inner point sees the two ends under an obtuse angle (it would be pi/2 on a full
  // semicircle), and the curvature is one over the radius.
  EXPECT_GT(f[kMeanInscribedAngle], 1.6);
  EXPECT_LT(f[kMeanInscribedAngle], 2.6);
  EXPECT_NEAR(f[kMeanCurvature], 1.0 / 0.06, 3.0);
  // Nothing beyond: the neighbours are at range_max.
  EXPECT_FLOAT_EQ(f[kJumpBefore], static_cast<float>(kMaxJump));
}

TEST(Features, StraightWallIsALine) {
  Laser_scan s = test::empty_scan(100, -0.3, kIncrement);
  test::add_wall(s, 2.0);
  const Feature_vector f = compute_features(only_cluster(s));
  EXPECT_NEAR(f[kLineResidual], 0.0, 1e-5);
  EXPECT_FLOAT_EQ(f[kCircleRadius], static_cast<float>(kMaxRadius));
  EXPECT_NEAR(f[kMeanCurvature], 0.0, 0.05);
  EXPECT_NEAR(f[kMeanInscribedAngle], test::kPi, 1e-3);
  EXPECT_NEAR(f[kInscribedAngleSpread], 0.0, 1e-3);
  EXPECT_NEAR(f[kAspect], 0.0, 1e-3);
  EXPECT_NEAR(f[kWidth], 2.0 * 2.0 * std::tan(0.3), 0.02);
  EXPECT_NEAR(f[kBoundaryLength], f[kWidth], 1e-4);  // no detours along a line
  // The outline's steps are even but for its last, which ends at the wall's last point.
  EXPECT_NEAR(f[kBoundaryRegularity], 0.0, 0.01);
}

TEST(Features, RangeNoiseOnANearLegLeavesItsOutline) {
  // A leg 0.7 m ahead (radius 0.065 m, about 30 beams) with and without +-1 cm of range
  // noise, alternating, the worst zigzag: through every point the noise alone would make
  // the path nearly four times as long and its curvature fivefold; along the outline it
  // stays close.
  const auto features_at = [](float noise) {
    Laser_scan s = test::empty_scan(400, -0.6, kIncrement);
    test::add_circle(s, 0.7, 0.0, 0.065);
    for (std::size_t i = 0; i < s.ranges.size(); ++i)
      if (std::isfinite(s.ranges[i])) s.ranges[i] += i % 2 ? noise : -noise;
    return compute_features(only_cluster(s));
  };
  const Feature_vector clean = features_at(0.0f), noisy = features_at(0.01f);
  EXPECT_GT(clean[kPointCount], 25);
  EXPECT_NEAR(noisy[kBoundaryLength], clean[kBoundaryLength], 0.3 * clean[kBoundaryLength]);
  EXPECT_NEAR(noisy[kMeanCurvature], clean[kMeanCurvature], 2.0 * clean[kMeanCurvature]);
  EXPECT_NEAR(noisy[kMeanInscribedAngle], clean[kMeanInscribedAngle], 0.3);
}

TEST(Features, TinyAndDegenerateClustersAreFinite) {
  struct Case {
    std::vector<Point> points;
    const char* what;
  };
  const Case cases[] = {
      {{{1, 0}}, "one point"},
      {{{1, 0}, {1, 0.01}}, "two points"},
      {{{1, 0}, {1, 0}, {1, 0}}, "three equal points"},
      {{{1e6, 0}, {1e6, 1}, {1e6 + 1, 2}}, "far away"},
  };
  for (const Case& c : cases) {
    Cluster cluster;
    cluster.points = c.points;
    for (const Point& p : c.points)
      cluster.ranges.push_back(static_cast<float>(std::hypot(p.x, p.y)));
    cluster.last_beam = static_cast<int>(c.points.size()) - 1;
    const Feature_vector f = compute_features(cluster);
    for (int k = 0; k < kFeatureCount; ++k)
      EXPECT_TRUE(std::isfinite(f[k])) << c.what << ": " << feature_name(k);
  }
  const Feature_vector none = compute_features(Cluster{});
  for (float v : none) EXPECT_EQ(v, 0.0f);
}

}  // namespace
}  // namespace legs
