// Replays a long recorded scenario and checks that every update prints exactly the same
// report and confirms exactly the same tracks, bit for bit, as when the reference in
// data/replay_reference.txt was recorded. Any change to the tracker that is meant to
// leave its results alone (speed-ups above all) must keep this test passing.
//
// The same scenario in the joint association mode is checked against
// data/replay_reference_joint.txt.
//
// To record a new reference (only when results are meant to change):
//   STRIDER_RECORD_REPLAY=/path/to/replay_reference.txt
//     strider_tests --gtest_filter='ReplayReference.EveryUpdate*'
// and, for the joint mode, the same with replay_reference_joint.txt and 'ReplayReference.Joint*'.

#include "mht.h"

#include <crng.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------
// The scenario: people crossing a room in straight lines from one wall to the opposite
// one, entering and leaving at random, missed now and then, with clutter, an occasional
// empty scan, a pause in the scans and enough births for the id counter to restart.
// Everything below is frozen: changing it invalidates the reference.

constexpr int kUpdates = 4000;
constexpr double kRoom = 14.0;         // side of the square room, m
constexpr double kScanPeriod = 0.1;    // s, with jitter below
constexpr double kScanJitter = 0.01;   // s
constexpr double kEnterChance = 0.09;  // per scan
constexpr std::size_t kMaxPeople = 40;
constexpr double kMissChance = 0.08;  // per person and scan
constexpr int kMaxClutter = 8;        // 0 .. kMaxClutter - 1 per scan
constexpr double kNoise = 0.04;       // half-width of the uniform position noise, m
constexpr int kEmptyScanEvery = 500;
constexpr int kOriginClutterEvery = 397;  // a clutter detection at exactly (0, 0)
constexpr int kPauseAt = 2200;            // the scans stop for a second here
constexpr double kPause = 1.0;

// Updates whose full report and confirmed tracks are kept in the reference as text.
const int kDumpedUpdates[] = {1, 2, 60, 1000, 2500, 3600, kUpdates};

struct Person {
  double x, y, vx, vy;
};

class Scenario {
 public:
  Scenario() : rng_(20240611) {}

  // The next batch and its time stamp.
  void next(int update, std::vector<Sdetection>& batch, double& time) {
    time_ += kScanPeriod + rng_.uniform(-kScanJitter, kScanJitter);
    if (update == kPauseAt) time_ += kPause;
    time = time_;
    move_people();
    batch.clear();
    if (update % kEmptyScanEvery == 0) return;
    for (const Person& p : people_) {
      if (rng_.chance(kMissChance)) continue;
      batch.emplace_back(p.x + rng_.uniform(-kNoise, kNoise), p.y + rng_.uniform(-kNoise, kNoise),
                         time_, 0, 1.0);
    }
    const int clutter = static_cast<int>(rng_.below(kMaxClutter));
    for (int i = 0; i < clutter; ++i) {
      batch.emplace_back(rng_.uniform(0.0, kRoom), rng_.uniform(0.0, kRoom), time_, 0, 0.5);
    }
    if (update % kOriginClutterEvery == 0) batch.emplace_back(0.0, 0.0, time_, 0, 0.5);
    // Detections arrive in no particular order.
    for (std::size_t i = batch.size(); i > 1; --i) std::swap(batch[i - 1], batch[rng_.below(i)]);
  }

 private:
  void move_people() {
    const double dt = kScanPeriod;
    std::vector<Person> staying;
    for (Person p : people_) {
      p.x += p.vx * dt;
      p.y += p.vy * dt;
      if (p.x >= 0.0 && p.x <= kRoom && p.y >= 0.0 && p.y <= kRoom) staying.push_back(p);
    }
    people_.swap(staying);
    if (people_.size() < kMaxPeople && rng_.chance(kEnterChance)) people_.push_back(entering());
  }

  // From a point of one wall towards a point of the opposite wall.
  Person entering() {
    const double a = rng_.uniform(0.5, kRoom - 0.5);
    const double b = rng_.uniform(0.5, kRoom - 0.5);
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    switch (rng_.below(4)) {
      case 0:
        x0 = 0.0;
        y0 = a;
        x1 = kRoom;
        y1 = b;
        break;
      case 1:
        x0 = kRoom;
        y0 = a;
        x1 = 0.0;
        y1 = b;
        break;
      case 2:
        x0 = a;
        y0 = 0.0;
        x1 = b;
        y1 = kRoom;
        break;
      default:
        x0 = a;
        y0 = kRoom;
        x1 = b;
        y1 = 0.0;
        break;
    }
    const double speed = rng_.uniform(0.6, 1.6);
    const double length = std::hypot(x1 - x0, y1 - y0);
    return {x0, y0, speed * (x1 - x0) / length, speed * (y1 - y0) / length};
  }

  Crng rng_;
  double time_ = 0.0;
  std::vector<Person> people_;
};

// Settings changed during the run, so that the forwarding to live tracks and to new
// tracks is part of what is compared.
void adjust(Cmht& mht, int update) {
  if (update == 1) {
    mht.set_parameters_for_new_tracks(true);
    mht.set_laser_beta_track_no_confirmed(0.2);
  }
  if (update == 1500) mht.set_threshold_confirmation_track(0.85);
  if (update == 2600) mht.set_laser_Pd(0.92);
  if (update == 3000) mht.set_laser_beta_no_detection(0.93);
}

// The joint mode from the start, with its own settings changed during the run as well.
void adjust_joint(Cmht& mht, int update) {
  if (update == 1) {
    mht.set_joint_association(true);
    mht.set_threshold_distance(1.5);
  }
  adjust(mht, update);
  if (update == 600) mht.set_joint_likelihood_cost(true);
  if (update == 1200) mht.set_detection_variance(0.01);
  if (update == 1800) mht.set_max_reported_misses(3);
  if (update == 2400) mht.set_coast_gate_growth(0.25);
  if (update == 3300) mht.set_max_unconfirmed_misses(2);
}

// ---------------------------------------------------------------------------------------
// Recording what an update did.

struct Fnv1a {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  void add(const void* data, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < n; ++i) {
      h ^= p[i];
      h *= 0x100000001b3ULL;
    }
  }
  template <typename T>
  void add(const T& value) {
    add(&value, sizeof value);
  }
};

std::uint64_t tracks_hash(const std::vector<Strack>& tracks) {
  Fnv1a f;
  for (const Strack& t : tracks) {
    for (double v : {t.x, t.y, t.time_stamp, t.theta, t.v, t.w, t.cov_xx, t.cov_yy, t.cov_xy})
      f.add(v);
    f.add(t.id);
    f.add(t.probability_of_detection);
  }
  return f.h;
}

std::string tracks_text(const std::vector<Strack>& tracks) {
  std::string text;
  char line[512];
  for (const Strack& t : tracks) {
    std::snprintf(line, sizeof line, "%d %a %a %a %a %a %a %a %a %a %a\n", t.id, t.x, t.y,
                  t.time_stamp, t.theta, t.v, t.w, t.cov_xx, t.cov_yy, t.cov_xy,
                  t.probability_of_detection);
    text += line;
  }
  return text;
}

struct Update_record {
  std::uint64_t output_hash = 0;
  std::uint64_t tracks_hash = 0;
  std::size_t confirmed = 0;
};

struct Replay_run {
  std::vector<Update_record> updates;        // by update, from 0
  std::map<int, std::string> dumped_output;  // by update number, from 1
  std::map<int, std::string> dumped_tracks;
};

// Sends stdout (the stdio buffer and the stream alike) to a temporary file while alive.
class Stdout_capture {
 public:
  Stdout_capture() {
    std::fflush(stdout);
    std::cout.flush();
    file_ = std::tmpfile();
    saved_ = dup(STDOUT_FILENO);
    if (file_ != nullptr && saved_ >= 0) ok_ = dup2(fileno(file_), STDOUT_FILENO) >= 0;
  }
  ~Stdout_capture() {
    std::fflush(stdout);
    std::cout.flush();
    if (saved_ >= 0) {
      dup2(saved_, STDOUT_FILENO);
      close(saved_);
    }
    if (file_ != nullptr) std::fclose(file_);
  }
  bool ok() const { return ok_; }

  // Everything written since the previous call.
  std::string take() {
    std::fflush(stdout);
    std::cout.flush();
    std::string text;
    char buffer[1 << 14];
    for (;;) {
      const ssize_t n = pread(fileno(file_), buffer, sizeof buffer, static_cast<off_t>(read_));
      if (n <= 0) break;
      text.append(buffer, static_cast<std::size_t>(n));
      read_ += static_cast<std::size_t>(n);
    }
    return text;
  }

 private:
  FILE* file_ = nullptr;
  int saved_ = -1;
  bool ok_ = false;
  std::size_t read_ = 0;
};

bool dumped(int update) {
  for (int u : kDumpedUpdates) {
    if (u == update) return true;
  }
  return false;
}

Replay_run run_scenario(void (*adjust_settings)(Cmht&, int)) {
  Replay_run replay;
  Scenario scenario;
  Cmht mht;
  std::vector<Sdetection> batch;
  Stdout_capture capture;
  EXPECT_TRUE(capture.ok());
  for (int update = 1; update <= kUpdates; ++update) {
    double time = 0.0;
    scenario.next(update, batch, time);
    adjust_settings(mht, update);
    mht.mht_update(batch);
    const std::string output = capture.take();
    const std::vector<Strack>& tracks = mht.get_persons_mht();
    Update_record record;
    Fnv1a f;
    f.add(output.data(), output.size());
    record.output_hash = f.h;
    record.tracks_hash = tracks_hash(tracks);
    record.confirmed = tracks.size();
    replay.updates.push_back(record);
    if (dumped(update)) {
      replay.dumped_output[update] = output;
      replay.dumped_tracks[update] = tracks_text(tracks);
    }
  }
  return replay;
}

// ---------------------------------------------------------------------------------------
// The reference file: one line per update, "<update> <output hash> <tracks hash>
// <confirmed>", then for each dumped update its output and its tracks as byte counts
// followed by the raw bytes.

bool write_reference(const Replay_run& replay, const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  out << "replay " << replay.updates.size() << "\n";
  char line[128];
  for (std::size_t i = 0; i < replay.updates.size(); ++i) {
    const Update_record& r = replay.updates[i];
    std::snprintf(line, sizeof line, "%zu %016" PRIx64 " %016" PRIx64 " %zu\n", i + 1,
                  r.output_hash, r.tracks_hash, r.confirmed);
    out << line;
  }
  for (const auto& [update, output] : replay.dumped_output) {
    const std::string& tracks = replay.dumped_tracks.at(update);
    out << "dump " << update << " " << output.size() << " " << tracks.size() << "\n"
        << output << tracks;
  }
  out.close();
  return static_cast<bool>(out);
}

bool read_reference(const std::string& path, Replay_run& replay) {
  std::ifstream in(path, std::ios::binary);
  std::string word;
  std::size_t count = 0;
  if (!(in >> word >> count) || word != "replay") return false;
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t update = 0;
    std::string out_hash, tracks_hash;
    Update_record r;
    if (!(in >> update >> out_hash >> tracks_hash >> r.confirmed) || update != i + 1) return false;
    r.output_hash = std::strtoull(out_hash.c_str(), nullptr, 16);
    r.tracks_hash = std::strtoull(tracks_hash.c_str(), nullptr, 16);
    replay.updates.push_back(r);
  }
  int update = 0;
  std::size_t output_size = 0, tracks_size = 0;
  while (in >> word >> update >> output_size >> tracks_size) {
    if (word != "dump" || in.get() != '\n') return false;
    std::string output(output_size, '\0'), tracks(tracks_size, '\0');
    in.read(output.data(), static_cast<std::streamsize>(output_size));
    in.read(tracks.data(), static_cast<std::streamsize>(tracks_size));
    if (!in) return false;
    replay.dumped_output[update] = output;
    replay.dumped_tracks[update] = tracks;
  }
  return true;
}

std::string reference_path(const std::string& name) {
  const std::string here = __FILE__;
  return here.substr(0, here.find_last_of('/') + 1) + "data/" + name;
}

void check_against_reference(const Replay_run& actual, const std::string& reference) {
  ASSERT_EQ(actual.updates.size(), static_cast<std::size_t>(kUpdates));

  if (const char* record_to = std::getenv("STRIDER_RECORD_REPLAY")) {
    ASSERT_TRUE(write_reference(actual, record_to)) << "cannot write " << record_to;
    std::size_t confirmed = 0;
    for (const Update_record& r : actual.updates) confirmed += r.confirmed;
    std::printf("recorded %zu updates (%zu confirmed-track reports) to %s\n", actual.updates.size(),
                confirmed, record_to);
    return;
  }

  Replay_run expected;
  ASSERT_TRUE(read_reference(reference, expected)) << "cannot read " << reference;
  ASSERT_EQ(expected.updates.size(), actual.updates.size());

  // Text first where there is text, so that a difference shows itself.
  for (const auto& [update, output] : expected.dumped_output) {
    ASSERT_EQ(actual.dumped_output.count(update), 1U) << "update " << update << " was not dumped";
    EXPECT_EQ(actual.dumped_output.at(update), output) << "report of update " << update;
    EXPECT_EQ(actual.dumped_tracks.at(update), expected.dumped_tracks.at(update))
        << "confirmed tracks of update " << update;
  }
  int mismatches = 0;
  int first = 0;
  for (std::size_t i = 0; i < expected.updates.size(); ++i) {
    const Update_record& e = expected.updates[i];
    const Update_record& a = actual.updates[i];
    if (e.output_hash == a.output_hash && e.tracks_hash == a.tracks_hash &&
        e.confirmed == a.confirmed)
      continue;
    if (mismatches++ == 0) first = static_cast<int>(i + 1);
  }
  EXPECT_EQ(mismatches, 0) << "first different update: " << first
                           << " (confirmed tracks there: expected "
                           << (first ? expected.updates[first - 1].confirmed : 0) << ", got "
                           << (first ? actual.updates[first - 1].confirmed : 0) << ")";
}

TEST(ReplayReference, EveryUpdateMatchesTheRecordedReportAndTracks) {
  check_against_reference(run_scenario(adjust), reference_path("replay_reference.txt"));
}

TEST(ReplayReference, JointModeMatchesItsRecordedReportAndTracks) {
  check_against_reference(run_scenario(adjust_joint), reference_path("replay_reference_joint.txt"));
}

}  // namespace
