#include <algorithm>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

#include <assignment/assignment.h>
#include "scores.h"

namespace metrics::detail {

using assignment::solve_sparse_matching;
using assignment::WeightedPair;

void score_identity(const std::vector<Frame>& frames, double threshold, MotSummary& s) {
  std::map<int, std::size_t> object_index;
  std::map<int, std::size_t> track_index;
  for (const Frame& frame : frames) {
    for (const Observation& o : frame.truth) object_index.try_emplace(o.id, object_index.size());
    for (const Observation& t : frame.tracks) track_index.try_emplace(t.id, track_index.size());
  }

  // For each (object, track), the frames in which they are within the threshold, whether
  // or not the frame-by-frame matching paired them. Only pairs that ever come that close
  // are kept, so memory grows with them and not with objects x tracks.
  std::unordered_map<std::uint64_t, std::size_t> frames_close;
  for (const Frame& frame : frames) {
    for (const Observation& o : frame.truth) {
      for (const Observation& t : frame.tracks) {
        if (!distance_within(o, t, threshold)) continue;
        const std::uint64_t key =
            static_cast<std::uint64_t>(object_index[o.id]) << 32 | track_index[t.id];
        ++frames_close[key];
      }
    }
  }
  std::vector<WeightedPair> pairs;
  pairs.reserve(frames_close.size());
  for (const auto& [key, count] : frames_close)
    pairs.push_back({static_cast<std::size_t>(key >> 32),
                     static_cast<std::size_t>(key & 0xffffffffu), static_cast<double>(count)});
  frames_close.clear();
  // Pairs in a fixed order, so that the result does not depend on the hash table's.
  std::sort(pairs.begin(), pairs.end(), [](const WeightedPair& a, const WeightedPair& b) {
    return a.row != b.row ? a.row < b.row : a.col < b.col;
  });
  const std::vector<std::size_t> assigned =
      solve_sparse_matching(object_index.size(), track_index.size(), pairs);
  double overlap = 0.0;
  for (const WeightedPair& p : pairs)
    if (assigned[p.row] == p.col) overlap += p.weight;

  s.idtp = static_cast<std::size_t>(overlap);
  s.idfp = s.num_predictions - s.idtp;
  s.idfn = s.num_objects - s.idtp;
  s.idp = ratio(static_cast<double>(s.idtp), s.num_predictions);
  s.idr = ratio(static_cast<double>(s.idtp), s.num_objects);
  s.idf1 = ratio(2.0 * static_cast<double>(s.idtp), s.num_objects + s.num_predictions);
}

}  // namespace metrics::detail
