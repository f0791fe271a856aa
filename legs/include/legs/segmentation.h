#pragma once
// Splits a scan into clusters of neighbouring returns. Two consecutive returns belong to
// one cluster when they are closer than the jump distance: a fixed distance near the
// sensor, a few beam spacings far away, where the beams spread wider than it apart; opt-in,
// fewer beam spacings than the fixed distance very near, where the beams are millimetres
// apart and 0.13 m joins two legs, or a leg and what stands just behind it.

#include <legs/scan.h>

#include <vector>

namespace legs {

// The largest Segmentation_params::jump_near_spacings the tools accept.
constexpr double kMaxJumpNearSpacings = 1000;

struct Segmentation_params {
  double jump_distance = 0.13;    // m: the jump distance at short range
  double jump_beam_spacings = 3;  // beam spacings (range x increment): the jump far away
  // Beam spacings, 0 off: the jump distance near the sensor, up to jump_distance (20 at
  // the bags' 0.35 degrees: 7.4 cm at 0.6 m, jump_distance from 1.06 m on). Counted from
  // one beam's spacing whatever the no-return beams between two returns, so near the
  // sensor fewer than this many of them are bridged. Below jump_beam_spacings it acts as
  // that. Off by default: the shipped models are trained without it, and held out it
  // found fewer legs (legs/README.md).
  double jump_near_spacings = 0;
  // No-return beams a cluster may span: dark or glancing parts of a leg return nothing.
  int max_missing_beams = 30;
};

struct Cluster {
  int first_beam = 0;
  int last_beam = 0;
  std::vector<Point> points;  // sensor frame, in beam order
  std::vector<float> ranges;  // of the points
  // Range of the nearest return outside the cluster on either side within the beams
  // just past it, or the scan's range_max when there is none: tells a cluster that
  // occludes its neighbours from one they occlude.
  float range_before = 0.0f;
  float range_after = 0.0f;
};

std::vector<Cluster> segment(const Laser_scan& scan, const Segmentation_params& params = {});

}  // namespace legs
