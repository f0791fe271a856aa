#pragma once
// The replay page: one self-contained HTML file (no network, script and data inline) that
// plays the run back scan by scan with a time slider and play/pause. It shows the current
// scan's detections, each track's recent trail with its id, and the ground truth when given.
// Opening it with "#t=SECONDS" shows that time, paused.

#include "svg_plot.h"

#include <iosfwd>

void write_html_replay(std::ostream& out, const Plot_input& input);
