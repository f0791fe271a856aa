#pragma once

#include <vector>

#include "metrics/observation.h"

namespace metrics {

// GOSPA with p = 1 and alpha = 2 for one frame: the least, over all assignments, of the
// sum of min(d, cutoff) over assigned pairs plus cutoff/2 for each unassigned point of
// either set. A point with a non-finite coordinate is never closer than the cutoff.
// Throws std::invalid_argument unless cutoff is finite and positive.
double gospa(const std::vector<Point>& truth, const std::vector<Point>& estimates, double cutoff);

}  // namespace metrics
