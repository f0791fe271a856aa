// Arbitrary batch sequences through a quiet manager, with its parameter setters called
// in between, the joint association mode switched on and off. After every update the confirmed tracks must carry distinct ids, and their
// serial numbers must be distinct and never come back once gone.

#include "fuzz_input.h"

#include <mht.h>
#include <track_serials.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

namespace {

constexpr int kMaxOps = 300;
constexpr size_t kMaxBatch = 40;
// Tracks that are never dropped (a removal threshold of NaN, say) make every later scan
// dearer, so the detections of one input are rationed.
constexpr size_t kMaxDetections = 400;
constexpr int kBurstBirths = 4000;
constexpr int kOpsAfterBurst = 8;

// Serials of the reported tracks: distinct in each update, always under the same id, and
// one whose track has ended (its id no longer live) never comes back, however the ids are
// reused.
struct Serial_check {
  Ctrack_serials serials;
  std::map<std::uint64_t, int> id_of;  // serials whose track may still live
  std::set<std::uint64_t> ended;
};
Serial_check* g_serials = nullptr;

void check_output(Cmht& mht) {
  std::set<int> ids;
  for (const Strack& t : mht.get_persons_mht()) {
    FUZZ_CHECK(ids.insert(t.id).second, "id %d confirmed twice in one update", t.id);
    FUZZ_CHECK(t.id >= 1, "confirmed id %d", t.id);
  }
  Serial_check& c = *g_serials;
  const std::vector<Strack>& reported = mht.get_persons_mht();
  const std::vector<std::uint64_t>& serials = c.serials.assign(mht);
  FUZZ_CHECK(serials.size() == reported.size(), "one serial per reported track");
  std::set<std::uint64_t> now;
  for (std::size_t i = 0; i < serials.size(); ++i) {
    const auto serial = static_cast<unsigned long long>(serials[i]);
    FUZZ_CHECK(now.insert(serials[i]).second, "serial %llu twice in one update", serial);
    FUZZ_CHECK(c.ended.count(serials[i]) == 0, "serial %llu came back", serial);
    const auto [it, fresh] = c.id_of.emplace(serials[i], reported[i].id);
    FUZZ_CHECK(fresh || it->second == reported[i].id, "serial %llu changed its id", serial);
  }
  const std::vector<int> live_ids = mht.get_live_track_ids();
  const std::set<int> live(live_ids.begin(), live_ids.end());
  for (auto it = c.id_of.begin(); it != c.id_of.end();) {
    if (live.count(it->second)) {
      ++it;
    } else {
      c.ended.insert(it->first);
      it = c.id_of.erase(it);
    }
  }
}

// Thousands of births in one scan, carried forward and dropped in the next, round after
// round: the id counter runs past its restart, optionally with one person standing
// still and tracked across it.
void id_burst(Fuzz_input& in, Cmht& mht, double& time) {
  // The births must die in the next scan, or every later scan gates against thousands.
  mht.set_threshold_no_deteccion(0.5);
  mht.set_parameters_for_new_tracks(false);
  const int rounds = 3 + in.below(2);  // 12000 ids or more: past the restart at 10000
  const bool keeper = in.byte() & 1;
  std::vector<Sdetection> batch;
  for (int r = 0; r < rounds; ++r) {
    batch.clear();
    time += 0.1;
    if (keeper) batch.emplace_back(-50.0, -50.0, time, 0, 1.0);
    // Far apart, so that none gates another's track.
    for (int k = 0; k < kBurstBirths; ++k)
      batch.emplace_back(5.0 * (k % 64), 5.0 * (k / 64) + 1000.0 * r, time, 0, 1.0);
    mht.mht_update(batch);
    check_output(mht);
    batch.resize(keeper ? 1 : 0);
    time += 0.1;
    if (batch.empty()) {
      mht.mht_update(batch, time);
    } else {
      mht.mht_update(batch);
    }
    check_output(mht);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Fuzz_input in(data, size);
  Serial_check serials;
  g_serials = &serials;
  Cmht mht;
  mht.set_console_output(false);
  double time = 0.0;
  double x = 0.0, y = 0.0;
  bool burst_done = false;
  int ops_left = kMaxOps;
  size_t detections_left = kMaxDetections;
  std::vector<Sdetection> batch;

  for (; ops_left > 0 && !in.empty(); --ops_left) {
    const uint8_t code = in.byte();
    switch (code % 20) {
      case 0:
        mht.set_threshold_distance(in.number(2.0));
        break;
      case 1:
        mht.set_threshold_confirmation_track(in.number(0.9));
        break;
      case 2:
        mht.set_laser_Pd(in.number(0.9));
        break;
      case 3:
        mht.set_laser_beta_ft(in.number(0.1));
        break;
      case 4:
        mht.set_laser_beta_nt(in.number(0.11));
        break;
      case 5:
        mht.set_laser_beta_no_detection(in.number(0.95));
        break;
      case 6:
        mht.set_laser_beta_track_no_confirmed(in.number(0.02));
        break;
      case 7:
        mht.set_increment_iteration_track_no_confirmed(in.number(0.003));
        break;
      case 8:
        mht.set_threshold_no_deteccion(in.number(0.5));
        break;
      case 9:
        mht.set_dt(in.number(0.1));
        break;
      case 10:
        mht.set_parameters_for_new_tracks(in.byte() & 1);
        break;
      case 18:
        mht.set_joint_association(in.byte() & 1);
        break;
      case 19:
        switch (in.byte() % 11) {
          case 0:
            mht.set_detection_variance(in.number(0.0025));
            break;
          case 1:
            mht.set_max_reported_misses(static_cast<int32_t>(in.u32()));
            break;
          case 2:
            mht.set_max_unconfirmed_misses(static_cast<int32_t>(in.u32()));
            break;
          case 3:
            mht.set_coast_gate_growth(in.number(0.25));
            break;
          case 4:
            mht.set_confirmed_gate_scale(in.number(1.1));
            break;
          case 5:
            mht.set_min_coast_report_detections(static_cast<int32_t>(in.u32()));
            break;
          case 6:
            mht.set_birth_speed_limit(in.number(1.5));
            break;
          case 7:
            mht.set_handover_speed(in.number(2.0));
            break;
          case 8:
            mht.set_handover_max_misses(static_cast<int32_t>(in.u32()));
            break;
          case 9:
            mht.set_exit_margin(in.number(0.3));
            break;
          default:
            mht.set_joint_likelihood_cost(in.byte() & 1);
            break;
        }
        break;
      case 11:
        // Only before the first scan, while gating against the births stays cheap.
        if (!burst_done && detections_left == kMaxDetections) {
          burst_done = true;
          id_burst(in, mht, time);
          ops_left = std::min(ops_left, kOpsAfterBurst);
        }
        break;
      case 12:
        // The joint mode hides coasting tracks from the report: serials must survive that.
        mht.set_joint_association(in.byte() & 1);
        mht.set_max_reported_misses(static_cast<int>(in.below(4)));
        break;
      default: {
        // A scan: time mostly moving on, sometimes anything (back, NaN, huge).
        batch.clear();
        const size_t n = std::min<size_t>(in.below(kMaxBatch + 1), detections_left);
        detections_left -= n;
        const uint8_t how = in.byte();
        time = how % 4 ? time + 0.1 : in.number(time);
        for (size_t k = 0; k < n; ++k) {
          x = in.number(x);
          y = in.number(y);
          const uint8_t b = in.byte();
          const int type = b < 240 ? b % 4 : static_cast<int32_t>(in.u32());
          // Only the first time stamp is read; the rest may disagree.
          const double t = k == 0 || how & 4 ? time : in.number(time);
          const double probability = in.number(0.9);
          batch.emplace_back(x, y, t, type, probability);
        }
        if (how & 8) {
          mht.mht_update(batch, time);
        } else {
          mht.mht_update(batch);
        }
        check_output(mht);
        break;
      }
    }
  }
  return 0;
}
