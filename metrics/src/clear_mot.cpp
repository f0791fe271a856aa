#include <algorithm>
#include <cstddef>
#include <map>
#include <optional>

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

}  // namespace

void score_clear_mot(const std::vector<Frame>& frames, double threshold, MotSummary& s) {
  std::map<int, int> last_track;      // object id -> track id of its latest match, however old
  std::map<int, int> previous_pairs;  // object id -> track id, matched in the previous frame
  std::map<int, std::vector<bool>> matched_history;  // per object, per frame it is present
  double distance_sum = 0.0;

  for (const Frame& frame : frames) {
    const std::size_t n = frame.truth.size();
    const std::size_t m = frame.tracks.size();
    std::vector<std::optional<double>> dist(n * m);
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = 0; j < m; ++j)
        dist[i * m + j] = distance_within(frame.truth[i], frame.tracks[j], threshold);
    }
    std::vector<bool> object_matched(n, false);
    std::vector<bool> track_matched(m, false);
    std::map<int, int> pairs;
    const auto match = [&](std::size_t i, std::size_t j) {
      const int object = frame.truth[i].id;
      const int track = frame.tracks[j].id;
      object_matched[i] = true;
      track_matched[j] = true;
      pairs[object] = track;
      last_track[object] = track;
      distance_sum += *dist[i * m + j];
    };

    // Keep last frame's pairs that are still close enough, before anything else is matched.
    for (std::size_t i = 0; i < n; ++i) {
      const auto kept = previous_pairs.find(frame.truth[i].id);
      if (kept == previous_pairs.end()) continue;
      for (std::size_t j = 0; j < m; ++j) {
        if (frame.tracks[j].id == kept->second && dist[i * m + j]) {
          match(i, j);
          ++s.num_matches;
          break;
        }
      }
    }

    std::vector<std::size_t> rows;
    std::vector<std::size_t> cols;
    for (std::size_t i = 0; i < n; ++i) {
      if (!object_matched[i]) rows.push_back(i);
    }
    for (std::size_t j = 0; j < m; ++j) {
      if (!track_matched[j]) cols.push_back(j);
    }
    CostMatrix cost(rows.size(), cols.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
      for (std::size_t c = 0; c < cols.size(); ++c) {
        if (const auto& d = dist[rows[r] * m + cols[c]]) cost(r, c) = *d;
      }
    }
    const std::vector<std::size_t> assigned = solve_assignment(cost);
    for (std::size_t r = 0; r < rows.size(); ++r) {
      if (assigned[r] == kUnassigned) continue;
      const std::size_t i = rows[r];
      const std::size_t j = cols[assigned[r]];
      const auto before = last_track.find(frame.truth[i].id);
      const bool is_switch = before != last_track.end() && before->second != frame.tracks[j].id;
      ++(is_switch ? s.num_switches : s.num_matches);
      match(i, j);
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
