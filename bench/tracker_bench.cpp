// Cost of one tracker update on a steady crowd of walking people, with the default
// tracker parameters, and the same in the joint association mode.

#include "crowd.h"
#include "crowd_sizes.h"
#include "mht.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

namespace {

// Scans run before timing starts: long enough for every person's track to be confirmed
// and for the clutter tracks to reach their steady turnover.
constexpr int kWarmUpScans = 200;
// Scans generated at a time, outside the timed region.
constexpr std::size_t kScanBuffer = 256;

class Scan_feed {
 public:
  explicit Scan_feed(const bench::Crowd_config& config) : crowd_(config), scans_(kScanBuffer) {}

  std::vector<Sdetection>& next() {
    if (used_ == filled_) refill();
    return scans_[used_++];
  }
  bool empty_buffer() const { return used_ == filled_; }
  void refill() {
    for (auto& scan : scans_) crowd_.step(scan);
    used_ = 0;
    filled_ = scans_.size();
  }

 private:
  bench::Crowd crowd_;
  std::vector<std::vector<Sdetection>> scans_;
  std::size_t used_ = 0;
  std::size_t filled_ = 0;
};

void time_updates(benchmark::State& state, const bench::Crowd_config& config, bool joint = false) {
  Scan_feed feed(config);
  Cmht mht;
  mht.set_console_output(false);
  mht.set_joint_association(joint);
  mht.set_joint_likelihood_cost(joint);  // as the recommended settings have it
  for (int i = 0; i < kWarmUpScans; ++i) mht.mht_update(feed.next());

  double detections = 0.0;
  double tracks = 0.0;
  double pairs = 0.0;
  double confirmed = 0.0;
  for (auto _ : state) {
    if (feed.empty_buffer()) {
      state.PauseTiming();
      feed.refill();
      state.ResumeTiming();
    }
    std::vector<Sdetection>& scan = feed.next();
    // The tracks this update associates: those left by the previous one.
    const double live = static_cast<double>(mht.get_number_of_tracks());
    mht.mht_update(scan);
    detections += static_cast<double>(scan.size());
    tracks += live;
    pairs += static_cast<double>(scan.size()) * live;
    confirmed += static_cast<double>(mht.get_persons_mht().size());
  }
  const double updates = static_cast<double>(state.iterations());
  state.counters["dets"] = detections / updates;
  state.counters["tracks"] = tracks / updates;
  state.counters["confirmed"] = confirmed / updates;
  state.counters["per_pair"] =
      benchmark::Counter(pairs, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_mht_update(benchmark::State& state) {
  time_updates(state, bench::crowd_of(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_mht_update)->Apply(bench::crowd_sizes)->Unit(benchmark::kMicrosecond);

// Everything else at its default; the mode keeps the gate at 2 where the default tightens
// it to 1, so it weighs more pairs.
void BM_mht_update_joint(benchmark::State& state) {
  time_updates(state, bench::crowd_of(static_cast<int>(state.range(0))), true);
}
BENCHMARK(BM_mht_update_joint)->Arg(30)->Arg(300)->Unit(benchmark::kMicrosecond);

void BM_mht_update_dense(benchmark::State& state) {
  time_updates(state, bench::dense_crowd_of(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_mht_update_dense)->Apply(bench::dense_crowd_sizes)->Unit(benchmark::kMicrosecond);

}  // namespace
