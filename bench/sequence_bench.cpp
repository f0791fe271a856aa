// Time per scan of a whole pedestrian sequence replayed through the tracker, against the
// floor of every distance between a scan's detections and the previous scan's.

#include "sequences.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// Loaded once per sequence and rate, outside every timed region.
const bench::Sequence_replay& replay_of(const std::string& name, double step) {
  static std::map<std::pair<std::string, double>, bench::Sequence_replay> loaded;
  auto it = loaded.find({name, step});
  if (it == loaded.end())
    it = loaded.emplace(std::make_pair(name, step), bench::load_replay(name, step)).first;
  return it->second;
}

void per_scan_counters(benchmark::State& state, const bench::Sequence_replay& replay) {
  const double scans = static_cast<double>(replay.scans.size());
  state.counters["scans"] = scans;
  state.counters["dets"] = replay.detections / scans;
  state.counters["per_scan"] =
      benchmark::Counter(scans * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// One iteration is the whole sequence on a fresh tracker, as a replay runs it.
void BM_sequence(benchmark::State& state, const std::string& name, double step, bool joint) {
  bench::Sequence_replay replay = replay_of(name, step);
  if (joint) replay.settings = bench::joint_settings(step);
  for (auto _ : state) {
    Cmht mht;
    bench::configure(mht, replay.settings);
    for (std::size_t i = 0; i < replay.scans.size(); ++i)
      mht.mht_update(replay.scans[i], replay.times[i]);
    benchmark::DoNotOptimize(mht.get_persons_mht().data());
  }
  per_scan_counters(state, replay);
}

// The previous scan's detections stand in for the tracks, with the unit covariance the
// tracker gives a detection plus a small one of the track's own.
void BM_sequence_floor(benchmark::State& state, const std::string& name, double step) {
  const bench::Sequence_replay& replay = replay_of(name, step);
  constexpr double kTrackVar = 0.01;
  const double s_inv = 1.0 / (1.0 + kTrackVar);
  for (auto _ : state) {
    double sum = 0.0;
    for (std::size_t i = 1; i < replay.scans.size(); ++i) {
      for (const Sdetection& t : replay.scans[i - 1]) {
        for (const Sdetection& d : replay.scans[i]) {
          const double dx = d.x - t.x;
          const double dy = d.y - t.y;
          sum += std::sqrt(s_inv * (dx * dx + dy * dy));
        }
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  per_scan_counters(state, replay);
}

const bool registered = [] {
  for (double step : {0.4, 0.1}) {
    for (const std::string& name : bench::timed_sequences()) {
      const std::string suffix = "/" + name + "/" + (step == 0.4 ? "0.4s" : "0.1s");
      benchmark::RegisterBenchmark(("BM_sequence" + suffix).c_str(), BM_sequence, name, step, false)
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("BM_sequence_joint" + suffix).c_str(), BM_sequence, name, step,
                                   true)
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("BM_sequence_floor" + suffix).c_str(), BM_sequence_floor, name,
                                   step)
          ->Unit(benchmark::kMillisecond);
    }
  }
  return true;
}();

}  // namespace
