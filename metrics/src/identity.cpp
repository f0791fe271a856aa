#include <map>

#include "metrics/assignment.h"
#include "scores.h"

namespace metrics::detail {

void score_identity(const std::vector<Frame>& frames, double threshold, MotSummary& s) {
  std::map<int, std::size_t> object_index;
  std::map<int, std::size_t> track_index;
  for (const Frame& frame : frames) {
    for (const Observation& o : frame.truth) object_index.try_emplace(o.id, object_index.size());
    for (const Observation& t : frame.tracks) track_index.try_emplace(t.id, track_index.size());
  }

  // For each (object, track), the frames in which they are within the threshold, whether
  // or not the frame-by-frame matching paired them.
  CostMatrix cost(object_index.size(), track_index.size(), 0.0);
  for (const Frame& frame : frames) {
    for (const Observation& o : frame.truth) {
      for (const Observation& t : frame.tracks) {
        if (distance_within(o, t, threshold)) cost(object_index[o.id], track_index[t.id]) -= 1.0;
      }
    }
  }
  const std::vector<std::size_t> assigned = solve_assignment(cost);
  double overlap = 0.0;
  for (std::size_t r = 0; r < assigned.size(); ++r) {
    if (assigned[r] != kUnassigned) overlap -= cost(r, assigned[r]);
  }

  s.idtp = static_cast<std::size_t>(overlap);
  s.idfp = s.num_predictions - s.idtp;
  s.idfn = s.num_objects - s.idtp;
  s.idp = ratio(static_cast<double>(s.idtp), s.num_predictions);
  s.idr = ratio(static_cast<double>(s.idtp), s.num_objects);
  s.idf1 = ratio(2.0 * static_cast<double>(s.idtp), s.num_objects + s.num_predictions);
}

}  // namespace metrics::detail
