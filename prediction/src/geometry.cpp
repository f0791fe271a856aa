#include <augur/geometry.h>

#include <cmath>
#include <limits>

double Spose_cov::cov_dist(const Spose_cov& other) const {
  const double dx = x - other.x;
  const double dy = y - other.y;
  constexpr double w = kOtherCovarianceWeight;
  const double sxx = cov_xx + w * other.cov_xx;
  const double syy = cov_yy + w * other.cov_yy;
  const double sxy = cov_xy + w * other.cov_xy;
  const double det = sxx * syy - sxy * sxy;
  // The negated test also rejects NaN.
  if (!(std::isfinite(dx) && std::isfinite(dy) && std::isfinite(det) && sxx > 0.0 && det > 0.0)) {
    return std::numeric_limits<double>::infinity();
  }
  // d^T S^-1 d with the closed-form inverse of the 2x2 S.
  const double q = (syy * dx * dx - 2.0 * sxy * dx * dy + sxx * dy * dy) / det;
  return std::sqrt(std::fmax(q, 0.0));
}
