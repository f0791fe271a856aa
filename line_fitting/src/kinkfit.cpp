#include "kinkfit.h"

#include <algorithm>
#include <array>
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
struct Line_normal {
  double vx;
  double vy;
  double offset;
};

Line_normal line_normal(double a, double b) {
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
double squared_distance(double px, double py, const Line_normal& line) {
  const double x1 = 0.0;
  const double vector_rx = px - x1;
  const double vector_ry = py - line.offset;
  const double z = vector_rx * line.vx + vector_ry * line.vy;
  return z * z;
}

// A point's share of a line's error; a NaN is recomputed the way that fixes its bits.
double point_error(const Cpoint& p, const Line_normal& line, double a, double b) {
  const double d = squared_distance(p.x, p.y, line);
  return std::isnan(d) ? squared_distance(p.x, p.y, a, b) : d;
}

// The least-squares sums of a group of points, added in scan order: the order fixes the
// rounding, so every fit of the same points gives the same bits.
struct Ssums {
  double x = 0.0;
  double y = 0.0;
  double xy = 0.0;
  double xx = 0.0;
  std::size_t n = 0;

  void add(const Cpoint& p) {
    x += p.x;
    y += p.y;
    xy += p.x * p.y;
    xx += p.x * p.x;
    ++n;
  }
};

// The least-squares line y = a*x + b of the summed points.
void line_of(const Ssums& s, double& a, double& b) {
  const double m = static_cast<double>(s.n);
  const double sumX2 = s.x * s.x;
  a = (m * s.xy - s.x * s.y) / (m * s.xx - sumX2);
  b = (s.y - a * s.x) / m;
}

// Mean squared perpendicular distance of [first, last) from y = a*x + b.
double mean_error(const Cpoint* first, const Cpoint* last, double a, double b) {
  const Line_normal line = line_normal(a, b);
  double error = 0.0;
  for (const Cpoint* p = first; p != last; ++p) error += point_error(*p, line, a, b);
  return error / static_cast<double>(last - first);
}

// The points of a scan that take part in the fits, moved to the front of the caller's copy
// in scan order, with the sums of the whole, of the leading and of the trailing points. The
// split is that of the scan before points are left out: the first `half` points that pass
// the range filter lead.
struct Sincluded {
  std::size_t n = 0;
  Ssums all;
  Ssums first;
  Ssums second;
};

// Accumulates in locals, which the compiler keeps in registers, and stores the sums once.
template <typename Keep>
Sincluded gather(std::vector<Cpoint>& laser, const Cpoint& center, std::size_t half, Keep keep) {
  Cpoint* const begin = laser.data();
  Cpoint* out = begin;
  const Cpoint* p = begin;
  const Cpoint* const end = begin + laser.size();
  Ssums all;
  std::size_t kept = 0;
  for (; p != end && kept < half; ++p) {
    const Cpoint q = *p;
    if (!keep(q)) continue;
    ++kept;
    if (!is_included(q, center)) continue;
    *out++ = q;
    all.add(q);
  }
  const Ssums first = all;
  Ssums second;
  for (; p != end; ++p) {
    const Cpoint q = *p;
    if (!keep(q) || !is_included(q, center)) continue;
    *out++ = q;
    all.add(q);
    second.add(q);
  }
  return Sincluded{static_cast<std::size_t>(out - begin), all, first, second};
}

// Which line a point went to in one pass of the two-line fit.
enum Egroup : unsigned char { No_group = 0, First_group = 1, Second_group = 2 };

// The group of a point at squared distances d1 and d2 from the two lines. Two separate
// tests: a tie joins the first group, a NaN neither.
Egroup grouped(double d1, double d2, std::uint32_t& points_in_wall) {
  Egroup g = No_group;
  if (d2 >= d1) g = First_group;
  if (d1 > d2) {
    ++points_in_wall;
    g = Second_group;
  }
  return g;
}

// Groups the points by the two lines until more than kPointsBeforeWall have gone to the
// second; the rest all follow it. Returns where they start.
std::size_t group_points(const Cpoint* points, std::size_t n, const Line_normal& line1,
                         const Line_normal& line2, unsigned char* group) {
  std::uint32_t points_in_wall = 0;
  std::size_t i = 0;
  for (; i < n && points_in_wall <= kPointsBeforeWall; ++i) {
    const Cpoint& p = points[i];
    group[i] = grouped(squared_distance(p.x, p.y, line1), squared_distance(p.x, p.y, line2),
                       points_in_wall);
  }
  return i;
}

// The two-line fit over included points only, from the fits of its two halves.
double fit_two_lines(const Cpoint* points, const Sincluded& in, std::uint32_t max_iteration,
                     double threshold, double& a1, double& b1, double& a2, double& b2) {
  const std::size_t n = in.n;
  // One entry for the initial halves and one per pass.
  constexpr std::size_t kHistory = static_cast<std::size_t>(kMaxIteration) + 1;
  const std::uint32_t passes = std::min(max_iteration, kMaxIteration);
  std::array<double, kHistory> a1_line{}, b1_line{}, a2_line{}, b2_line{}, total_error{};
  line_of(in.first, a1_line[0], b1_line[0]);
  line_of(in.second, a2_line[0], b2_line[0]);

  // This pass's and the next pass's group of each point, up to where the rest all follow
  // the second line.
  std::vector<unsigned char> group(n);
  std::vector<unsigned char> next_group(n);
  // Every included point counts, whichever group it joins.
  const double n_error = static_cast<double>(n);

  double incremental_error = kInitialIncrementalError;
  std::uint32_t j = 0;
  double min_total_error = 0.0;

  // Pass 0 groups by the halves' lines; every later grouping shares its distances with the
  // error of the pass before, which are taken from the same lines.
  std::size_t wall_from = group_points(points, n, line_normal(a1_line[0], b1_line[0]),
                                       line_normal(a2_line[0], b2_line[0]), group.data());
  // A pass whose groups are those of the pass before fits the same lines to the same points
  // in the same order, so it repeats that pass's results bit for bit: they are kept.
  bool repeats = false;
  double a1_new = 0.0;
  double b1_new = 0.0;
  double a2_new = 0.0;
  double b2_new = 0.0;
  double error1 = 0.0;
  double error2 = 0.0;
  std::size_t length1 = 0;
  std::size_t length2 = 0;
  while (j < passes && incremental_error > threshold) {
    if (!repeats) {
      Ssums sums1;
      Ssums sums2;
      std::size_t i = 0;
      for (; i < wall_from; ++i) {
        if (group[i] == First_group) sums1.add(points[i]);
        if (group[i] == Second_group) sums2.add(points[i]);
      }
      for (; i < n; ++i) sums2.add(points[i]);
      line_of(sums1, a1_new, b1_new);
      line_of(sums2, a2_new, b2_new);
      const Line_normal new1 = line_normal(a1_new, b1_new);
      const Line_normal new2 = line_normal(a2_new, b2_new);

      // This pass's error and, while another pass may follow, the next pass's groups.
      double sum1 = 0.0;
      double sum2 = 0.0;
      std::size_t next_wall = 0;
      if (j + 1 < passes) {
        std::uint32_t points_in_wall = 0;
        for (i = 0; i < n && points_in_wall <= kPointsBeforeWall; ++i) {
          const Cpoint& p = points[i];
          const double d1 = squared_distance(p.x, p.y, new1);
          const double d2 = squared_distance(p.x, p.y, new2);
          const unsigned char old =
              i < wall_from ? group[i] : static_cast<unsigned char>(Second_group);
          if (old == First_group)
            sum1 += std::isnan(d1) ? squared_distance(p.x, p.y, a1_new, b1_new) : d1;
          if (old == Second_group)
            sum2 += std::isnan(d2) ? squared_distance(p.x, p.y, a2_new, b2_new) : d2;
          next_group[i] = grouped(d1, d2, points_in_wall);
        }
        next_wall = i;
      }
      for (i = next_wall; i < wall_from; ++i) {
        if (group[i] == First_group) sum1 += point_error(points[i], new1, a1_new, b1_new);
        if (group[i] == Second_group) sum2 += point_error(points[i], new2, a2_new, b2_new);
      }
      for (i = std::max(next_wall, wall_from); i < n; ++i)
        sum2 += point_error(points[i], new2, a2_new, b2_new);
      error1 = sum1 / static_cast<double>(sums1.n);
      error2 = sum2 / static_cast<double>(sums2.n);
      length1 = sums1.n;
      length2 = sums2.n;
      repeats = j + 1 < passes && next_wall == wall_from &&
                std::equal(group.begin(), group.begin() + static_cast<std::ptrdiff_t>(wall_from),
                           next_group.begin());
      group.swap(next_group);
      wall_from = next_wall;
    }
    a1_line[j + 1] = a1_new;
    b1_line[j + 1] = b1_new;
    a2_line[j + 1] = a2_new;
    b2_line[j + 1] = b2_new;

    const auto length_line1 = static_cast<std::uint32_t>(length1);
    const auto length_line2 = static_cast<std::uint32_t>(length2);
    total_error[j] = length_line1 * error1 / n_error + length_line2 * error2 / n_error;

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
    ++j;
  }
  return min_total_error;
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

// Each fit works in place on its own copy of the scan: the included points are moved to
// its front once, and every later sweep visits only those.
double Ckinkfit::one_line_regression(std::vector<Cpoint> laser, double& a, double& b) {
  const Sincluded in = gather(laser, laser_center_, 0, [](const Cpoint&) { return true; });
  line_of(in.all, a, b);
  return mean_error(laser.data(), laser.data() + in.n, a, b);
}

double Ckinkfit::two_lines_regression(std::vector<Cpoint> laser, double& a1, double& b1, double& a2,
                                      double& b2) {
  const Sincluded in =
      gather(laser, laser_center_, laser.size() / 2, [](const Cpoint&) { return true; });
  return fit_two_lines(laser.data(), in, max_iteration_, threshold_, a1, b1, a2, b2);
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

  const auto in_range = [](const Cpoint& p) { return p.y < kMaxRangeY; };
  std::size_t n_good = 0;
  for (const Cpoint& p : laser) n_good += in_range(p) ? 1 : 0;
  if (n_good == 0) return Line_unknown;
  // The two-line fit starts from the halves of the points in range.
  const Sincluded in = gather(laser, laser_center_, n_good / 2, in_range);

  double a = 0.0;
  double b = 0.0;
  line_of(in.all, a, b);
  const double error_1line = mean_error(laser.data(), laser.data() + in.n, a, b);
  if (error_1line > get_std_laser_noise()) {
    error_total = fit_two_lines(laser.data(), in, max_iteration_, threshold_, a1, b1, a2, b2);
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
