/*
 * Looks for better tracker parameters by changing one at a time. The sequences are simulated once,
 * then a starting point is scored and each parameter's grid is tried in turn with the others held
 * at the best values so far; an improvement is taken over at once and used for the next parameter.
 * Passes repeat until one brings no change or the limit is reached. Scoring is spread over threads
 * that share just a task counter and write to separate slots. The result is a parameter file with
 * the comparison tables as comments.
 */
#include "search.h"

#include "atomic_file.h"
#include "progress.h"
#include "scoring.h"
#include "table.h"
#include "trajectories.h"

#include <parameters.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <iomanip>
#include <iostream>
#include <map>
#include <sstream>
#include <thread>

namespace {

// One parameter to sweep. Parameters without a grid get no axis and keep the tracker's default
// unless the user sets them.
struct Axis {
  std::string name;
  double start;  // the tracker's default
  std::vector<double> grid;
};

// The parameter table's grids, swept in the table's order; in the joint association mode
// its joint grids where a row has one.
std::vector<Axis> axes(bool joint) {
  std::vector<Axis> all;
  for (const Sparameter& p : tracker_parameters()) {
    const std::vector<double>& grid =
        joint && !p.joint_search_grid.empty() ? p.joint_search_grid : p.search_grid;
    if (!grid.empty()) all.push_back(Axis{p.name, p.default_value, grid});
  }
  return all;
}

// The last setting of the mode's switch wins, as when the settings are applied.
bool joint_mode(const std::vector<Param_setting>& settings) {
  // Entries are compared by address, so another spelling of the switch counts too if the lookup
  // leads to the same table row.
  bool joint = false;
  for (const Param_setting& s : settings)
    if (find_tracker_parameter(s.name) == &joint_mode_parameter()) joint = s.value != 0.0;
  return joint;
}

using Point = std::map<std::string, double>;

// Simulated once and then shared read-only by all threads, so that every candidate is measured on
// identical scans.
struct Prepared {
  std::string name;
  Sequence truth;
  std::vector<Scan> scans;
};

// The objective is the mean over the sequences; the summaries stay in sequence order, which the
// final tables rely on.
struct Result {
  double objective = 0.0;
  std::vector<metrics::MotSummary> summaries;
};

std::vector<Param_setting> settings_of(const Point& point) {
  std::vector<Param_setting> settings;
  for (const auto& [name, value] : point)
    settings.push_back(Param_setting{name, value, "search", 0});
  return settings;
}

// A value that is not finite would spoil the mean over all sequences, so a poor but finite one
// takes its place. MOTA 0.8 and IDF1 0.6 give 0.7.
double objective_of(const metrics::MotSummary& s) {
  const double mota = std::isfinite(s.mota) ? s.mota : -1.0;
  const double idf1 = std::isfinite(s.idf1) ? s.idf1 : 0.0;
  return 0.5 * (mota + idf1);
}

// Runs every (point, sequence) pair on all cores.
std::vector<Result> evaluate_points(const std::vector<Point>& points,
                                    const std::vector<Prepared>& sequences, double threshold) {
  // Tasks are numbered point by point: with 3 sequences, task 7 is point 2 (7 / 3) on sequence 1
  // (7 % 3). The summaries use the same numbering when they are collected below.
  const std::size_t tasks = points.size() * sequences.size();
  std::vector<metrics::MotSummary> summaries(tasks);
  std::atomic<std::size_t> next{0};
  const auto worker = [&] {
    // Taking a number is atomic, so no two threads get the same task. Each writes to its own
    // element of a vector that is not resized, which needs no lock.
    for (std::size_t t = next++; t < tasks; t = next++) {
      const Point& point = points[t / sequences.size()];
      const Prepared& sequence = sequences[t % sequences.size()];
      summaries[t] = score(sequence.truth, positions_of(replay(sequence.scans, settings_of(point))),
                           threshold);
    }
  };
  // hardware_concurrency may return 0 when the count is unknown, hence the lower limit of 1.
  // Without tasks that one thread ends at once and the result is empty.
  const unsigned threads =
      std::max(1u, std::min(std::thread::hardware_concurrency(), static_cast<unsigned>(tasks)));
  std::vector<std::thread> pool;
  for (unsigned i = 0; i < threads; ++i) pool.emplace_back(worker);
  for (std::thread& t : pool) t.join();

  std::vector<Result> results(points.size());
  for (std::size_t p = 0; p < points.size(); ++p) {
    for (std::size_t s = 0; s < sequences.size(); ++s) {
      results[p].summaries.push_back(summaries[p * sequences.size() + s]);
      results[p].objective += objective_of(summaries[p * sequences.size() + s]);
    }
    results[p].objective /= static_cast<double>(sequences.size());
  }
  return results;
}

std::string describe(const Point& point) {
  std::ostringstream text;
  for (const auto& [name, value] : point) text << ' ' << name << '=' << value;
  return text.str();
}

std::string describe_settings(const std::vector<Param_setting>& settings) {
  if (settings.empty()) return " nothing changed";
  std::ostringstream text;
  for (const Param_setting& s : settings) text << ' ' << s.name << '=' << s.value;
  return text.str();
}

}  // namespace

void run_search(const Eval_config& config, const std::string& out_path) {
  check_params(config.settings);
  // Opened first, so that a bad name fails before the hours of work. The --params files
  // were read whole already, so the output may replace one of them.
  Atomic_file out(out_path);
  // The scans are made before the search with one seed, so differences between candidates come
  // from the parameters and not from new noise.
  std::vector<Prepared> sequences;
  for (const Bundled_sequence& s : bundled_sequences()) {
    Sequence truth =
        scanned_truth(load_trajectories(bundled_data_dir() + "/" + s.file), config.step);
    std::vector<Scan> scans = simulate_detections(truth, config.detector, config.seed);
    sequences.push_back(Prepared{s.name, std::move(truth), std::move(scans)});
  }

  // Decided once from the user's settings, so the set of axes stays the same throughout the
  // search.
  const std::vector<Axis> swept = axes(joint_mode(config.settings));
  Point best;
  // The user's settings overwrite these defaults next. A set value on a swept axis is just where
  // the search starts; one without an axis stays fixed.
  for (const Axis& axis : swept) best[axis.name] = axis.start;
  // Under the table's spelling, so that an alias does not become a second key.
  for (const Param_setting& s : config.settings)
    best[find_tracker_parameter(s.name)->name] = s.value;
  Result best_result = evaluate_points({best}, sequences, config.threshold).front();
  const Result default_result = best_result;

  Progress progress("search");
  constexpr int kMaxPasses = 6;
  // The gain is also required among candidates of one axis: from 0.7000 a result of 0.7005 is
  // taken, but 0.70055 after it is not, being just 0.00005 better.
  constexpr double kMinGain = 1e-4;  // smaller gains are noise of the fixed seed
  std::size_t evaluations = 1;
  for (int pass = 1; pass <= kMaxPasses; ++pass) {
    // If a pass changes nothing, the next would try exactly the same candidates again, so the
    // search ends early.
    bool changed = false;
    for (const Axis& axis : swept) {
      std::vector<Point> candidates;
      for (double value : axis.grid) {
        // The current value is already scored as the best result. A start value that is not on the
        // grid leaves all grid values to try.
        if (value == best[axis.name]) continue;
        Point candidate = best;
        candidate[axis.name] = value;
        candidates.push_back(candidate);
      }
      const std::vector<Result> results = evaluate_points(candidates, sequences, config.threshold);
      evaluations += candidates.size();
      for (std::size_t i = 0; i < candidates.size(); ++i)
        if (results[i].objective > best_result.objective + kMinGain) {
          best = candidates[i];
          best_result = results[i];
          changed = true;
        }
      std::cerr << "search: pass " << pass << ' ' << axis.name << " -> " << best[axis.name]
                << "  objective " << std::fixed << std::setprecision(4) << best_result.objective
                << std::defaultfloat << '\n';
    }
    progress.report(static_cast<std::size_t>(pass), kMaxPasses, "passes");
    if (!changed) break;
  }

  std::vector<Table_row> before, after;
  for (std::size_t s = 0; s < sequences.size(); ++s) {
    before.push_back(Table_row{sequences[s].name, default_result.summaries[s]});
    after.push_back(Table_row{sequences[s].name, best_result.summaries[s]});
  }
  // Collected as text first, because the same tables go to stdout and, line by line behind a #,
  // into the output file.
  std::ostringstream tables;
  tables << "start:\n";
  print_table(tables, before, true);
  tables << "found:\n";
  print_table(tables, after, true);
  std::cout << tables.str();

  std::ostringstream step;
  step << config.step;
  out.stream()
      << "# Found by: strider_eval search" << (config.step > 0.0 ? " --step " + step.str() : "")
      << " (seed " << config.seed << ", pd " << config.detector.pd << ", sigma "
      << config.detector.sigma << ", clutter " << config.detector.clutter << ")\n"
      << "# starting from the tracker defaults with" << describe_settings(config.settings) << "\n"
      << "# Coordinate search over fixed grids on all bundled sequences, maximising the mean of\n"
      << "# (MOTA + IDF1) / 2; " << evaluations << " parameter sets tried. Objective "
      << std::setprecision(4) << default_result.objective << " at the start, "
      << best_result.objective << " found.\n#\n";
  std::istringstream lines(tables.str());
  for (std::string line; std::getline(lines, line);) out.stream() << "# " << line << '\n';
  out.stream() << '\n' << std::setprecision(6);
  // Writes all swept parameters and the user's settings, also those left at their start values,
  // sorted by name as the map keeps them.
  for (const auto& [name, value] : best) out.stream() << name << '=' << value << '\n';
  out.commit();
  std::cerr << "search: best" << describe(best) << '\n';
}
