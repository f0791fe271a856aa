// Drives one quiet tracker through a long run of a simulated crowd and watches what a
// robot running for days would suffer from: resident memory that keeps growing once the
// crowd is steady, and two confirmed tracks of one scan sharing an id.

#include "crowd.h"

#include <mht.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// An interval of 0 can only come from this default, because the parser refuses an explicit
// --interval 0 and works out the real value once all options are read.
struct Options {
  std::uint64_t updates = 1000000;
  std::uint64_t interval = 0;  // 0: a twentieth of the run
  std::uint64_t seed = 1;
  double people = 8.0;
  std::uint64_t tolerance_kib = 1024;
};

const char kUsage[] =
    "usage: strider_soak [--updates N] [--interval N] [--seed N] [--people M] [--tolerance-kib K]\n"
    "  Runs one quiet tracker through N updates (default 1000000) of a simulated crowd of about\n"
    "  M people (default 8), reporting live and confirmed tracks and resident memory every "
    "interval updates.\n"
    "  Fails (exit 1) when one update confirms two tracks with the same id, or when resident\n"
    "  memory after the warm-up (the first tenth of a run of at least 10000 updates) rises more\n"
    "  than K KiB (default 1024) above its level at the end of the warm-up.\n";

// Exit status 2 keeps a wrong command line apart from status 1, a failed check. Since it never
// returns, the parsers need no value to hand back after calling it.
[[noreturn]] void usage_error(const std::string& message) {
  std::fprintf(stderr, "strider_soak: %s (try --help)\n", message.c_str());
  std::exit(2);
}

std::uint64_t parse_count(const char* option, const char* text, std::uint64_t min) {
  errno = 0;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(text, &end, 10);
  // strtoull itself would skip leading blanks and accept a sign, turning "-1" into a huge count,
  // so the first character must be a digit. That also refuses an empty text, and the test of *end
  // refuses "10k".
  if (*text < '0' || *text > '9' || *end != '\0') {
    usage_error(std::string(option) + " needs a whole number, not '" + text + "'");
  }
  // On overflow strtoull returns the largest value, which would pass the minimum test below. errno
  // is cleared beforehand because a successful call leaves an old ERANGE standing.
  if (errno == ERANGE) usage_error(std::string(option) + " " + text + " is too large");
  if (v < min) usage_error(std::string(option) + " must be at least " + std::to_string(min));
  return v;
}

double parse_positive(const char* option, const char* text) {
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  // strtod accepts "nan" and "inf": the negated comparison refuses NaN, for which v > 0.0 is
  // false, and the upper bound refuses infinity.
  if (end == text || *end != '\0' || errno == ERANGE || !(v > 0.0) || v > 1000.0) {
    usage_error(std::string(option) + " needs a number above 0 and at most 1000, not '" + text +
                "'");
  }
  return v;
}

Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    }
    if (a != "--updates" && a != "--interval" && a != "--seed" && a != "--people" &&
        a != "--tolerance-kib") {
      usage_error("unknown option '" + a + "'");
    }
    if (i + 1 >= argc) usage_error(a + " needs a value");
    // Stepping i here consumes the value, so the loop head sees only options. When an option is
    // repeated, the last value wins.
    const char* v = argv[++i];
    if (a == "--updates") o.updates = parse_count("--updates", v, 1);
    if (a == "--interval") o.interval = parse_count("--interval", v, 1);
    if (a == "--seed") o.seed = parse_count("--seed", v, 0);
    if (a == "--people") o.people = parse_positive("--people", v);
    if (a == "--tolerance-kib") o.tolerance_kib = parse_count("--tolerance-kib", v, 0);
  }
  // 1000000 updates give an interval of 50000. Under 20 updates the division gives 0, and the
  // modulo in the main loop would then divide by zero, hence the floor of 1.
  if (o.interval == 0) o.interval = std::max<std::uint64_t>(1, o.updates / 20);
  return o;
}

// Resident set size in KiB, from the second field of /proc/self/statm.
long resident_kib() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return -1;
  long size = 0, resident = -1;
  if (std::fscanf(f, "%ld %ld", &size, &resident) != 2) resident = -1;
  std::fclose(f);
  // statm counts pages, so with pages of 4096 bytes a count of 2000 becomes 2000 * 4 = 8000 KiB.
  return resident < 0 ? -1 : resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The status, or 2 with a message when standard output could not be written (a full disk,
// a closed pipe): a report that did not arrive must not pass for a clean run.
int written(int status) {
  // The flush brings out errors of text still buffered; ferror remembers those of earlier writes,
  // whose results are not checked where they happen.
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return status;
  std::fprintf(stderr, "strider_soak: cannot write to standard output\n");
  return 2;
}

}  // namespace

// Exits with 0 for a passed run, 1 for a duplicate id or too much memory growth, and 2 for a wrong
// command line, an unreadable statm or a report that could not be written.
int main(int argc, char** argv) {
  const Options opt = parse(argc, argv);
  // Tried once before the run, so that an unreadable statm shows at once and not after a million
  // updates.
  if (resident_kib() < 0) {
    std::fprintf(stderr, "strider_soak: cannot read /proc/self/statm\n");
    return 2;
  }

  Crowd_options crowd_options;
  crowd_options.seed = opt.seed;
  crowd_options.mean_people = opt.people;
  Crowd_simulator crowd(crowd_options);

  Cmht mht;
  mht.set_console_output(false);

  // Below this the allocator has not settled and the memory check would be noise.
  constexpr std::uint64_t kMinWarmup = 1000;
  // 10000 updates give a warm-up of 1000. With 9999 the tenth is 999, too short, so the warm-up
  // becomes 10000, an update the loop never reaches: the baseline stays -1 and the memory check is
  // skipped.
  const std::uint64_t warmup = opt.updates / 10 >= kMinWarmup ? opt.updates / 10 : opt.updates + 1;
  long baseline_kib = -1, peak_kib = -1;
  std::vector<Sdetection> batch;
  std::vector<int> ids;
  std::vector<int> previous_ids;
  int newest_id = 0, highest_ever = 0;
  std::uint64_t restarts_seen = 0, empty_batches = 0, detections = 0;
  std::uint64_t confirmed_sum = 0, confirmed_max = 0, people_sum = 0, since_report = 0;
  std::uint64_t live_sum = 0, live_max = 0, live_max_ever = 0;

  std::printf("%10s %10s %7s %10s %10s %10s %6s %9s %8s %8s %9s\n", "update", "time_s", "people",
              "confirmed", "mean_conf", "max_conf", "live", "mean_live", "max_live", "restarts",
              "rss_kib");
  for (std::uint64_t u = 1; u <= opt.updates; ++u) {
    const std::vector<Crowd_detection>& scan = crowd.next_scan();
    batch.clear();
    // next_scan() has already advanced the clock, so every detection of the batch carries the time
    // of this scan.
    for (const Crowd_detection& d : scan) batch.emplace_back(d.x, d.y, crowd.time(), 0, 1.0);
    detections += batch.size();
    if (batch.empty()) {
      // Both ways of handing in a scan without detections.
      if (++empty_batches % 2) {
        mht.mht_update(batch, crowd.time());
      } else {
        mht.mht_update(batch);
      }
    } else {
      mht.mht_update(batch);
    }

    ids.clear();
    for (const Strack& t : mht.get_persons_mht()) ids.push_back(t.id);
    // Sorting puts equal ids side by side for adjacent_find, and the next update's binary_search
    // in previous_ids relies on the same order.
    std::sort(ids.begin(), ids.end());
    const auto dup = std::adjacent_find(ids.begin(), ids.end());
    if (dup != ids.end()) {
      std::fprintf(stderr, "strider_soak: update %" PRIu64 ": id %d confirmed twice\n", u, *dup);
      return 1;
    }
    // A newly confirmed id far below the newest one before it means the counter restarted.
    for (int id : ids) {
      if (std::binary_search(previous_ids.begin(), previous_ids.end(), id)) continue;
      // With newest_id 9000, a new id 12 counts as a restart, since 5012 < 9000, while 8990 is
      // merely confirmed late. newest_id then follows down to 12, so the ids after it do not count
      // the same restart again.
      if (id + 5000 < newest_id) ++restarts_seen;
      newest_id = id;
      highest_ever = std::max(highest_ever, id);
    }
    // Swapping keeps the capacity of both vectors for later updates; the older ids left in ids are
    // cleared before the next use.
    previous_ids.swap(ids);  // from here on: this update's confirmed ids
    confirmed_sum += previous_ids.size();
    confirmed_max = std::max<std::uint64_t>(confirmed_max, previous_ids.size());
    people_sum += crowd.people_present();
    const std::uint64_t live = mht.get_number_of_tracks();
    live_sum += live;
    live_max = std::max(live_max, live);
    live_max_ever = std::max(live_max_ever, live);
    ++since_report;

    // The last update is reported even off the interval. As it lies beyond any warm-up the run
    // reaches, such a run has at least one sample for the peak.
    const bool report = u % opt.interval == 0 || u == opt.updates;
    if (report || u == warmup) {
      const long rss = resident_kib();
      if (u == warmup) baseline_kib = rss;
      // Memory is sampled at reports only, and the warm-up update itself sets the baseline without
      // counting towards the peak.
      if (u > warmup) peak_kib = std::max(peak_kib, rss);
      if (report) {
        // The means divide by the updates since the last report, not by the interval, because the
        // last stretch can be shorter: 1050 updates at an interval of 100 end with one of 50.
        const double n = static_cast<double>(since_report);
        std::printf("%10" PRIu64 " %10.1f %7zu %10zu %10.2f %10" PRIu64 " %6" PRIu64
                    " %9.2f %8" PRIu64 " %8" PRIu64 " %9ld\n",
                    u, crowd.time(), crowd.people_present(), previous_ids.size(),
                    static_cast<double>(confirmed_sum) / n, confirmed_max, live,
                    static_cast<double>(live_sum) / n, live_max, restarts_seen, rss);
        std::fflush(stdout);
        // These figures start afresh for each report, whereas people_sum, live_max_ever and the
        // restart count run on for the closing summary.
        confirmed_sum = 0;
        confirmed_max = 0;
        live_sum = 0;
        live_max = 0;
        since_report = 0;
      }
    }
  }

  std::printf("people entered %" PRIu64 ", mean present %.2f; detections %" PRIu64
              ", empty scans %" PRIu64 "; highest confirmed id %d, counter restarts seen %" PRIu64
              "; most live tracks %" PRIu64 "\n",
              crowd.people_entered(),
              static_cast<double>(people_sum) / static_cast<double>(opt.updates), detections,
              empty_batches, highest_ever, restarts_seen, live_max_ever);
  // Too short a run is no failure: it has still passed the duplicate id check in every update.
  if (baseline_kib < 0 || peak_kib < 0) {
    std::printf("run too short for the memory check (it needs %" PRIu64 " updates)\n",
                10 * kMinWarmup);
    return written(0);
  }
  const long growth = peak_kib - baseline_kib;
  std::printf(
      "resident memory: %ld KiB after warm-up, peak %ld KiB after it, growth %ld KiB (tolerance "
      "%" PRIu64 " KiB)\n",
      baseline_kib, peak_kib, growth, opt.tolerance_kib);
  // Compared as signed numbers, because growth is negative when memory shrank: a baseline of 5000
  // and a peak of 4900 give -100, which as unsigned would exceed any usual tolerance.
  if (growth > static_cast<long>(opt.tolerance_kib)) {
    std::fprintf(stderr,
                 "strider_soak: resident memory grew by %ld KiB after warm-up (tolerance %" PRIu64
                 " KiB)\n",
                 growth, opt.tolerance_kib);
    return 1;
  }
  return written(0);
}
