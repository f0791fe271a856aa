#pragma once

#include <optional>
#include <vector>

#include "metrics/observation.h"

namespace metrics::detail {

struct Frame {
  FrameKey key;
  std::vector<Observation> truth;   // in input order
  std::vector<Observation> tracks;  // in input order
};

// Every frame that either input has, in time order. Throws std::invalid_argument for a
// time frame_of rejects or an id that appears twice in one frame of one input.
std::vector<Frame> group_frames(const std::vector<Observation>& truth,
                                const std::vector<Observation>& tracks);

// The distance between two observations when it is at most `threshold`. The test is on
// squared distance, as the reference scorer makes it; non-finite positions never match.
std::optional<double> distance_within(const Observation& a, const Observation& b, double threshold);

}  // namespace metrics::detail
