#include "kinkfit.h"

#include <cmath>
#include <cstddef>
#include <utility>

namespace {

// The angle's degree round trip uses this truncated value on purpose: results
// are compared number for number with existing computations that do the same.
constexpr double kPi = 3.14159265;

constexpr double kLaserCenterX = 0.0;
constexpr double kLaserCenterY = 1.0;
constexpr std::uint32_t kMaxIteration = 20;
constexpr double kThreshold = 0.0001;
constexpr double kMaxErrorTolerate = 20.0;

// Points beyond this range are not part of the scene to classify.
constexpr double kMaxRangeY = 4.0;
// The pooled error may rise by this much in one pass before the fit gives up.
constexpr double kMaxErrorRise = 7.0;
// A second group fitted worse than this is not taken as a wall.
constexpr double kMaxSecondLineError = 0.009;
// After this many points have gone to the second line, the rest follow it.
constexpr std::uint32_t kPointsBeforeWall = 4;
// Makes the first pass always compare against a second.
constexpr double kInitialIncrementalError = 10.0;
// The result of classification when the two-line fit is not run.
constexpr double kInitialErrorTotal = 10.0;

// Exact comparisons: a NaN coordinate counts as different, so it is included.
bool is_included(const Cpoint& p, const Cpoint& center) {
  return p.x != center.x && p.y != center.y;
}

// Squared perpendicular distance of (px, py) from y = a*x + b, straight from the
// coefficients. Which NaN a degenerate fit yields depends on the order of these
// operations, so results with a NaN are always taken from here.
[[gnu::noinline]] double squared_distance(double px, double py, double a, double b) {
  const double x1 = 0.0;
  // a * x1 is kept so that an infinite slope gives NaN, not a finite value.
  const double vector_rx = px - x1;
  const double vector_ry = py - (a * x1 + b);

  double angle = std::atan(a) * 180 / kPi;
  angle = angle * kPi / 180;
  const double x_straight = std::cos(angle);
  const double y_straight = std::sin(angle);
  const double length = std::sqrt(x_straight * x_straight + y_straight * y_straight);
  const double vector_vx = -y_straight / length;
  const double vector_vy = x_straight / length;

  const double z = vector_rx * vector_vx + vector_ry * vector_vy;
  return z * z;
}

// The unit normal of y = a*x + b and the line's height at x1 = 0, which the distance of
// every point from the line shares: computed once per line rather than once per point.
struct Sline_normal {
  double vx;
  double vy;
  double offset;
};

Sline_normal line_normal(double a, double b) {
  const double x1 = 0.0;
  double angle = std::atan(a) * 180 / kPi;
  angle = angle * kPi / 180;
  const double x_straight = std::cos(angle);
  const double y_straight = std::sin(angle);
  const double length = std::sqrt(x_straight * x_straight + y_straight * y_straight);
  // a * x1 is kept so that an infinite slope gives NaN, not a finite value.
  return {-y_straight / length, x_straight / length, a * x1 + b};
}

// Squared perpendicular distance of (px, py) from the line.
double squared_distance(double px, double py, const Sline_normal& line) {
  const double x1 = 0.0;
  const double vector_rx = px - x1;
  const double vector_ry = py - line.offset;
  const double z = vector_rx * line.vx + vector_ry * line.vy;
  return z * z;
}

// Least-squares line through the included points of [first, last); returns the mean
// squared perpendicular distance. Works on the caller's points so that no fit copies them.
double fit_line(const Cpoint* first, const Cpoint* last, const Cpoint& center, double& a,
                double& b) {
  double sumX = 0.0;
  double sumY = 0.0;
  double sumXY = 0.0;
  double sumXX = 0.0;
  std::size_t n_error = 0;
  for (const Cpoint* p = first; p != last; ++p) {
    if (!is_included(*p, center)) continue;
    sumX += p->x;
    sumY += p->y;
    sumXY += p->x * p->y;
    sumXX += p->x * p->x;
    ++n_error;
  }
  const double m = static_cast<double>(n_error);
  const double sumX2 = sumX * sumX;
  a = (m * sumXY - sumX * sumY) / (m * sumXX - sumX2);
  b = (sumY - a * sumX) / m;

  const Sline_normal line = line_normal(a, b);
  double error = 0.0;
  for (const Cpoint* p = first; p != last; ++p) {
    if (!is_included(*p, center)) continue;
    double d = squared_distance(p->x, p->y, line);
    if (std::isnan(d)) d = squared_distance(p->x, p->y, a, b);
    error += d;
  }
  return error / m;
}

double fit_line(const std::vector<Cpoint>& laser, const Cpoint& center, double& a, double& b) {
  return fit_line(laser.data(), laser.data() + laser.size(), center, a, b);
}

}  // namespace

Ckinkfit::Ckinkfit(double std_laser_noise)
    : std_laser_noise_(std_laser_noise),
      laser_center_(kLaserCenterX, kLaserCenterY),
      max_iteration_(kMaxIteration),
      threshold_(kThreshold),
      max_error_tolerate_(kMaxErrorTolerate) {}

double Ckinkfit::get_std_laser_noise() { return std_laser_noise_; }

void Ckinkfit::get_laser_scan(std::vector<Cpoint> laser) { laser_ = std::move(laser); }

double Ckinkfit::one_line_regression(std::vector<Cpoint> laser, double& a, double& b) {
  return fit_line(laser, laser_center_, a, b);
}

double Ckinkfit::two_lines_regression(std::vector<Cpoint> laser, double& a1, double& b1, double& a2,
                                      double& b2) {
  const std::size_t n = laser.size();
  const std::size_t h = n / 2;
  // Reused by every pass, so each pass fills them without allocating.
  std::vector<Cpoint> laser1;
  std::vector<Cpoint> laser2;
  laser1.reserve(n);
  laser2.reserve(n);

  // One entry for the initial halves and one per pass.
  const std::size_t history_size = static_cast<std::size_t>(max_iteration_) + 1;
  std::vector<double> a1_line, b1_line, a2_line, b2_line, total_error;
  a1_line.reserve(history_size);
  b1_line.reserve(history_size);
  a2_line.reserve(history_size);
  b2_line.reserve(history_size);
  total_error.reserve(history_size);

  double a = 0.0;
  double b = 0.0;
  fit_line(laser.data(), laser.data() + h, laser_center_, a, b);
  a1_line.push_back(a);
  b1_line.push_back(b);
  fit_line(laser.data() + h, laser.data() + n, laser_center_, a, b);
  a2_line.push_back(a);
  b2_line.push_back(b);

  double incremental_error = kInitialIncrementalError;
  std::uint32_t j = 0;
  double min_total_error = 0.0;

  while (j < max_iteration_ && incremental_error > threshold_) {
    double n_error = 0.0;
    std::uint32_t length_line1 = 0;
    std::uint32_t length_line2 = 0;
    std::uint32_t points_in_wall = 0;
    const Sline_normal line1 = line_normal(a1_line[j], b1_line[j]);
    const Sline_normal line2 = line_normal(a2_line[j], b2_line[j]);

    for (const Cpoint& p : laser) {
      if (!is_included(p, laser_center_)) continue;
      n_error += 1;
      if (points_in_wall <= kPointsBeforeWall) {
        const double d1 = squared_distance(p.x, p.y, line1);
        const double d2 = squared_distance(p.x, p.y, line2);
        // Two separate tests: a tie joins the first group, a NaN neither.
        if (d2 >= d1) {
          laser1.push_back(p);
          ++length_line1;
        }
        if (d1 > d2) {
          ++points_in_wall;
          laser2.push_back(p);
          ++length_line2;
        }
      } else {
        laser2.push_back(p);
        ++length_line2;
      }
    }

    double a1_new = 0.0;
    double b1_new = 0.0;
    double a2_new = 0.0;
    double b2_new = 0.0;
    const double error1 = fit_line(laser1, laser_center_, a1_new, b1_new);
    const double error2 = fit_line(laser2, laser_center_, a2_new, b2_new);
    a1_line.push_back(a1_new);
    b1_line.push_back(b1_new);
    a2_line.push_back(a2_new);
    b2_line.push_back(b2_new);

    const double total_error_1 = length_line1 * error1 / n_error + length_line2 * error2 / n_error;
    total_error.push_back(total_error_1);

    if (j >= 1) {
      const double total_error_anterior = total_error[j - 1];
      const double total_error_actual = total_error[j];
      incremental_error = total_error_anterior - total_error_actual;
      // The reported lines are those that grouped this pass's points, so they
      // lag the returned error by one pass.
      if (incremental_error >= -kMaxErrorRise) {
        incremental_error = std::sqrt(incremental_error * incremental_error);
        min_total_error = total_error[j];
        a1 = a1_line[j];
        b1 = b1_line[j];
        a2 = a2_line[j];
        b2 = b2_line[j];
      } else {
        // A large rise or a NaN change: keep the previous pass's lines and
        // stop, since incremental_error now fails the loop test.
        min_total_error = total_error[j];
        a1 = a1_line[j - 1];
        b1 = b1_line[j - 1];
        a2 = a2_line[j - 1];
        b2 = b2_line[j - 1];
      }
      if (error2 > kMaxSecondLineError) {
        a2 = 0;
        b2 = 0;
      }
    }

    laser1.clear();
    laser2.clear();
    ++j;
  }
  return min_total_error;
}

Ckinkfit::linear_regression_result Ckinkfit::linear_regression(std::vector<Cpoint> laser,
                                                               double& a1_f, double& b1_f,
                                                               double& a2_f, double& b2_f,
                                                               double& error) {
  double a1 = 0.0;
  double b1 = 0.0;
  double a2 = 0.0;
  double b2 = 0.0;
  double error_total = kInitialErrorTotal;

  std::vector<Cpoint> laser_good;
  laser_good.reserve(laser.size());
  for (const Cpoint& p : laser) {
    if (p.y < kMaxRangeY) laser_good.push_back(p);
  }
  if (laser_good.empty()) return Line_unknown;

  double a = 0.0;
  double b = 0.0;
  const double error_1line = fit_line(laser_good, laser_center_, a, b);
  if (error_1line > get_std_laser_noise()) {
    // The last use of the kept points: the two-line fit takes them over.
    error_total = two_lines_regression(std::move(laser_good), a1, b1, a2, b2);
  }

  if (error_total > error_1line) {
    a1_f = a;
    b1_f = b;
    a2_f = 0.0;
    b2_f = 0.0;
    return One_line;
  }
  if (error_1line > error_total) {
    a1_f = a1;
    b1_f = b1;
    a2_f = a2;
    b2_f = b2;
    // An exactly zero second line is the rejection mark of the two-line fit.
    if (a2 == 0 && b2 == 0) return Line_partial;
    error = error_total;
    return Two_lines;
  }
  // Equal errors, or a NaN on either side.
  return Line_unknown;
}
