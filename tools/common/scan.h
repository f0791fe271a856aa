#pragma once
// Plain records the tools pass around: detections per scan, labelled positions per frame.

#include <algorithm>
#include <limits>
#include <vector>

constexpr int kLaserType = 0;

struct Detection {
  double x = 0.0;
  double y = 0.0;
  int type = kLaserType;
  double probability = 1.0;
};

// The detections of one scan; an empty scan still has a time.
struct Scan {
  double time = 0.0;
  std::vector<Detection> detections;
};

struct Labelled_point {
  int id = 0;
  double x = 0.0;
  double y = 0.0;
};

// Persons (ground truth) or tracks at one time.
struct Frame {
  double time = 0.0;
  std::vector<Labelled_point> points;
};

using Sequence = std::vector<Frame>;

// The bounding box of the points added so far; empty until the first.
struct Extent {
  double min_x = std::numeric_limits<double>::infinity();
  double min_y = std::numeric_limits<double>::infinity();
  double max_x = -std::numeric_limits<double>::infinity();
  double max_y = -std::numeric_limits<double>::infinity();
  void add(double x, double y) {
    min_x = std::min(min_x, x);
    min_y = std::min(min_y, y);
    max_x = std::max(max_x, x);
    max_y = std::max(max_y, y);
  }
  void add(const Sequence& sequence) {
    for (const Frame& frame : sequence)
      for (const Labelled_point& p : frame.points) add(p.x, p.y);
  }
  bool empty() const { return !(min_x <= max_x); }
};
