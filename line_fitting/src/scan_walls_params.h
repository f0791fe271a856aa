#pragma once
// The settings of Cscan_walls, and the same settings by name for tools, bindings and nodes.

#include <string>
#include <vector>

// Settings of the front end. The defaults suit SICK- and Hokuyo-type scanners (range noise
// of 1-3 cm, angular steps of 0.25-1 degree, indoor ranges up to about 30 m).
struct Sscan_walls_params {
  // Returns closer than this (m) are taken as no-returns.
  double min_range = 0.05;
  // Range noise (m, one standard deviation): widens the jump threshold by three of it.
  double range_noise = 0.01;
  // Jump threshold: consecutive returns are one surface while their distance is below the
  // distance a surface seen at this grazing angle (radians) would give, plus 3 range_noise.
  double jump_angle = 0.1745329251994330;  // 10 degrees
  // More missing beams than this in a row cut the scan even when the jump is small.
  int max_missing_beams = 0;
  // A piece whose farthest point lies further than this (m) from its chord is split there.
  double split_distance = 0.04;
  // Points nearer than this (m) to a fitted line are its inliers.
  double inlier_distance = 0.04;
  // Neighbouring pieces not cut by a jump are merged when their directions differ by less
  // than this (radians) and the line through both bends from them by no more than
  // split_distance or keeps nine in ten of their returns within inlier_distance; fitted
  // neighbouring walls this close in direction are one wall when the line through both holds
  // every return of both within inlier_distance.
  double merge_angle = 0.1745329251994330;  // 10 degrees
  // A wall needs at least this many inliers and this length (m).
  int min_points = 5;
  double min_length = 0.1;
  // Neighbouring walls form a corner when their angle lies in this range (radians) and
  // both near ends are within corner_max_gap (m) of the lines' intersection.
  double corner_min_angle = 0.5235987755982988;  // 30 degrees
  double corner_max_angle = 2.6179938779914944;  // 150 degrees
  double corner_max_gap = 0.2;
  // Both walls of a corner must be at least this long (m): a corner of short stubs (a chair,
  // clutter) is neither a room's corner nor well placed by two short lines.
  double corner_min_length = 0.3;
  // The noise handed to Ckinkfit, a mean squared distance (m^2): a point set fitted worse
  // than this by one line goes on to its two-line fit.
  double fitter_noise = 0.0009;
};

// One setting: its field's name, unit and meaning; exactly one of the two members is set.
struct Sscan_walls_param_info {
  const char* name;
  const char* unit;
  const char* meaning;
  double Sscan_walls_params::*real;
  int Sscan_walls_params::*count;
};

// Every setting, in declaration order.
const std::vector<Sscan_walls_param_info>& scan_walls_param_table();

// Sets the named setting; false for an unknown name or, for a count, a value that is not
// a whole number. Ranges are checked by Cscan_walls's constructor.
bool set_scan_walls_param(Sscan_walls_params& params, const std::string& name, double value);
