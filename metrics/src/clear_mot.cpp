#include <algorithm>
#include <cstddef>
#include <map>
#include <optional>
#include <vector>

#include <assignment/assignment.h>
#include "scores.h"

namespace metrics::detail {

using assignment::CostMatrix;
using assignment::kUnassigned;
using assignment::solve_assignment;
namespace {

constexpr double kMostlyTracked = 0.8;
constexpr double kMostlyLost = 0.2;

// Runs of misses between an object's first and last matched frame; `matched` has one entry
// per frame the object is present in.
std::size_t fragmentations(const std::vector<bool>& matched) {
  const auto first = std::find(matched.begin(), matched.end(), true);
  if (first == matched.end()) return 0;
  const auto last = std::find(matched.rbegin(), matched.rend(), true).base();
  std::size_t runs = 0;
  for (auto it = first + 1; it != last; ++it) {
    if (!*it && *(it - 1)) ++runs;
  }
  return runs;
}

struct Close_pair {
  std::size_t track;
  double distance;
};

// Unmatched objects and tracks linked, directly or through others, by close pairs; each
// list ascending, as the frame has them.
struct Group {
  std::vector<std::size_t> objects;
  std::vector<std::size_t> tracks;
};

std::vector<Group> close_groups(const std::vector<std::vector<Close_pair>>& close,
                                const std::vector<bool>& object_matched,
                                const std::vector<bool>& track_matched) {
  const std::size_t n = close.size();
  // Union-find over objects 0..n-1 and tracks n..n+m-1.
  std::vector<std::size_t> parent(n + track_matched.size());
  for (std::size_t k = 0; k < parent.size(); ++k) parent[k] = k;
  const auto find = [&](std::size_t x) {
    while (parent[x] != x) x = parent[x] = parent[parent[x]];
    return x;
  };
  for (std::size_t i = 0; i < n; ++i) {
    if (object_matched[i]) continue;
    for (const Close_pair& p : close[i])
      if (!track_matched[p.track]) parent[find(i)] = find(n + p.track);
  }
  std::vector<Group> groups;
  std::vector<std::size_t> group_of(parent.size(), kUnassigned);
  const auto group = [&](std::size_t node) -> Group& {
    std::size_t& g = group_of[find(node)];
    if (g == kUnassigned) {
      g = groups.size();
      groups.emplace_back();
    }
    return groups[g];
  };
  std::vector<bool> linked(track_matched.size(), false);
  for (std::size_t i = 0; i < n; ++i) {
    if (object_matched[i]) continue;
    bool any = false;
    for (const Close_pair& p : close[i]) {
      if (track_matched[p.track]) continue;
      any = true;
      linked[p.track] = true;
    }
    if (any) group(i).objects.push_back(i);
  }
  for (std::size_t j = 0; j < linked.size(); ++j)
    if (linked[j]) group(n + j).tracks.push_back(j);
  return groups;
}

}  // namespace

void score_clear_mot(const std::vector<Frame>& frames, double threshold, MotSummary& s) {
  std::map<int, int> last_track;      // object id -> track id of its latest match, however old
  std::map<int, int> previous_pairs;  // object id -> track id, matched in the previous frame
  std::map<int, std::vector<bool>> matched_history;  // per object, per frame it is present
  double distance_sum = 0.0;

  for (const Frame& frame : frames) {
    const std::size_t n = frame.truth.size();
    const std::size_t m = frame.tracks.size();
    // Only the pairs within the threshold are kept, per object, so that memory follows them
    // and not objects x tracks.
    std::vector<std::vector<Close_pair>> close(n);
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = 0; j < m; ++j)
        if (const auto d = distance_within(frame.truth[i], frame.tracks[j], threshold))
          close[i].push_back({j, *d});
    }
    std::vector<bool> object_matched(n, false);
    std::vector<bool> track_matched(m, false);
    std::map<int, int> pairs;
    const auto match = [&](std::size_t i, std::size_t j, double d) {
      const int object = frame.truth[i].id;
      const int track = frame.tracks[j].id;
      object_matched[i] = true;
      track_matched[j] = true;
      pairs[object] = track;
      last_track[object] = track;
      distance_sum += d;
    };

    // Keep last frame's pairs that are still close enough, before anything else is matched.
    for (std::size_t i = 0; i < n; ++i) {
      const auto kept = previous_pairs.find(frame.truth[i].id);
      if (kept == previous_pairs.end()) continue;
      for (const Close_pair& p : close[i]) {
        if (frame.tracks[p.track].id == kept->second) {
          match(i, p.track, p.distance);
          ++s.num_matches;
          break;
        }
      }
    }

    // The rest by optimal assignment, solved per group of objects and tracks linked by
    // close pairs: no pair crosses two groups, so the groups' optima make the frame's.
    std::vector<std::size_t> assigned_track(n, kUnassigned);
    for (const Group& g : close_groups(close, object_matched, track_matched)) {
      CostMatrix cost(g.objects.size(), g.tracks.size());
      for (std::size_t r = 0; r < g.objects.size(); ++r)
        for (const Close_pair& p : close[g.objects[r]]) {
          const auto c = std::lower_bound(g.tracks.begin(), g.tracks.end(), p.track);
          if (c != g.tracks.end() && *c == p.track)
            cost(r, static_cast<std::size_t>(c - g.tracks.begin())) = p.distance;
        }
      const std::vector<std::size_t> assigned = solve_assignment(cost);
      for (std::size_t r = 0; r < g.objects.size(); ++r)
        if (assigned[r] != kUnassigned) assigned_track[g.objects[r]] = g.tracks[assigned[r]];
    }
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t j = assigned_track[i];
      if (j == kUnassigned) continue;
      const auto before = last_track.find(frame.truth[i].id);
      const bool is_switch = before != last_track.end() && before->second != frame.tracks[j].id;
      ++(is_switch ? s.num_switches : s.num_matches);
      for (const Close_pair& p : close[i])
        if (p.track == j) match(i, j, p.distance);
    }

    for (std::size_t i = 0; i < n; ++i) {
      matched_history[frame.truth[i].id].push_back(object_matched[i]);
      if (!object_matched[i]) ++s.num_misses;
    }
    s.num_false_positives +=
        static_cast<std::size_t>(std::count(track_matched.begin(), track_matched.end(), false));
    s.num_objects += n;
    s.num_predictions += m;
    previous_pairs = std::move(pairs);
  }

  s.num_frames = frames.size();
  s.num_unique_objects = matched_history.size();
  s.num_detections = s.num_matches + s.num_switches;
  for (const auto& [object, matched] : matched_history) {
    s.num_fragmentations += fragmentations(matched);
    const auto hits = static_cast<std::size_t>(std::count(matched.begin(), matched.end(), true));
    const double tracked = ratio(static_cast<double>(hits), matched.size());
    if (tracked >= kMostlyTracked) {
      ++s.mostly_tracked;
    } else if (tracked >= kMostlyLost) {
      ++s.partially_tracked;
    } else {
      ++s.mostly_lost;
    }
  }
  const auto errors = static_cast<double>(s.num_misses + s.num_false_positives + s.num_switches);
  s.mota = 1.0 - ratio(errors, s.num_objects);
  s.motp = ratio(distance_sum, s.num_detections);
  s.precision = ratio(static_cast<double>(s.num_detections), s.num_predictions);
  s.recall = ratio(static_cast<double>(s.num_detections), s.num_objects);
}

}  // namespace metrics::detail
