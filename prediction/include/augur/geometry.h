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
      : Spose(x_, y_, time_stamp_, theta_, v_, w_),
        cov_xx(cov_xx_),
        cov_yy(cov_yy_),
        cov_xy(cov_xy_) {}

  // Weight of the other pose's covariance in cov_dist.
  static constexpr double kOtherCovarianceWeight = 0.1;
  // Relative margin of cov_dist_may_be_below, far above the rounding it has to cover.
  static constexpr double kGateMargin = 1.0 + 1e-9;

  // Mahalanobis distance from this pose (a prediction) to the other (a measurement):
  // sqrt(d^T (C_this + w C_other)^-1 d) with w = kOtherCovarianceWeight. Not symmetric:
  // association passes every detection with a nominal unit covariance, which overstates a
  // laser people detector's error (a few centimetres) tenfold; at full weight it would
  // drown the prediction's own uncertainty and make every gate a circle of about the gate
  // in metres. Zero for equal positions, smaller when closer or more uncertain. Returns
  // +infinity when a position or covariance is not finite or the weighted sum is not
  // positive definite, so the result never passes a "strictly less than" gate by accident.
  double cov_dist(const Spose_cov& other) const;

  // False only when cov_dist(other) is certainly not below gate, found without its
  // division and square root, so that a caller gating a crowd can skip most pairs. True
  // says nothing: call cov_dist for the distance.
  bool cov_dist_may_be_below(const Spose_cov& other, double gate) const;

 private:
  // The pieces of cov_dist's quadratic form: the offset and the weighted covariance sum.
  struct Distance_terms {
    double dx, dy, sxx, syy, sxy, det;
    double numerator() const { return syy * dx * dx - 2.0 * sxy * dx * dy + sxx * dy * dy; }
  };
  Distance_terms distance_terms(const Spose_cov& other) const;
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

// Inline definitions: a tracker calls these once per detection and track.

inline Spose_cov::Distance_terms Spose_cov::distance_terms(const Spose_cov& other) const {
  constexpr double w = kOtherCovarianceWeight;
  Distance_terms t;
  t.dx = x - other.x;
  t.dy = y - other.y;
  t.sxx = cov_xx + w * other.cov_xx;
  t.syy = cov_yy + w * other.cov_yy;
  t.sxy = cov_xy + w * other.cov_xy;
  t.det = t.sxx * t.syy - t.sxy * t.sxy;
  return t;
}

inline double Spose_cov::cov_dist(const Spose_cov& other) const {
  const Distance_terms t = distance_terms(other);
  // The negated test also rejects NaN.
  if (!(std::isfinite(t.dx) && std::isfinite(t.dy) && std::isfinite(t.det) && t.sxx > 0.0 &&
        t.det > 0.0)) {
    return std::numeric_limits<double>::infinity();
  }
  // d^T S^-1 d with the closed-form inverse of the 2x2 S.
  const double q = t.numerator() / t.det;
  // q is never -0.0, so this is fmax(q, 0.0) (NaN included) without a library call.
  return std::sqrt(q > 0.0 ? q : 0.0);
}

inline bool Spose_cov::cov_dist_may_be_below(const Spose_cov& other, double gate) const {
  const Distance_terms t = distance_terms(other);
  // cov_dist >= gate when numerator / det > gate^2; the margin covers the few roundings
  // between the two forms, and a bound that is not a normal number decides nothing.
  const double bound = t.det * (gate * gate) * kGateMargin;
  if (!(bound >= std::numeric_limits<double>::min())) return true;
  return !(t.numerator() > bound);
}
