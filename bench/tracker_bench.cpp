// Cost of one tracker update on a steady crowd of walking people.

#include "crowd.h"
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

class Cscan_feed {
 public:
  explicit Cscan_feed(int people) : crowd_(bench::crowd_of(people)), scans_(kScanBuffer) {}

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
  const bench::Ccrowd& crowd() const { return crowd_; }

 private:
  bench::Ccrowd crowd_;
  std::vector<std::vector<Sdetection>> scans_;
  std::size_t used_ = 0;
  std::size_t filled_ = 0;
};

void BM_mht_update(benchmark::State& state) {
  const int people = static_cast<int>(state.range(0));
  Cscan_feed feed(people);
  Cmht mht;
  mht.set_console_output(false);
  for (int i = 0; i < kWarmUpScans; ++i) mht.mht_update(feed.next());

  // The live tracks are the people plus the clutter tracks of the previous scan, which
  // are dropped at their first missed scan.
  const double tracks = people + feed.crowd().clutter_per_scan();
  double detections = 0.0;
  double confirmed = 0.0;
  for (auto _ : state) {
    if (feed.empty_buffer()) {
      state.PauseTiming();
      feed.refill();
      state.ResumeTiming();
    }
    std::vector<Sdetection>& scan = feed.next();
    mht.mht_update(scan);
    detections += static_cast<double>(scan.size());
    confirmed += static_cast<double>(mht.get_persons_mht().size());
  }
  const double updates = static_cast<double>(state.iterations());
  state.counters["dets"] = detections / updates;
  state.counters["confirmed"] = confirmed / updates;
  state.counters["per_pair"] = benchmark::Counter(
      detections * tracks, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_mht_update)
    ->Arg(10)
    ->Arg(30)
    ->Arg(100)
    ->Arg(300)
    ->Arg(1000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
