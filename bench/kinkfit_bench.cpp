// Cost of classifying one laser scan, against the floor of one least-squares sweep over
// the same points.

#include "kinkfit.h"
#include "walls.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// The noise level of the demonstration program: a straight scan stays a single line,
// a corner scan goes on to the two-line fit.
constexpr double kStdLaserNoise = 0.05;
std::vector<Cpoint> scan_for(const benchmark::State& state) {
  const int points = static_cast<int>(state.range(0));
  return bench::wall_scan(points, state.range(1) != 0);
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
