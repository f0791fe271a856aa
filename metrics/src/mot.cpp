/*
 * Scores tracks against ground truth for a whole recording. evaluate groups both inputs into
 * frames once, and the CLEAR MOT, identity and per-frame GOSPA steps all work on that list and
 * fill one summary. The match threshold doubles as the GOSPA cutoff.
 */
#include "metrics/mot.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include "metrics/gospa.h"
#include "scores.h"

namespace metrics {

namespace detail {
double ratio(double numerator, std::size_t denominator) {
  // NaN keeps "undefined" apart from a real score of zero.
  if (denominator == 0) return std::numeric_limits<double>::quiet_NaN();
  return numerator / static_cast<double>(denominator);
}
}  // namespace detail

namespace {
std::vector<Point> points(const std::vector<Observation>& rows) {
  std::vector<Point> out;
  out.reserve(rows.size());
  for (const Observation& o : rows) out.push_back({o.x, o.y});
  return out;
}
}  // namespace

MotSummary evaluate(const std::vector<Observation>& truth, const std::vector<Observation>& tracks,
                    double threshold) {
  if (!std::isfinite(threshold) || !(threshold > 0.0)) {
    throw std::invalid_argument("match threshold must be finite and positive");
  }
  const std::vector<detail::Frame> frames = detail::group_frames(truth, tracks);
  MotSummary s;
  detail::score_clear_mot(frames, threshold, s);
  // Has to follow score_clear_mot, since it reads num_objects and num_predictions from the
  // summary.
  detail::score_identity(frames, threshold, s);
  s.gospa.reserve(frames.size());
  for (const detail::Frame& frame : frames) {
    const double value = gospa(points(frame.truth), points(frame.tracks), threshold);
    s.gospa.push_back({frame_time(frame.key), value});
    s.gospa_sum += value;
  }
  // With no frames at all the mean is NaN while the sum stays as it started.
  s.gospa_mean = detail::ratio(s.gospa_sum, frames.size());
  return s;
}

}  // namespace metrics
