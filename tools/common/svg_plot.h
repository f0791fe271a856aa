#pragma once
// A picture of the x-y plane: detections as faint dots, each track's path in its own
// colour labelled with its id, and optionally the ground truth dashed.

#include "scan.h"

#include <iosfwd>

struct Plot_input {
  const std::vector<Scan>* detections = nullptr;  // may be null
  const Sequence* tracks = nullptr;               // may be null
  const Sequence* truth = nullptr;                // may be null
};

void write_svg(std::ostream& out, const Plot_input& input);
