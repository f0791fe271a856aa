// A fixed workload for valgrind's callgrind, whose instruction counts repeat from run to
// run where wall-clock timings on a shared machine do not:
//
//   valgrind --tool=callgrind --toggle-collect='*measured_*' strider_profile mht 30 100
//   valgrind --tool=callgrind --toggle-collect='*measured_*' strider_profile dense 1000 5
//   valgrind --tool=callgrind --toggle-collect='*measured_*' strider_profile sequence eth 0.4
//   valgrind --tool=callgrind --toggle-collect='*measured_*' strider_profile sequence eth 0.4 joint
//   valgrind --tool=callgrind --toggle-collect='*measured_*' strider_profile kinkfit 1081 corner 100
//
// Only the measured_* functions are counted, so the crowd's warm-up and the scan set-up
// stay out of the figures; divide the total by the number of runs.

#include "crowd.h"
#include "kinkfit.h"
#include "mht.h"
#include "sequences.h"
#include "walls.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

namespace {

constexpr int kWarmUpScans = 200;

[[gnu::noinline]] void measured_mht_updates(Cmht& mht,
                                            std::vector<std::vector<Sdetection>>& scans) {
  for (auto& scan : scans) mht.mht_update(scan);
}

[[gnu::noinline]] void measured_replay(Cmht& mht, bench::Sequence_replay& replay) {
  for (std::size_t i = 0; i < replay.scans.size(); ++i)
    mht.mht_update(replay.scans[i], replay.times[i]);
}

[[gnu::noinline]] int measured_linear_regressions(Ckinkfit& fit, const std::vector<Cpoint>& scan,
                                                  int runs) {
  int sum = 0;
  double a1 = 0.0, b1 = 0.0, a2 = 0.0, b2 = 0.0, error = 0.0;
  for (int i = 0; i < runs; ++i) sum += fit.linear_regression(scan, a1, b1, a2, b2, error);
  return sum;
}

int profile_mht(const bench::Crowd_config& config, int updates) {
  const int people = config.people;
  bench::Crowd crowd(config);
  Cmht mht;
  mht.set_console_output(false);
  std::vector<Sdetection> scan;
  for (int i = 0; i < kWarmUpScans; ++i) {
    crowd.step(scan);
    mht.mht_update(scan);
  }
  std::vector<std::vector<Sdetection>> scans(static_cast<std::size_t>(updates));
  for (auto& s : scans) crowd.step(s);
  measured_mht_updates(mht, scans);
  std::printf("%d updates of %d people, %zu confirmed at the end\n", updates, people,
              mht.get_persons_mht().size());
  return 0;
}

int profile_sequence(const std::string& name, double step, bool joint) {
  bench::Sequence_replay replay = bench::load_replay(name, step);
  if (joint) replay.settings = bench::joint_settings(step);
  Cmht mht;
  bench::configure(mht, replay.settings);
  measured_replay(mht, replay);
  std::printf("%zu scans of %s every %g s, %g detections, %zu confirmed at the end\n",
              replay.scans.size(), name.c_str(), step, replay.detections,
              mht.get_persons_mht().size());
  return 0;
}

int profile_kinkfit(int points, bool corner, int runs) {
  const std::vector<Cpoint> scan = bench::wall_scan(points, corner);
  Ckinkfit fit(0.05);
  const int sum = measured_linear_regressions(fit, scan, runs);
  std::printf("%d fits of %d %s points, result sum %d\n", runs, points,
              corner ? "corner" : "straight", sum);
  return 0;
}

// Asked for (--help): on stdout with status 0; after a bad command line: on stderr, 2.
int usage(bool asked = false) {
  std::fprintf(asked ? stdout : stderr,
               "usage: strider_profile mht|dense PEOPLE UPDATES\n"
               "       strider_profile sequence NAME 0.4|0.1 [joint]\n"
               "       strider_profile kinkfit POINTS straight|corner RUNS\n");
  return asked ? 0 : 2;
}

// A workload size: a whole number in [1, kMaxCount], or -1 after saying what is wrong.
constexpr long kMaxCount = 1000000;
long count(const char* what, const char* text) {
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  if (errno == 0 && end != text && *end == '\0' && value >= 1 && value <= kMaxCount) return value;
  std::fprintf(stderr, "strider_profile: %s must be a whole number from 1 to %ld, not \"%s\"\n",
               what, kMaxCount, text);
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0))
    return usage(true);
  const bool crowd =
      argc == 4 && (std::strcmp(argv[1], "mht") == 0 || std::strcmp(argv[1], "dense") == 0);
  if (crowd) {
    const long people = count("PEOPLE", argv[2]);
    if (people < 0) return 2;
    const long updates = count("UPDATES", argv[3]);
    if (updates < 0) return 2;
    const int n = static_cast<int>(people);
    return profile_mht(argv[1][0] == 'm' ? bench::crowd_of(n) : bench::dense_crowd_of(n),
                       static_cast<int>(updates));
  }
  const bool joint = argc == 5 && std::strcmp(argv[4], "joint") == 0;
  if ((argc == 4 || joint) && std::strcmp(argv[1], "sequence") == 0) {
    const bool native = std::strcmp(argv[3], "0.4") == 0;
    if (!native && std::strcmp(argv[3], "0.1") != 0) {
      std::fprintf(stderr, "strider_profile: the scan period must be 0.4 or 0.1, not \"%s\"\n",
                   argv[3]);
      return 2;
    }
    try {
      return profile_sequence(argv[2], native ? 0.4 : 0.1, joint);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "strider_profile: %s\n", e.what());
      return 2;
    }
  }
  if (argc == 5 && std::strcmp(argv[1], "kinkfit") == 0) {
    const bool corner = std::strcmp(argv[3], "corner") == 0;
    if (!corner && std::strcmp(argv[3], "straight") != 0) {
      std::fprintf(stderr, "strider_profile: the scan must be straight or corner, not \"%s\"\n",
                   argv[3]);
      return 2;
    }
    const long points = count("POINTS", argv[2]);
    if (points < 0) return 2;
    const long runs = count("RUNS", argv[4]);
    if (runs < 0) return 2;
    return profile_kinkfit(static_cast<int>(points), corner, static_cast<int>(runs));
  }
  return usage();
}
