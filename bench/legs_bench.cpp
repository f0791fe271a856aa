// Cost of the leg detector on one scan of a room with people standing in it, against the
// floor of turning the same ranges into points.

#include "scan_builder.h"

#include <legs/detector.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace {

// The scenes are drawn as the detector's tests draw theirs.
using legs::test::kPi;
using legs::test::ray_circle;

constexpr int kBeams = 720;  // 270 degrees at 0.375 degrees
constexpr double kAngleMin = -135.0 * kPi / 180.0;
constexpr double kIncrement = 270.0 / kBeams * kPi / 180.0;
constexpr double kLegRadius = 0.06;  // m
constexpr double kLegSpacing = 0.3;  // m between a person's two legs

// A 12 m x 10 m room around the sensor with `people` pairs of legs spread over a half
// circle 1.5-6 m ahead, each moved `walked` m sideways along its circle round the sensor,
// and 1 cm of deterministic range noise.
legs::Laser_scan room_with_people(int people, double walked) {
  legs::Laser_scan scan;
  scan.angle_min = kAngleMin;
  scan.angle_increment = kIncrement;
  scan.range_min = 0.05;
  scan.range_max = 30.0;
  for (int i = 0; i < kBeams; ++i) {
    const double a = kAngleMin + i * kIncrement;
    const double dx = std::cos(a), dy = std::sin(a);
    // The walls x = 8, x = -4, y = +-5.
    double range = std::numeric_limits<double>::infinity();
    if (dx > 0) range = std::min(range, 8.0 / dx);
    if (dx < 0) range = std::min(range, -4.0 / dx);
    if (dy != 0) range = std::min(range, 5.0 / std::abs(dy));
    for (int p = 0; p < people; ++p) {
      const double distance = 1.5 + 4.5 * ((p * 7) % 10) / 10.0;
      const double bearing = -1.2 + 2.4 * (p + 0.5) / people + walked / distance;
      const double cx = distance * std::cos(bearing), cy = distance * std::sin(bearing);
      for (double side : {-0.5, 0.5}) {
        const double lx = cx - side * kLegSpacing * std::sin(bearing);
        const double ly = cy + side * kLegSpacing * std::cos(bearing);
        range = std::min(range, ray_circle(a, lx, ly, kLegRadius));
      }
    }
    scan.ranges.push_back(static_cast<float>(range + 0.01 * std::sin(i * 12.9898)));
  }
  return scan;
}

// Scans of people walking sideways at 1 m/s, seen at 10 Hz for 10 s before the walk starts
// over, so the temporal filter sees people moving.
constexpr int kWalkScans = 100;
constexpr double kStepPerScan = 0.1;  // m

void BM_leg_detector(benchmark::State& state) {
  std::vector<legs::Laser_scan> scans;
  for (int k = 0; k < kWalkScans; ++k) {
    scans.push_back(room_with_people(static_cast<int>(state.range(0)), k * kStepPerScan));
    scans.back().time = 0.1 * k;
  }
  // temporal: 0 off, 1 the rules, 2 the temporal model, 3 the same without the person history.
  legs::Detector_params params;
  params.use_temporal = state.range(1) != 0;
  params.person_history = state.range(1) != 3;
  legs::Leg_detector detector(
      legs::Leg_classifier::load(LEGS_MODEL_PATH), params,
      state.range(1) >= 2
          ? legs::Leg_classifier::load(LEGS_TEMPORAL_MODEL_PATH, legs::kTemporalInputCount)
          : legs::Leg_classifier());
  double people = 0.0;
  std::size_t next = 0;
  double time = 0.0;
  for (auto _ : state) {
    legs::Laser_scan& scan = scans[next];
    next = (next + 1) % scans.size();
    // Time runs on across the restarts.
    scan.time = time;
    time += 0.1;
    const legs::Detections d = detector.detect(scan);
    people += static_cast<double>(d.people.size());
    benchmark::DoNotOptimize(d.people.data());
  }
  state.counters["found"] = people / static_cast<double>(state.iterations());
  state.SetLabel(state.range(1) == 3   ? "temporal model, no person history"
                 : state.range(1) == 2 ? "temporal model"
                 : state.range(1) == 1 ? "temporal rules"
                                       : "single scan");
}

// The floor: every beam to a point, nothing else.
void BM_leg_points_floor(benchmark::State& state) {
  const legs::Laser_scan scan = room_with_people(static_cast<int>(state.range(0)), 0.0);
  std::vector<legs::Point> points;
  points.reserve(scan.ranges.size());
  for (auto _ : state) {
    points.clear();
    for (std::size_t i = 0; i < scan.ranges.size(); ++i) {
      const double a = scan.angle_min + static_cast<double>(i) * scan.angle_increment;
      points.push_back({scan.ranges[i] * std::cos(a), scan.ranges[i] * std::sin(a)});
    }
    benchmark::DoNotOptimize(points.data());
  }
}

BENCHMARK(BM_leg_detector)
    ->ArgNames({"people", "temporal"})
    ->Args({1, 0})
    ->Args({10, 0})
    ->Args({10, 1})
    ->Args({10, 2})
    ->Args({10, 3})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_leg_points_floor)
    ->ArgNames({"people"})
    ->Arg(1)
    ->Arg(10)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
