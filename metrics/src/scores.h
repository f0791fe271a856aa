#pragma once

#include <vector>

#include "frames.h"
#include "metrics/mot.h"

namespace metrics::detail {

// Fills the CLEAR MOT counts and ratios of `summary`.
void score_clear_mot(const std::vector<Frame>& frames, double threshold, MotSummary& summary);

// Fills idtp, idfp, idfn, idp, idr and idf1; needs num_objects and num_predictions set.
void score_identity(const std::vector<Frame>& frames, double threshold, MotSummary& summary);

// A ratio whose zero denominator makes it undefined.
double ratio(double numerator, std::size_t denominator);

}  // namespace metrics::detail
