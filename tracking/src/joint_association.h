#pragma once
// Joint association of one scan: among the gated detection-track pairs, each detection goes
// to at most one track and each track takes at most one detection, with as many pairs as
// the gates allow and, among those, the least total distance. A group of detections and
// tracks joined by gates that is larger than kMaxExactGroup on either side is instead
// assigned greedily, nearest pair first: no real scene forms one, and the exact solution's
// time and memory grow with the square of the group and beyond.

#include <cstddef>
#include <vector>

// No track for this detection.
inline constexpr int kNoTrack = -1;

// Detections or tracks of one group beyond which the assignment is greedy.
inline constexpr std::size_t kMaxExactGroup = 200;

// candidates[i] and distances[i] are detection i's gated track ids and their distances (or
// any costs, negative ones too), element for element. Returns, per detection, the id of the
// track it goes to or kNoTrack. Pairs whose cost is not finite are not used.
std::vector<int> assign_jointly(const std::vector<std::vector<int>>& candidates,
                                const std::vector<std::vector<double>>& distances);
