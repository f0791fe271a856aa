#pragma once
// Splits a scan into clusters of neighbouring returns. Two consecutive returns belong to
// one cluster when they are closer than the jump distance: a fixed distance near the
// sensor, a few beam spacings far away, where the beams spread wider than it apart.

#include <legs/scan.h>

#include <vector>

namespace legs {

struct Segmentation_params {
  double jump_distance = 0.13;    // m: the jump distance at short range
  double jump_beam_spacings = 3;  // beam spacings (range x increment): the jump far away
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
