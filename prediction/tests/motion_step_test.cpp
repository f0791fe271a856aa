#include "motion_step.h"

#include <Eigen/Dense>

#include <crng.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// The scene's step as first written in Eigen's fixed-size matrices, which motion_step
// must reproduce bit for bit.
using Vec4 = Eigen::Matrix<double, 4, 1>;
using Mat4 = Eigen::Matrix<double, 4, 4, Eigen::RowMajor>;

void motion(double dt, double q, Mat4& F, Mat4& Q) {
  F.setIdentity();
  F(0, 2) = dt;
  F(1, 3) = dt;
  const double dt2 = dt * dt;
  const double q11 = q * dt2 * dt / 3.0;
  const double q12 = q * dt2 / 2.0;
  const double q22 = q * dt;
  Q.setZero();
  Q(0, 0) = Q(1, 1) = q11;
  Q(0, 2) = Q(2, 0) = Q(1, 3) = Q(3, 1) = q12;
  Q(2, 2) = Q(3, 3) = q22;
}

struct Sreference {
  motion_step::Vector4 propagated_state;  // pose_cov_propagation's
  motion_step::Matrix4 propagated_cov;
  motion_step::Vector4 state;  // observe's
  motion_step::Matrix4 cov;
};

Sreference reference(const motion_step::Vector4& state, const motion_step::Matrix4& cov, double dt,
                     double q, double r, double zx, double zy) {
  Sreference out;
  Mat4 F, Q;
  motion(dt, q, F, Q);
  {
    const Vec4 s = F * Eigen::Map<const Vec4>(state.data());
    const Mat4 P = F * Eigen::Map<const Mat4>(cov.data()) * F.transpose() + Q;
    Eigen::Map<Vec4>(out.propagated_state.data()) = s;
    Eigen::Map<Mat4>(out.propagated_cov.data()) = P;
  }
  out.state = state;
  out.cov = cov;
  Eigen::Map<Vec4> s(out.state.data());
  Eigen::Map<Mat4> P(out.cov.data());
  const Vec4 sp = F * s;
  const Mat4 Pp = F * P * F.transpose() + Q;
  const Eigen::Matrix2d S = Pp.topLeftCorner<2, 2>() + r * Eigen::Matrix2d::Identity();
  const Eigen::Matrix<double, 4, 2> K = Pp.leftCols<2>() * S.inverse();
  const Eigen::Vector2d innovation(zx - sp(0), zy - sp(1));
  s = sp + K * innovation;
  Mat4 I_KH = Mat4::Identity();
  I_KH.leftCols<2>() -= K;
  P = I_KH * Pp * I_KH.transpose() + r * K * K.transpose();
  return out;
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// The same double, bit for bit; any NaN matches any NaN.
bool same(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return std::memcmp(&a, &b, sizeof a) == 0;
}

template <std::size_t N>
::testing::AssertionResult same(const std::array<double, N>& mine,
                                const std::array<double, N>& eigen) {
  for (std::size_t k = 0; k < N; ++k) {
    if (!same(mine[k], eigen[k])) {
      return ::testing::AssertionFailure()
             << "entry " << k << ": " << mine[k] << " against " << eigen[k];
    }
  }
  return ::testing::AssertionSuccess();
}

struct Scase {
  motion_step::Vector4 state;
  motion_step::Matrix4 cov;
  double dt, q, r, zx, zy;
};

// Steps of every kind: covariances as the filter makes them (axes uncoupled, exact zeros
// between them) and arbitrary ones of all scales, time steps from zero to overflowing,
// signed zeros, ties, singular innovation covariances, infinities and NaNs anywhere.
std::vector<Scase> cases() {
  const double specials[] = {0.0, -0.0, 1.0, -1.0, 1e-310, 1e300, -1e300, kInf, -kInf, kNaN};
  const double steps[] = {0.0, 1e-300, 0.05, 0.1, 0.4, 1.0, 1e100, 1e200, kInf, -0.1};
  Crng random(5);
  std::vector<Scase> all;
  for (int k = 0; k < 6000; ++k) {
    Scase c{};
    const double scale = std::exp(random.uniform(-30.0, 30.0));
    for (double& v : c.state) v = scale * random.uniform(-1.0, 1.0);
    for (double& v : c.cov) v = scale * random.uniform(-1.0, 1.0);
    if (k % 2 == 0) {
      // As the filter keeps it: per axis a symmetric positive definite block, zeros across.
      c.cov = {};
      for (int axis = 0; axis < 2; ++axis) {
        const double p = scale * random.uniform(0.0, 1.0);
        const double v = scale * random.uniform(0.0, 1.0);
        const double pv = std::sqrt(p * v) * random.uniform(-1.0, 1.0);
        c.cov[5 * axis] = p;
        c.cov[10 + 5 * axis] = v;
        c.cov[2 + 5 * axis] = c.cov[8 + 5 * axis] = pv;
      }
    }
    if (k % 5 == 0) c.cov[5] = c.cov[0];          // equal variances
    if (k % 11 == 0) c.cov[1] = c.cov[4] = -0.0;  // signed zeros across the axes
    if (k % 13 == 0) c.cov = {};                  // all zero: S is r I
    c.dt = k % 3 == 0 ? steps[random.below(10)] : random.uniform(0.0, 2.0);
    c.q = k % 7 == 0 ? specials[random.below(10)] : random.uniform(0.0, 10.0);
    c.r = k % 9 == 0 ? specials[random.below(10)] : random.uniform(0.0, 0.01);
    if (k % 17 == 0) c.r = -c.cov[0];  // singular S
    c.zx = c.state[0] + random.uniform(-1.0, 1.0);
    c.zy = c.state[1] + random.uniform(-1.0, 1.0);
    if (k % 4 == 1) {
      // One special value anywhere.
      double* slots[] = {&c.cov[random.below(16)], &c.state[random.below(4)], &c.zx, &c.dt};
      *slots[random.below(4)] = specials[random.below(10)];
    }
    all.push_back(c);
  }
  return all;
}

TEST(MotionStep, RoundsLikeTheEigenFormulation) {
  for (const Scase& c : cases()) {
    const Sreference e = reference(c.state, c.cov, c.dt, c.q, c.r, c.zx, c.zy);
    const motion_step::Vector4 s = motion_step::predicted_state(c.state, c.dt);
    const motion_step::Matrix4 Pp = motion_step::predicted_covariance(c.cov, c.dt, c.q);
    ASSERT_TRUE(same(s, e.propagated_state)) << "predicted state, dt " << c.dt;
    ASSERT_TRUE(same(Pp, e.propagated_cov)) << "predicted covariance, dt " << c.dt;
    const motion_step::Gain K = motion_step::gain(Pp, c.r);
    ASSERT_TRUE(same(motion_step::updated_state(s, K, c.zx, c.zy), e.state))
        << "updated state, dt " << c.dt << " r " << c.r;
    ASSERT_TRUE(same(motion_step::updated_covariance(Pp, K, c.r), e.cov))
        << "updated covariance, dt " << c.dt << " r " << c.r;
  }
}

// Many steps in a row, as a person seen at a steady rate goes through them: every
// covariance the filter itself reaches, not only random ones.
TEST(MotionStep, FollowsTheEigenFormulationOverAWalk) {
  for (const double dt : {0.0, 0.05, 0.1, 0.4}) {
    motion_step::Vector4 state{1.0, -2.0, 0.0, 0.0};
    motion_step::Matrix4 cov{};
    cov[0] = cov[5] = 0.003;
    cov[10] = cov[15] = 1.0;
    for (int k = 1; k <= 200; ++k) {
      const double zx = 1.0 + 1.2 * dt * k, zy = -2.0 + 0.3 * std::sin(0.1 * k);
      const Sreference e = reference(state, cov, dt, 4.0, 0.003, zx, zy);
      const motion_step::Matrix4 Pp = motion_step::predicted_covariance(cov, dt, 4.0);
      const motion_step::Gain K = motion_step::gain(Pp, 0.003);
      state = motion_step::updated_state(motion_step::predicted_state(state, dt), K, zx, zy);
      cov = motion_step::updated_covariance(Pp, K, 0.003);
      ASSERT_TRUE(same(state, e.state)) << "dt " << dt << " step " << k;
      ASSERT_TRUE(same(cov, e.cov)) << "dt " << dt << " step " << k;
    }
  }
}

}  // namespace
