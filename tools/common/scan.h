#pragma once
// Plain records the tools pass around: detections per scan, labelled positions per frame.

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
