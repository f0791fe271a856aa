#pragma once

#include <cstddef>
#include <vector>

#include "metrics/observation.h"

namespace metrics {

inline constexpr double kDefaultThreshold = 0.5;  // m

struct FrameGospa {
  double time;  // the frame's rounded time
  double value;
};

// Scores of a track sequence against ground truth. Ratios whose denominator is zero are NaN.
struct MotSummary {
  // CLEAR MOT
  std::size_t num_frames = 0;
  std::size_t num_objects = 0;      // ground-truth rows
  std::size_t num_predictions = 0;  // track rows
  std::size_t num_unique_objects = 0;
  std::size_t num_matches = 0;  // matched pairs that are not switches
  std::size_t num_switches = 0;
  std::size_t num_false_positives = 0;
  std::size_t num_misses = 0;
  std::size_t num_detections = 0;  // num_matches + num_switches
  std::size_t num_fragmentations = 0;
  std::size_t mostly_tracked = 0;     // objects matched in >= 80 % of their frames
  std::size_t partially_tracked = 0;  // in 20 % to 80 %
  std::size_t mostly_lost = 0;        // in < 20 %
  double mota = 0.0;
  double motp = 0.0;  // mean matched distance, m
  double precision = 0.0;
  double recall = 0.0;

  // Identity scores from the best one-to-one pairing of object ids with track ids.
  std::size_t idtp = 0;
  std::size_t idfp = 0;
  std::size_t idfn = 0;
  double idp = 0.0;
  double idr = 0.0;
  double idf1 = 0.0;

  // GOSPA (cutoff = threshold, p = 1, alpha = 2) of every frame, in time order.
  std::vector<FrameGospa> gospa;
  double gospa_sum = 0.0;
  double gospa_mean = 0.0;
};

// Frames are the union of both inputs' times rounded to the millisecond. A track matches
// an object when their distance is at most `threshold`. Per frame, the pairs matched in
// the previous frame are kept while still within the threshold; the rest are matched with
// the most pairs and then the least total distance. A new pair is an identity switch when
// the object was last matched, however long ago, to another track.
// Throws std::invalid_argument for a threshold that is not finite and positive, a time
// that frame_of rejects, or an id that appears twice in one frame of one input.
MotSummary evaluate(const std::vector<Observation>& truth, const std::vector<Observation>& tracks,
                    double threshold = kDefaultThreshold);

}  // namespace metrics
