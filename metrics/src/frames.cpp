/*
 * Maps times to whole frame numbers and gathers both inputs by frame. group_frames relies on
 * frame_of for its keys, so observations whose times round alike share a frame, and
 * distance_within then serves as the closeness test between observations.
 */
#include "frames.h"

#include <cmath>
#include <map>
#include <set>
#include <stdexcept>
#include <string>

namespace metrics {

namespace {
constexpr double kFramesPerSecond = 1000.0;
}

FrameKey frame_of(double time) {
  // Checked before llround, whose result is unspecified for values it cannot represent.
  if (!std::isfinite(time) || std::fabs(time) > kMaxAbsTime) {
    throw std::invalid_argument("time " + std::to_string(time) +
                                " is not a finite time within range");
  }
  // Rounds to the nearest frame: 0.4004 becomes 400 and 0.4006 becomes 401.
  return static_cast<FrameKey>(std::llround(time * kFramesPerSecond));
}

double frame_time(FrameKey frame) { return static_cast<double>(frame) / kFramesPerSecond; }

namespace detail {

std::vector<Frame> group_frames(const std::vector<Observation>& truth,
                                const std::vector<Observation>& tracks) {
  std::map<FrameKey, Frame> frames;
  std::set<std::pair<FrameKey, int>> seen_truth;
  std::set<std::pair<FrameKey, int>> seen_tracks;
  const auto add = [&](const Observation& o, bool is_truth) {
    const FrameKey key = frame_of(o.time);
    auto& seen = is_truth ? seen_truth : seen_tracks;
    // Each input has its own set, so one id may occur in both truth and tracks of a frame.
    if (!seen.insert({key, o.id}).second) {
      throw std::invalid_argument(std::string(is_truth ? "ground truth" : "tracks") + ": id " +
                                  std::to_string(o.id) + " appears twice at time " +
                                  std::to_string(frame_time(key)));
    }
    Frame& f = frames.try_emplace(key, Frame{key, {}, {}}).first->second;
    (is_truth ? f.truth : f.tracks).push_back(o);
  };
  for (const Observation& o : truth) add(o, true);
  for (const Observation& o : tracks) add(o, false);

  std::vector<Frame> ordered;
  ordered.reserve(frames.size());
  // The map iterates by ascending key, which gives the time order.
  for (auto& entry : frames) ordered.push_back(std::move(entry.second));
  return ordered;
}

std::optional<double> distance_within(const Observation& a, const Observation& b,
                                      double threshold) {
  const double dx = a.x - b.x;
  const double dy = a.y - b.y;
  const double d2 = dx * dx + dy * dy;
  // Negated so that a NaN distance, for which every comparison is false, is also refused.
  if (!(d2 <= threshold * threshold)) return std::nullopt;
  return std::sqrt(d2);
}

}  // namespace detail
}  // namespace metrics
