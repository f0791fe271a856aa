#pragma once

#include <cstdint>
#include <vector>

// A planar point of a laser scan.
class Cpoint {
 public:
  Cpoint(double x_, double y_) : x(x_), y(y_) {}

  double x;
  double y;
};

// Fits y = a*x + b lines to one laser scan: a single line, or two lines
// meeting at a corner. Points with x == 0.0 or y == 1.0 take no part in any
// fit. Nothing is kept between calls; degenerate input yields NaN values
// rather than errors.
class Ckinkfit {
 public:
  enum linear_regression_result : std::int32_t {
    One_line = 0,
    Two_lines = 1,
    Line_partial = 2,
    Line_unknown = 3
  };

  // Not read by any fit; filled only by get_laser_scan.
  std::vector<Cpoint> laser_;

  explicit Ckinkfit(double std_laser_noise);

  double get_std_laser_noise();

  // Stores a copy of the scan in laser_.
  void get_laser_scan(std::vector<Cpoint> laser);

  // Least-squares line through the included points. Writes a and b and
  // returns the mean squared perpendicular distance of those points.
  double one_line_regression(std::vector<Cpoint> laser, double& a, double& b);

  // Corner fit: the leading points follow (a1, b1), the trailing ones
  // (a2, b2). Returns the pooled error of the last refinement pass; a2 = b2
  // = 0 means the second line was rejected as too noisy.
  double two_lines_regression(std::vector<Cpoint> laser, double& a1, double& b1, double& a2,
                              double& b2);

  // Classifies the points with y < 4.0. The outputs written depend on the
  // result: error only for Two_lines, nothing for Line_unknown.
  linear_regression_result linear_regression(std::vector<Cpoint> laser, double& a1_f, double& b1_f,
                                             double& a2_f, double& b2_f, double& error);

 private:
  double std_laser_noise_;
  Cpoint laser_center_;
  std::uint32_t max_iteration_;
  double threshold_;
  // Kept with the classification parameters; no result depends on it.
  [[maybe_unused]] double max_error_tolerate_;
};
