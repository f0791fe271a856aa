// Cost of classifying one laser scan, against the floor of one least-squares sweep over
// the same points.

#include "crowd.h"
#include "kinkfit.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// The noise level of the demonstration program: a straight scan stays a single line,
// a corner scan goes on to the two-line fit.
constexpr double kStdLaserNoise = 0.05;
constexpr double kPointNoise = 0.01;  // half-width of the uniform range noise, m

// Points spread evenly over x in [-2, 2] on a wall y = 0.2x + 2.5.
std::vector<Cpoint> straight_scan(int points) {
  bench::Crng rng(0x11);
  std::vector<Cpoint> scan;
  for (int i = 0; i < points; ++i) {
    const double x = -2.0 + 4.0 * (i + 0.5) / points;
    scan.emplace_back(x, 0.2 * x + 2.5 + rng.uniform(-kPointNoise, kPointNoise));
  }
  return scan;
}

// Two walls meeting at a right angle at (0, 3.5), over x in [-2, 2].
std::vector<Cpoint> corner_scan(int points) {
  bench::Crng rng(0x22);
  std::vector<Cpoint> scan;
  for (int i = 0; i < points; ++i) {
    const double x = -2.0 + 4.0 * (i + 0.5) / points;
    const double y = x < 0.0 ? 3.5 + x : 3.5 - x;
    scan.emplace_back(x, y + rng.uniform(-kPointNoise, kPointNoise));
  }
  return scan;
}

std::vector<Cpoint> scan_for(const benchmark::State& state) {
  const int points = static_cast<int>(state.range(0));
  return state.range(1) == 0 ? straight_scan(points) : corner_scan(points);
}

void BM_linear_regression(benchmark::State& state) {
  const std::vector<Cpoint> scan = scan_for(state);
  Ckinkfit fit(kStdLaserNoise);
  double a1 = 0.0, b1 = 0.0, a2 = 0.0, b2 = 0.0, error = 0.0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(fit.linear_regression(scan, a1, b1, a2, b2, error));
    benchmark::DoNotOptimize(a1);
  }
  state.SetLabel(state.range(1) == 0 ? "straight" : "corner");
}

// The floor: the sums of one least-squares line and its coefficients.
void BM_least_squares_floor(benchmark::State& state) {
  const std::vector<Cpoint> scan = scan_for(state);
  for (auto _ : state) {
    double sx = 0.0, sy = 0.0, sxy = 0.0, sxx = 0.0;
    for (const Cpoint& p : scan) {
      sx += p.x;
      sy += p.y;
      sxy += p.x * p.y;
      sxx += p.x * p.x;
    }
    const double m = static_cast<double>(scan.size());
    const double a = (m * sxy - sx * sy) / (m * sxx - sx * sx);
    const double b = (sy - a * sx) / m;
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
  }
  state.SetLabel(state.range(1) == 0 ? "straight" : "corner");
}

void scan_sizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"points", "corner"});
  for (int corner : {0, 1}) {
    for (int points : {100, 361, 1081}) b->Args({points, corner});
  }
  b->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_linear_regression)->Apply(scan_sizes);
BENCHMARK(BM_least_squares_floor)->Apply(scan_sizes);

}  // namespace
