// Cost of the scan front end on one 1081-beam scan of a room, against the floor of turning
// the same ranges into points.

#include "scan_walls.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kBeams = 1081;  // 270 degrees at 0.25 degrees
constexpr double kAngleMin = -135.0 * kPi / 180.0;
constexpr double kIncrement = 0.25 * kPi / 180.0;
constexpr double kRangeMax = 30.0;

// A 6 m x 5.5 m room seen from inside, with a doorway ahead and 1 cm of deterministic noise.
std::vector<double> room_scan() {
  struct Wall {
    double x1, y1, x2, y2;
  };
  const Wall walls[] = {{4.0, -3.0, 4.0, -0.2},  {4.0, 0.6, 4.0, 2.5},    {4.0, 2.5, -2.0, 2.5},
                        {-2.0, 2.5, -2.0, -3.0}, {-2.0, -3.0, 4.0, -3.0}, {7.0, -1.0, 7.0, 1.5}};
  std::vector<double> ranges;
  for (int i = 0; i < kBeams; ++i) {
    const double a = kAngleMin + i * kIncrement;
    const double dx = std::cos(a), dy = std::sin(a);
    double best = kRangeMax;
    for (const Wall& s : walls) {
      const double ex = s.x2 - s.x1, ey = s.y2 - s.y1;
      const double det = -dx * ey + dy * ex;
      if (std::abs(det) < 1e-12) continue;
      const double t = (-s.x1 * ey + s.y1 * ex) / det;
      const double u = (dx * s.y1 - dy * s.x1) / det;
      if (t > 0.0 && u >= 0.0 && u <= 1.0 && t < best) best = t;
    }
    ranges.push_back(best < kRangeMax ? best + 0.01 * std::sin(i * 12.9898) : kRangeMax);
  }
  return ranges;
}

void BM_scan_walls(benchmark::State& state) {
  const std::vector<double> ranges = room_scan();
  Cscan_walls front;
  for (auto _ : state) {
    const Sscan_walls& walls = front.extract(ranges, kAngleMin, kIncrement, kRangeMax);
    benchmark::DoNotOptimize(walls.segments.data());
  }
  state.counters["walls"] = static_cast<double>(front.result().segments.size());
  state.counters["corners"] = static_cast<double>(front.result().corners.size());
  state.SetLabel("1081 beams");
}

// The floor: every beam to a point, nothing else.
void BM_scan_points_floor(benchmark::State& state) {
  const std::vector<double> ranges = room_scan();
  std::vector<Cpoint> points;
  points.reserve(ranges.size());
  for (auto _ : state) {
    points.clear();
    for (std::size_t i = 0; i < ranges.size(); ++i) {
      const double a = kAngleMin + static_cast<double>(i) * kIncrement;
      points.emplace_back(ranges[i] * std::cos(a), ranges[i] * std::sin(a));
    }
    benchmark::DoNotOptimize(points.data());
  }
  state.SetLabel("1081 beams");
}

BENCHMARK(BM_scan_walls)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_scan_points_floor)->Unit(benchmark::kMicrosecond);

}  // namespace
