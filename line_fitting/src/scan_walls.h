#pragma once
// Walls and corners of one ordered 2-D laser scan, fitted with Ckinkfit.
//
// The scan is cut where neighbouring returns jump apart, each piece is split until it is
// one line, and every line is fitted by Ckinkfit in a frame of its own: rotated so the
// line runs along x and shifted so that every point lies at x >= 1 and y <= -1, where the
// fitter's value filters (x == 0, y == 1, y >= 4) drop nothing and y = a*x + b is well
// conditioned. Neighbouring walls that meet at a corner are fitted together by
// Ckinkfit's two-line fit in the frame of their bisector.
//
// Coordinates are in the sensor frame (x forward, y to the left), in metres; angles in
// radians unless a name says degrees.

#include <cstddef>
#include <vector>

#include "kinkfit.h"
#include "scan_walls_params.h"

// One wall: the extent of its inlier run projected onto the fitted line.
struct Swall_segment {
  double x1 = 0.0, y1 = 0.0;  // first inlier's end (scan order)
  double x2 = 0.0, y2 = 0.0;  // last inlier's end
  std::size_t first = 0;      // index of the first and last inlier in points()
  std::size_t last = 0;
  int inliers = 0;
  double rms = 0.0;  // m, of the inliers' distances to the line
  double length() const;
};

// Two neighbouring walls meeting at a point.
struct Swall_corner {
  double x = 0.0, y = 0.0;
  double angle_deg = 0.0;   // between the two walls, seen from the corner, 0-180
  std::size_t segment = 0;  // the first of the two segments; the second follows it
  int inliers = 0;          // points of the two-line fit
  double rms = 0.0;         // m, of the two-line fit
};

struct Sscan_walls {
  std::vector<Swall_segment> segments;  // in scan order
  std::vector<Swall_corner> corners;    // in scan order
};

class Cscan_walls {
 public:
  // Throws std::invalid_argument for a setting out of its range (negative or non-finite
  // distances, angles outside (0, pi), min_points below 2, corner angles out of order).
  explicit Cscan_walls(const Sscan_walls_params& params = Sscan_walls_params());

  const Sscan_walls_params& params() const { return params_; }

  // Beam i lies at angle_min + i * angle_increment; a range that is not finite, below
  // min_range or at least range_max is a no-return.
  const Sscan_walls& extract(const std::vector<double>& ranges, double angle_min,
                             double angle_increment, double range_max);
  // Points already in scan order; a non-finite point is a no-return.
  const Sscan_walls& extract(const std::vector<Cpoint>& points);

  // The valid returns of the last scan, in scan order; segments index into them.
  const std::vector<Cpoint>& points() const { return points_; }
  const Sscan_walls& result() const { return result_; }

  // Ckinkfit::linear_regression on the inliers of the longest wall and, when it forms a
  // corner, of the neighbour it meets, in the pair's frame; Line_unknown without walls.
  Ckinkfit::linear_regression_result classify_longest() const;

 private:
  void run();
  // Returns i < j are neighbours on one surface: few beams apart and no range jump.
  bool joins(std::size_t i, std::size_t j);

  Sscan_walls_params params_;
  Ckinkfit fitter_;
  std::vector<Cpoint> points_;
  std::vector<double> range_;       // range of each valid return, m
  std::vector<double> beam_angle_;  // bearing of each valid return, radians
  std::vector<int> beam_;           // beam index of each valid return
  std::vector<std::size_t> order_;  // pieces, longest first
  std::vector<char> claimed_;       // returns taken by a wall already
  std::vector<std::size_t> owner_;  // the piece each return was split into
  std::vector<double> sums_;        // running moments of the returns
  double jump_step_ = -1.0;         // the last angular step seen by joins() and its ratio
  double jump_ratio_ = 0.0;
  double beam_step_ = 0.0;  // the angular step of ranges, 0 for points
  // Beam directions of the last scan geometry.
  double table_min_ = 0.0, table_increment_ = 0.0;
  std::vector<double> beam_cos_, beam_sin_;
  Sscan_walls result_;
};
