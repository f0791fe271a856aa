// Two scans of one large batch through a quiet tracker, timed and with the peak resident
// memory: the first scan starts a track per detection, the second gates every detection
// against all of them. "standing" packs the detections into a disc 0.2 m across, so each
// lies within the gate of every track; "spread" puts one every 4 m^2 on a jittered grid,
// so each lies within the gate of its own track only. --joint runs the joint association
// mode instead of the default one.

#include <crng.h>
#include <mht.h>

#include <sys/resource.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr double kStandingRadius = 0.1;  // m
constexpr double kSpreadSpacing = 2.0;   // m, a person every 4 m^2
constexpr double kSpreadJitter = 0.3;    // m, half-width
constexpr double kScanPeriod = 0.1;      // s
constexpr std::uint64_t kMaxDetections = 10000000;

const char kUsage[] =
    "usage: strider_stress standing|spread DETECTIONS [--joint] [--max-rss-mib M]\n"
    "  Two scans of DETECTIONS detections (1 to 10000000) through one quiet tracker; prints\n"
    "  the time of each update and the peak resident memory. With --max-rss-mib, fails\n"
    "  (exit 1) when the peak exceeds M MiB. --joint runs the joint association mode.\n";

[[noreturn]] void usage_error(const std::string& message) {
  std::fprintf(stderr, "strider_stress: %s (try --help)\n", message.c_str());
  std::exit(2);
}

std::uint64_t parse_count(const char* what, const char* text, std::uint64_t max) {
  errno = 0;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(text, &end, 10);
  if (*text < '0' || *text > '9' || *end != '\0') {
    usage_error(std::string(what) + " needs a whole number, not '" + text + "'");
  }
  if (errno == ERANGE || v > max || v == 0) {
    usage_error(std::string(what) + " " + text + " is out of range 1 to " + std::to_string(max));
  }
  return v;
}

std::vector<Sdetection> layout(bool standing, std::size_t n) {
  // splitmix64: the layout must not depend on the standard library.
  Crng random(1);
  std::vector<Sdetection> batch;
  batch.reserve(n);
  const auto side = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(n))));
  for (std::size_t i = 0; i < n; ++i) {
    double x = 0.0;
    double y = 0.0;
    if (standing) {
      do {
        x = random.uniform(-kStandingRadius, kStandingRadius);
        y = random.uniform(-kStandingRadius, kStandingRadius);
      } while (x * x + y * y > kStandingRadius * kStandingRadius);
    } else {
      x = static_cast<double>(i % side) * kSpreadSpacing +
          random.uniform(-kSpreadJitter, kSpreadJitter);
      y = static_cast<double>(i / side) * kSpreadSpacing +
          random.uniform(-kSpreadJitter, kSpreadJitter);
    }
    batch.emplace_back(x, y, 0.0, 0, 1.0);
  }
  return batch;
}

double peak_rss_mib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // KiB on Linux
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc < 3) usage_error("expected a case and a number of detections");
  const std::string which = argv[1];
  if (which != "standing" && which != "spread") {
    usage_error("the case is 'standing' or 'spread', not '" + which + "'");
  }
  const auto n = static_cast<std::size_t>(parse_count("DETECTIONS", argv[2], kMaxDetections));
  double max_rss = 0.0;
  bool joint = false;
  for (int a = 3; a < argc; ++a) {
    if (std::strcmp(argv[a], "--joint") == 0) {
      joint = true;
    } else if (std::strcmp(argv[a], "--max-rss-mib") == 0) {
      if (a + 1 >= argc) usage_error("--max-rss-mib needs a value");
      max_rss = static_cast<double>(parse_count("--max-rss-mib", argv[++a], 1000000));
    } else {
      usage_error(std::string("unknown option '") + argv[a] + "'");
    }
  }

  std::vector<Sdetection> batch = layout(which == "standing", n);
  Cmht mht;
  mht.set_console_output(false);
  mht.set_joint_association(joint);
  for (int scan = 0; scan < 2; ++scan) {
    const auto start = std::chrono::steady_clock::now();
    mht.mht_update(batch, scan * kScanPeriod);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("%s %zu: update %d took %.3f s, %zu live tracks\n", which.c_str(), n, scan + 1,
                took.count(), mht.get_number_of_tracks());
  }
  const double rss = peak_rss_mib();
  std::printf("%s %zu: peak resident memory %.1f MiB\n", which.c_str(), n, rss);
  if (max_rss > 0.0 && rss > max_rss) {
    std::fprintf(stderr, "strider_stress: peak resident memory %.1f MiB exceeds %.0f MiB\n", rss,
                 max_rss);
    return 1;
  }
  return 0;
}
