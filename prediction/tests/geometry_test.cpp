#include <augur/geometry.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

Spose_cov at(double x, double y, double cxx = 1.0, double cyy = 1.0, double cxy = 0.0) {
  return Spose_cov(x, y, 0.0, 0.0, 0.0, 0.0, cxx, cyy, cxy);
}

TEST(GeometryRecords, ConstructorsSetFieldsInOrder) {
  const Spoint p(1.0, 2.0, 3.0);
  EXPECT_EQ(p.x, 1.0);
  EXPECT_EQ(p.y, 2.0);
  EXPECT_EQ(p.time_stamp, 3.0);

  const Spose_cov c(1, 2, 3, 4, 5, 6, 7, 8, 9);
  EXPECT_EQ(c.time_stamp, 3);
  EXPECT_EQ(c.theta, 4);
  EXPECT_EQ(c.v, 5);
  EXPECT_EQ(c.w, 6);
  EXPECT_EQ(c.cov_xx, 7);
  EXPECT_EQ(c.cov_yy, 8);
  EXPECT_EQ(c.cov_xy, 9);

  const SdetectionObservation o(7, 1.5, 2.0, 3.0, 4.0, 5.0);
  EXPECT_EQ(o.id, 7);
  EXPECT_EQ(o.time_stamp, 1.5);
  EXPECT_EQ(o.x, 2.0);
  EXPECT_EQ(o.y, 3.0);
  EXPECT_EQ(o.vx, 4.0);
  EXPECT_EQ(o.vy, 5.0);
}

TEST(GeometryRecords, DefaultsAreZeroWithUnitCovariance) {
  const Spoint p;
  EXPECT_EQ(p.x, 0.0);
  EXPECT_EQ(p.y, 0.0);
  const Spose_cov c;
  EXPECT_EQ(c.x, 0.0);
  EXPECT_EQ(c.time_stamp, 0.0);
  EXPECT_EQ(c.cov_xx, 1.0);
  EXPECT_EQ(c.cov_yy, 1.0);
  EXPECT_EQ(c.cov_xy, 0.0);
  // Non-singular: a distance to it is finite.
  EXPECT_TRUE(std::isfinite(c.cov_dist(Spose_cov())));
}

TEST(CovDist, IsMahalanobisUnderWeightedSum) {
  // Unit covariances sum to (1 + w) I, so the distance is |d| / sqrt(1 + w).
  const double w = Spose_cov::kOtherCovarianceWeight;
  EXPECT_DOUBLE_EQ(at(0, 0).cov_dist(at(3, 4)), 5.0 / std::sqrt(1.0 + w));
  EXPECT_EQ(at(1.5, -2).cov_dist(at(1.5, -2)), 0.0);
  // Correlated covariances: sqrt(d^T (A + w B)^-1 d) worked out by hand.
  const Spose_cov a = at(1.0, 2.0, 0.3, 0.2, 0.05);
  const Spose_cov b = at(1.4, 1.5, 1.0, 2.0, 0.5);
  const double sxx = 0.3 + w * 1.0, syy = 0.2 + w * 2.0, sxy = 0.05 + w * 0.5;
  const double dx = -0.4, dy = 0.5;
  const double q = (syy * dx * dx - 2.0 * sxy * dx * dy + sxx * dy * dy) / (sxx * syy - sxy * sxy);
  EXPECT_NEAR(a.cov_dist(b), std::sqrt(q), 1e-12);
  // The other's covariance weighs less: the larger one (b's) widens more on this side.
  EXPECT_GT(a.cov_dist(b), b.cov_dist(a));
  // Smaller when more uncertain, on either side.
  EXPECT_LT(at(0, 0, 4.0, 4.0).cov_dist(at(1, 1)), at(0, 0).cov_dist(at(1, 1)));
  EXPECT_LT(at(0, 0).cov_dist(at(1, 1, 4.0, 4.0)), at(0, 0).cov_dist(at(1, 1)));
}

TEST(CovDist, DegenerateInputNeverPassesAGate) {
  const struct {
    const char* what;
    Spose_cov a;
  } cases[] = {
      {"NaN position", at(kNaN, 0)},
      {"infinite position", at(kInf, 0)},
      {"NaN covariance", at(0, 0, kNaN, 1.0)},
      {"singular sum", at(0, 0, -1.0, -1.0)},
      {"indefinite sum", at(0, 0, 1.0, 1.0, 5.0)},
  };
  // On the other side a covariance counts w times, so the degenerate ones are 1/w larger.
  const double k = 1.0 / Spose_cov::kOtherCovarianceWeight;
  for (const auto& c : cases) {
    EXPECT_EQ(c.a.cov_dist(at(0.5, 0.5)), kInf) << c.what;
    const Spose_cov other = at(c.a.x, c.a.y, k * c.a.cov_xx, k * c.a.cov_yy, k * c.a.cov_xy);
    EXPECT_EQ(at(0.5, 0.5).cov_dist(other), kInf) << c.what;
  }
}

// The pre-check may only rule out pairs that cov_dist itself puts at or beyond the gate;
// pairs right at the gate, where rounding decides, are the ones that matter.
TEST(CovDist, PreCheckNeverRulesOutAPairBelowTheGate) {
  std::uint64_t state = 12345;
  const auto uniform = [&state](double lo, double hi) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return lo + (hi - lo) * static_cast<double>(state >> 11) * 0x1.0p-53;
  };
  int checked_near_gate = 0;
  for (int i = 0; i < 200000; ++i) {
    const double c = uniform(1e-4, 2.0);
    const Spose_cov track =
        at(uniform(-5, 5), uniform(-5, 5), c, uniform(1e-4, 2.0), uniform(-0.5, 0.5) * c);
    const Spose_cov detection = at(track.x + uniform(-3, 3), track.y + uniform(-3, 3));
    const double d = track.cov_dist(detection);
    // Gates just above, at and below the distance, and a spread of others.
    for (double gate : {std::nextafter(d, kInf), d, std::nextafter(d, 0.0), uniform(0.0, 4.0)}) {
      if (d < gate) {
        ASSERT_TRUE(track.cov_dist_may_be_below(detection, gate)) << "d " << d << " gate " << gate;
        ++checked_near_gate;
      }
    }
  }
  EXPECT_GT(checked_near_gate, 200000);
  // Degenerate gates and inputs are left to cov_dist.
  const Spose_cov track = at(0.0, 0.0);
  EXPECT_TRUE(track.cov_dist_may_be_below(at(0.5, 0.0), kInf));
  EXPECT_TRUE(track.cov_dist_may_be_below(at(0.5, 0.0), kNaN));
  EXPECT_TRUE(track.cov_dist_may_be_below(at(0.5, 0.0), 1e-200));
  EXPECT_TRUE(track.cov_dist_may_be_below(at(kNaN, 0.0), 1.0));
  // And far pairs are ruled out, which is its purpose.
  EXPECT_FALSE(track.cov_dist_may_be_below(at(10.0, 0.0), 1.0));
}

}  // namespace
