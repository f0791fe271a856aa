#include "evaluation.h"

#include "scoring.h"
#include "trajectories.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <stdexcept>

namespace {

// Beyond any recorded sequence (a day at more than ten scans a second), and small enough that
// the scans of a run fit in memory and every scan index fits a long.
constexpr double kMaxScans = 1e6;

// Persons times scans: the resampled truth, its detections and the tracks each hold about
// this many points at most (a few hundred MB); every bundled sequence stays below it even
// at a thousand scans a second.
constexpr double kMaxPoints = 2e7;

// The points resample() would make, counted from each person's first and last time.
void check_point_count(const Sequence& loaded, double step) {
  if (loaded.empty() || !(step > 0.0)) return;
  std::map<int, std::pair<double, double>> span;  // id -> first, last time
  for (const Frame& frame : loaded)
    for (const Labelled_point& p : frame.points) {
      const auto [it, inserted] = span.try_emplace(p.id, frame.time, frame.time);
      if (!inserted) it->second.second = frame.time;
    }
  double points = 0.0;
  for (const auto& [id, times] : span)
    points += std::floor((times.second - times.first) / step) + 1.0;
  if (!(points <= kMaxPoints)) {
    std::ostringstream message;
    message << "at one scan every " << step << " s the " << span.size() << " persons' tracks hold "
            << points << " points, more than the " << kMaxPoints << " a run may hold";
    throw std::runtime_error(message.str());
  }
}

void check_scan_count(const Sequence& loaded, double step) {
  if (loaded.size() < 2 || !(step > 0.0)) return;
  const double span = loaded.back().time - loaded.front().time;
  const double scans = span / step;
  if (!(scans <= kMaxScans)) {
    std::ostringstream message;
    message << "the sequence spans " << span << " s: at one scan every " << step
            << " s that is more than " << kMaxScans << " scans";
    throw std::runtime_error(message.str());
  }
}

}  // namespace

Sequence scanned_truth(const Sequence& loaded, double step) {
  const double period = step > 0.0 ? step : frame_interval(loaded);
  check_scan_count(loaded, period);
  check_point_count(loaded, step);
  if (step > 0.0) return fill_gaps(resample(loaded, step), step);
  return fill_gaps(loaded, period);
}

Eval_run evaluate_sequence(const Sequence& loaded, const Eval_config& config) {
  Eval_run run;
  run.truth = scanned_truth(loaded, config.step);
  run.scans = simulate_detections(run.truth, config.detector, config.seed);
  run.tracks = replay(run.scans, config.settings);
  run.summary = score(run.truth, positions_of(run.tracks), config.threshold);
  return run;
}

const std::vector<Bundled_sequence>& bundled_sequences() {
  static const std::vector<Bundled_sequence> all = {
      {"eth", "ewap_seq_eth_obsmat.txt"}, {"hotel", "ewap_seq_hotel_obsmat.txt"},
      {"zara01", "crowds_zara01.txt"},    {"zara02", "crowds_zara02.txt"},
      {"students001", "students001.txt"}, {"students003", "students003.txt"},
  };
  return all;
}

std::string bundled_data_dir() {
  if (const char* dir = std::getenv("STRIDER_DATA"); dir && *dir) return dir;
  // Installed next to the program, or else (in the build tree) the source tree's.
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    const std::filesystem::path installed =
        (program.parent_path() / STRIDER_BIN_TO_DATA).lexically_normal();
    const std::string probe = bundled_sequences().front().file;
    if (std::filesystem::is_regular_file(installed / probe, error)) return installed.string();
  }
  return STRIDER_DATA_DIR;
}
