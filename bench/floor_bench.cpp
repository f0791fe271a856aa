// The floor of a tracker update: every detection-track Mahalanobis distance of one scan,
// computed once with fixed-size matrices and nothing else around it.

#include "crowd.h"
#include "crowd_sizes.h"

#include <benchmark/benchmark.h>

#include <Eigen/Dense>

#include <cmath>
#include <cstddef>
#include <vector>

namespace {

void time_distances(benchmark::State& state, const bench::Crowd_config& config) {
  bench::Crowd crowd(config);
  std::vector<Sdetection> previous, scan;
  crowd.step(previous);
  crowd.step(scan);

  // The steady track list: one track per person and one per clutter detection of the
  // previous scan, each with a small position covariance of its own.
  const std::size_t n_tracks = previous.size();
  std::vector<Eigen::Vector2d> track_mean(n_tracks);
  std::vector<Eigen::Matrix2d> track_cov(n_tracks);
  Crng rng(config.seed);
  for (std::size_t t = 0; t < n_tracks; ++t) {
    track_mean[t] << previous[t].x, previous[t].y;
    const double var = rng.uniform(0.005, 0.02);
    track_cov[t] << var, 0.1 * var, 0.1 * var, var;
  }
  // The covariance the tracker gives a detection.
  const Eigen::Matrix2d detection_cov = Eigen::Matrix2d::Identity();

  for (auto _ : state) {
    double sum = 0.0;
    for (std::size_t t = 0; t < n_tracks; ++t) {
      const Eigen::Matrix2d s_inv = (track_cov[t] + detection_cov).inverse();
      for (const Sdetection& d : scan) {
        const Eigen::Vector2d diff(d.x - track_mean[t].x(), d.y - track_mean[t].y());
        sum += std::sqrt(diff.dot(s_inv * diff));
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  const double pairs = static_cast<double>(scan.size()) * static_cast<double>(n_tracks);
  state.counters["dets"] = static_cast<double>(scan.size());
  state.counters["tracks"] = static_cast<double>(n_tracks);
  state.counters["per_pair"] =
      benchmark::Counter(pairs * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_distance_floor(benchmark::State& state) {
  time_distances(state, bench::crowd_of(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_distance_floor)->Apply(bench::crowd_sizes)->Unit(benchmark::kMicrosecond);

void BM_distance_floor_dense(benchmark::State& state) {
  time_distances(state, bench::dense_crowd_of(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_distance_floor_dense)->Apply(bench::dense_crowd_sizes)->Unit(benchmark::kMicrosecond);

}  // namespace
