#pragma once
// The pictures of a run: what they show, the time window they show it in, and the SVG
// plot (detections as faint dots, each track's path in its own colour with its id, the
// ground truth as a wide pale band underneath, axes in metres, title and legend).

#include "scan.h"

#include <iosfwd>
#include <limits>
#include <string>

// Scans and frames with from <= time <= to are drawn; the default draws everything.
struct Time_window {
  double from = -std::numeric_limits<double>::infinity();
  double to = std::numeric_limits<double>::infinity();
  bool contains(double time) const { return time >= from && time <= to; }
};

struct Plot_input {
  const std::vector<Scan>* detections = nullptr;  // may be null
  const Sequence* tracks = nullptr;               // may be null
  const Sequence* truth = nullptr;                // may be null
  std::string title;
  Time_window window;
};

// The colour of a track id in every picture, as CSS: consecutive ids far apart in hue.
std::string track_colour(int id);

void write_svg(std::ostream& out, const Plot_input& input);
