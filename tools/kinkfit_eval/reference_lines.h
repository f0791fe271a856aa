#pragma once
// An independent line extractor to judge the front end by: sequential RANSAC over the whole
// scan, each line kept as its longest run of neighbouring inliers and refitted by total
// least squares. It shares no code with the line fitter.

#include <cstdint>
#include <vector>

struct Ref_point {
  double x = 0.0, y = 0.0;
  int beam = 0;          // beam index, for neighbourhood along the scan
  double bearing = 0.0;  // rad
};

struct Ref_segment {
  double x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0;  // ends, in beam order
  int first_beam = 0, last_beam = 0;
  int points = 0;
  double length() const;
};

struct Ref_corner {
  double x = 0.0, y = 0.0;
  double angle_deg = 0.0;
};

struct Ref_settings {
  double inlier_distance = 0.04;  // m
  int hypotheses = 300;           // RANSAC draws per line
  int sample_window = 40;         // the second point of a draw lies this many beams away at most
  // A run breaks where inliers are more beams apart, or farther apart than a surface seen
  // at the grazing angle jump_angle would put them (plus three range_noise): the usual
  // range-adaptive breakpoint rule, so that both extractors agree on what one wall is.
  int max_beam_gap = 1;
  double jump_angle = 0.1745329251994330;  // rad, 10 degrees
  double range_noise = 0.01;               // m
  int min_points = 5;
  double min_length = 0.1;  // m
  std::uint64_t seed = 1;
  double corner_min_deg = 30.0, corner_max_deg = 150.0;
  double corner_max_gap = 0.2;  // m, from each wall's nearer end to the lines' crossing
};

std::vector<Ref_segment> reference_lines(const std::vector<Ref_point>& points,
                                         const Ref_settings& settings);
std::vector<Ref_corner> reference_corners(const std::vector<Ref_segment>& segments,
                                          const Ref_settings& settings);
