/*
 * Reduces a cluster to a fixed vector of numbers describing its size, shape and surroundings.
 * Scatter about the centroid gives the extents, a circle fit gives the roundness, and a thinned
 * outline gives length, curvature and angles. The points must be in scan order, because widths,
 * steps and angles depend on the first and last points and on neighbours. Where a quantity has no
 * solution, a fixed fallback takes its place.
 */
#include <legs/features.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace legs {
namespace {

constexpr double kPi = 3.14159265358979323846;
// Below this determinant, relative to the squared scatter, the points are collinear and
// the circle fit has no solution.
constexpr double kSingularFit = 1e-12;
// A wall seen almost along its length is this much wider than it looks, or more.
constexpr double kMaxObliqueness = 20.0;

// A NaN comes out as limit, because std::min keeps its first argument when the comparison fails;
// to_feature therefore tests for NaN before it clips.
double clip(double v, double limit) { return std::max(-limit, std::min(limit, v)); }

// A double as a feature: converting a value beyond float's range is undefined, so points
// however far away give the largest float instead.
float to_feature(double v) {
  constexpr double kLargest = std::numeric_limits<float>::max();
  return std::isnan(v) ? 0.0f : static_cast<float>(clip(v, kLargest));
}

double distance(const Point& a, const Point& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The defaults are the answer for a failed fit: the largest radius, as for a flat surface, and a
// centre that must not be used unless valid is set.
struct Circle {
  double cx = 0.0;
  double cy = 0.0;
  double radius = kMaxRadius;
  bool valid = false;
};

// Algebraic (Kasa) fit on coordinates centred at the centroid:
// minimises sum (u^2 + v^2 + D u + E v + F)^2.
Circle fit_circle(const std::vector<Point>& pts, const Point& c) {
  double suu = 0, svv = 0, suv = 0, su = 0, sv = 0, suuu = 0, svvv = 0, suvv = 0, svuu = 0;
  for (const Point& p : pts) {
    const double u = p.x - c.x, v = p.y - c.y;
    suu += u * u;
    svv += v * v;
    suv += u * v;
    su += u;
    sv += v;
    suuu += u * u * u;
    svvv += v * v * v;
    suvv += u * v * v;
    svuu += v * u * u;
  }
  // With su = sv = 0 (centred) the normal equations reduce to a 2x2 system for the centre.
  (void)su;
  (void)sv;
  const double det = suu * svv - suv * suv;
  Circle circle;
  // Scaling by the squared scatter makes the test independent of cluster size. Points (-1,0),
  // (0,0), (1,0) give suu = 2 and svv = 0, so det is 0 and the fit is refused. The negated form
  // also refuses NaN and a single point.
  if (!(std::fabs(det) > kSingularFit * (suu + svv) * (suu + svv))) return circle;
  const double b1 = 0.5 * (suuu + suvv);
  const double b2 = 0.5 * (svvv + svuu);
  const double uc = (b1 * svv - b2 * suv) / det;
  const double vc = (b2 * suu - b1 * suv) / det;
  const double n = static_cast<double>(pts.size());
  // The squared radius is the centre's squared offset from the centroid plus the mean squared
  // distance of the points from it. For (1,0), (-1,0), (0,1), (0,-1) that is 0 + 4/4 = 1.
  const double r2 = uc * uc + vc * vc + (suu + svv) / n;
  const double radius = std::sqrt(r2);
  // An almost flat cluster fits a huge circle, which is treated as no circle at all.
  if (!std::isfinite(radius) || radius > kMaxRadius) return circle;
  circle.cx = uc + c.x;
  circle.cy = vc + c.y;
  circle.radius = radius;
  circle.valid = true;
  return circle;
}

// Takes a copy because nth_element reorders it, and needs at least one value. An even count gives
// the upper middle: 3 for 1, 2, 3, 4.
double median(std::vector<double> v) {
  const std::size_t mid = v.size() / 2;
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(mid), v.end());
  return v[mid];
}

// Angle at b of the triangle a-b-c, in [0, pi].
double angle_at(const Point& a, const Point& b, const Point& c) {
  const double ux = a.x - b.x, uy = a.y - b.y, vx = c.x - b.x, vy = c.y - b.y;
  return std::atan2(std::fabs(ux * vy - uy * vx), ux * vx + uy * vy);
}

// The points thinned along the cluster to at least kOutlineStep apart, the ends kept.
std::vector<Point> outline(const std::vector<Point>& pts) {
  std::vector<Point> kept;
  // Distance is measured from the last point kept, so small steps add up until one is kept. The
  // final step may be shorter than kOutlineStep.
  for (std::size_t i = 0; i < pts.size(); ++i)
    if (kept.empty() || i + 1 == pts.size() || distance(pts[i], kept.back()) >= kOutlineStep)
      kept.push_back(pts[i]);
  return kept;
}

}  // namespace

Point centroid(const Cluster& cluster) {
  Point c;
  if (cluster.points.empty()) return c;
  for (const Point& p : cluster.points) {
    c.x += p.x;
    c.y += p.y;
  }
  c.x /= static_cast<double>(cluster.points.size());
  c.y /= static_cast<double>(cluster.points.size());
  return c;
}

Feature_vector compute_features(const Cluster& cluster) {
  Feature_vector f{};
  const std::vector<Point>& pts = cluster.points;
  const std::size_t n = pts.size();
  if (n == 0) return f;
  const Point c = centroid(cluster);
  f[kPointCount] = to_feature(n);
  f[kWidth] = to_feature(distance(pts.front(), pts.back()));

  double sxx = 0, syy = 0, sxy = 0;
  std::vector<double> xs, ys;
  xs.reserve(n);
  ys.reserve(n);
  for (const Point& p : pts) {
    sxx += (p.x - c.x) * (p.x - c.x);
    syy += (p.y - c.y) * (p.y - c.y);
    sxy += (p.x - c.x) * (p.y - c.y);
    xs.push_back(p.x);
    ys.push_back(p.y);
  }
  const double nd = static_cast<double>(n);
  f[kSpread] = to_feature(std::sqrt((sxx + syy) / nd));
  // The median is taken per axis, so it need not be a point of the cluster.
  const Point med{median(xs), median(ys)};
  double deviation = 0;
  for (const Point& p : pts) deviation += distance(p, med);
  f[kMedianDeviation] = to_feature(deviation / nd);

  // Principal extents from the 2x2 scatter matrix.
  const double a = sxx / nd, b = sxy / nd, d = syy / nd;
  const double half_trace = 0.5 * (a + d);
  // The eigenvalues are half_trace plus and minus root. With a = 4, d = 1, b = 0 they are 2.5 +
  // 1.5 = 4 and 2.5 - 1.5 = 1, giving extents 2 and 1 and an aspect of 0.5.
  const double root = std::sqrt(std::max(0.0, 0.25 * (a - d) * (a - d) + b * b));
  // Rounding can push the smaller eigenvalue just below zero, and its square root would then be
  // NaN.
  const double major = std::max(0.0, half_trace + root), minor = std::max(0.0, half_trace - root);
  f[kLineResidual] = to_feature(std::sqrt(minor));
  f[kMajorExtent] = to_feature(std::sqrt(major));
  f[kAspect] = major > 0 ? to_feature(std::sqrt(minor / major)) : 0.0f;

  const Circle circle = fit_circle(pts, c);
  double circle_sq = 0;
  if (circle.valid) {
    for (const Point& p : pts) {
      const double e = std::hypot(p.x - circle.cx, p.y - circle.cy) - circle.radius;
      circle_sq += e * e;
    }
    f[kCircleResidual] = to_feature(std::sqrt(circle_sq / nd));
  } else {
    f[kCircleResidual] = f[kLineResidual];
  }
  f[kCircleRadius] = to_feature(circle.radius);
  const double centroid_range = std::hypot(c.x, c.y);
  // Positive when the circle's centre lies farther from the sensor than the centroid, as for the
  // near side of a round leg; a surface hollow towards the sensor gives a negative depth.
  const double depth = circle.valid ? std::hypot(circle.cx, circle.cy) - centroid_range : kMaxJump;
  f[kCircleDepth] = to_feature(clip(depth, kMaxJump));

  // From here on the outline and its count m replace pts and n. Even a cluster of many points can
  // thin to two, which leaves no inner point for the angles.
  const std::vector<Point> path = n > 2 ? outline(pts) : pts;
  const std::size_t m = path.size();
  const double md = static_cast<double>(m);
  double length = 0, length_sq = 0;
  for (std::size_t i = 1; i < m; ++i) {
    const double step = distance(path[i - 1], path[i]);
    length += step;
    length_sq += step * step;
  }
  f[kBoundaryLength] = to_feature(length);
  if (m > 1) {
    const double steps = md - 1, mean = length / steps;
    // The standard deviation of the step lengths: steps of 0.03 and 0.05 have mean 0.04 and give
    // 0.01.
    f[kBoundaryRegularity] = to_feature(std::sqrt(std::max(0.0, length_sq / steps - mean * mean)));
  }

  if (m > 2) {
    double curvature = 0, angle_sum = 0, angle_sq = 0;
    for (std::size_t i = 1; i + 1 < m; ++i) {
      // Menger curvature 2 sin(angle at the middle) / (opposite side).
      const double chord = distance(path[i - 1], path[i + 1]);
      // A right angle opposite a chord of 2 gives 2 * 1 / 2 = 1, the curvature of the unit circle
      // through the three points. A straight run gives about 0.
      const double turn = angle_at(path[i - 1], path[i], path[i + 1]);
      if (chord > 0) curvature += 2.0 * std::sin(turn) / chord;
      // On a circular arc this angle is the same at each inner point, so a round outline has a
      // spread near 0.
      const double inscribed = angle_at(path.front(), path[i], path.back());
      angle_sum += inscribed;
      angle_sq += inscribed * inscribed;
    }
    const double inner = md - 2;
    f[kMeanCurvature] = to_feature(curvature / inner);
    const double mean_angle = angle_sum / inner;
    f[kMeanInscribedAngle] = to_feature(mean_angle);
    f[kInscribedAngleSpread] =
        to_feature(std::sqrt(std::max(0.0, angle_sq / inner - mean_angle * mean_angle)));
  } else {
    // With no inner point the outline counts as straight; curvature and spread keep their initial
    // 0.
    f[kMeanInscribedAngle] = to_feature(kPi);
  }

  // Positive when the neighbouring range is farther than the cluster's edge. An infinite neighbour
  // is clipped to kMaxJump. Needs a non-empty ranges.
  f[kJumpBefore] = to_feature(clip(cluster.range_before - cluster.ranges.front(), kMaxJump));
  f[kJumpAfter] = to_feature(clip(cluster.range_after - cluster.ranges.back(), kMaxJump));
  // Beams spanned less points held: beams 10 to 16 with 5 points give 7 - 5 = 2.
  f[kMissingBeams] = to_feature(static_cast<double>(cluster.last_beam - cluster.first_beam + 1) -
                                static_cast<double>(n));
  // Arc length at the centroid's range: 2 m and 0.05 rad give 0.1 m. A width of 0.4 m would then
  // have an obliqueness of 4.
  const double subtended = centroid_range * angle_at(pts.front(), Point{}, pts.back());
  f[kSubtendedWidth] = to_feature(subtended);
  f[kObliqueness] = subtended > 0 ? to_feature(clip(f[kWidth] / subtended, kMaxObliqueness)) : 0.0f;
  return f;
}

const char* feature_name(int feature) {
  // Entry i must name the feature whose constant is i. A missing entry would leave a null pointer
  // at the end.
  static const char* const kNames[kFeatureCount] = {"point_count",
                                                    "width",
                                                    "spread",
                                                    "median_deviation",
                                                    "line_residual",
                                                    "circle_residual",
                                                    "circle_radius",
                                                    "boundary_length",
                                                    "boundary_regularity",
                                                    "mean_curvature",
                                                    "mean_inscribed_angle",
                                                    "inscribed_angle_spread",
                                                    "jump_before",
                                                    "jump_after",
                                                    "circle_depth",
                                                    "aspect",
                                                    "major_extent",
                                                    "missing_beams",
                                                    "subtended_width",
                                                    "obliqueness"};
  return feature >= 0 && feature < kFeatureCount ? kNames[feature] : "";
}

}  // namespace legs
