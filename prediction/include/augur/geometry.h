#pragma once
// Geometry records shared by the prediction scene and its clients.

#include <cmath>
#include <limits>

namespace augur_defaults {
// A default pose carries a unit, non-singular covariance so that anything which
// inverts it stays finite.
constexpr double kDefaultVariance = 1.0;
}  // namespace augur_defaults

class Spoint {
 public:
  double x;
  double y;
  double time_stamp;

  Spoint() : x(0.0), y(0.0), time_stamp(0.0) {}
  Spoint(double x_, double y_, double time_stamp_) : x(x_), y(y_), time_stamp(time_stamp_) {}
};

class Spose : public Spoint {
 public:
  double theta;  // heading, radians
  double v;      // speed along the heading
  double w;      // turn rate

  Spose() : theta(0.0), v(0.0), w(0.0) {}
  Spose(double x_, double y_, double time_stamp_, double theta_, double v_, double w_)
      : Spoint(x_, y_, time_stamp_), theta(theta_), v(v_), w(w_) {}
};

class Spose_cov : public Spose {
 public:
  // Relative margin of cov_dist_may_be_below, far above the rounding it has to cover.
  static constexpr double kGateMargin = 1.0 + 1e-9;

  double cov_xx;
  double cov_yy;
  double cov_xy;

  // At the origin with unit position covariance.
  Spose_cov()
      : cov_xx(augur_defaults::kDefaultVariance),
        cov_yy(augur_defaults::kDefaultVariance),
        cov_xy(0.0) {}
  Spose_cov(double x_, double y_, double time_stamp_, double theta_, double v_, double w_,
            double cov_xx_, double cov_yy_, double cov_xy_)
      : Spose(x_, y_, time_stamp_, theta_, v_, w_), cov_xx(cov_xx_), cov_yy(cov_yy_), cov_xy(cov_xy_) {}

  // Mahalanobis distance between the two positions under the sum of their position
  // covariances: sqrt(d^T (C_this + C_other)^-1 d). Zero for equal positions, symmetric,
  // smaller when closer or more uncertain. Returns +infinity when a position or covariance
  // is not finite or the summed covariance is not positive definite, so the result never
  // passes a "strictly less than" gate by accident.
  // False only when cov_dist(other) is certainly not below gate, found without its
  // division and square root, so that a caller gating a crowd can skip most pairs. True
  // says nothing: call cov_dist for the distance.
  bool cov_dist_may_be_below(const Spose_cov& other, double gate) const {
    const double dx = x - other.x;
    const double dy = y - other.y;
    const double sxx = cov_xx + other.cov_xx;
    const double syy = cov_yy + other.cov_yy;
    const double sxy = cov_xy + other.cov_xy;
    const double det = sxx * syy - sxy * sxy;
    // The numerator of cov_dist's quadratic form, computed exactly as there.
    const double num = syy * dx * dx - 2.0 * sxy * dx * dy + sxx * dy * dy;
    // cov_dist >= gate when num / det > gate^2; the margin covers the few roundings
    // between the two forms, and a bound that is not a normal number decides nothing.
    const double bound = det * (gate * gate) * kGateMargin;
    if (!(bound >= std::numeric_limits<double>::min())) return true;
    return !(num > bound);
  }

  // Inline: a tracker calls it once per detection and track.
  double cov_dist(const Spose_cov& other) const {
    const double dx = x - other.x;
    const double dy = y - other.y;
    const double sxx = cov_xx + other.cov_xx;
    const double syy = cov_yy + other.cov_yy;
    const double sxy = cov_xy + other.cov_xy;
    const double det = sxx * syy - sxy * sxy;
    // The negated test also rejects NaN.
    if (!(std::isfinite(dx) && std::isfinite(dy) && std::isfinite(det) && sxx > 0.0 && det > 0.0)) {
      return std::numeric_limits<double>::infinity();
    }
    // d^T S^-1 d with the closed-form inverse of the 2x2 S.
    const double q = (syy * dx * dx - 2.0 * sxy * dx * dy + sxx * dy * dy) / det;
    // q is never -0.0, so this is fmax(q, 0.0) (NaN included) without a library call.
    return std::sqrt(q > 0.0 ? q : 0.0);
  }
};

class SdetectionObservation {
 public:
  int id;
  double time_stamp;
  double x;
  double y;
  double vx;
  double vy;

  SdetectionObservation() : id(0), time_stamp(0.0), x(0.0), y(0.0), vx(0.0), vy(0.0) {}
  SdetectionObservation(int id_, double time_stamp_, double x_, double y_, double vx_, double vy_)
      : id(id_), time_stamp(time_stamp_), x(x_), y(y_), vx(vx_), vy(vy_) {}
};
