#pragma once

#include <cstdint>

namespace metrics {

struct Point {
  double x;
  double y;
};

// One row of a ground-truth or track file: where object or track `id` was at `time` (s, m).
struct Observation {
  double time;
  int id;
  double x;
  double y;
};

// Rows whose times round to the same millisecond belong to one frame, so that
// times like 1.3333 written by different programs still meet.
using FrameKey = std::int64_t;

// Largest |time| in seconds accepted; keeps the millisecond count exact in a double.
inline constexpr double kMaxAbsTime = 1e12;

// The frame of a time. Throws std::invalid_argument if the time is not finite or beyond kMaxAbsTime.
FrameKey frame_of(double time);

// The time a frame stands for (the rounded time).
double frame_time(FrameKey frame);

}  // namespace metrics
