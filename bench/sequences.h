#pragma once
// The bundled pedestrian sequences as the evaluation's simulated laser detector sees them
// (default detector, seed 1), replayed through one quiet tracker with the recommended
// settings for the scan rate, as strider_track and strider_eval run it.

#include "evaluation.h"
#include "mht.h"
#include "param_settings.h"
#include "parameters.h"
#include "trajectories.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace bench {

// The sequences timed: a handful of people (eth, zara01) to about forty (students).
inline const std::vector<std::string>& timed_sequences() {
  static const std::vector<std::string> names = {"eth", "zara01", "students001", "students003"};
  return names;
}

struct Sequence_replay {
  std::vector<std::vector<Sdetection>> scans;
  std::vector<double> times;
  std::vector<Param_setting> settings;
  double detections = 0.0;
};

// step 0.4 keeps the annotated frames; 0.1 interpolates the trajectories to that rate.
inline Sequence_replay load_replay(const std::string& name, double step) {
  std::string file;
  for (const Bundled_sequence& s : bundled_sequences())
    if (s.name == name) file = s.file;
  if (file.empty()) throw std::invalid_argument("unknown sequence " + name);
  const bool native = step == kAnnotationStep;
  const Sequence truth =
      scanned_truth(load_trajectories(bundled_data_dir() + "/" + file), native ? 0.0 : step);
  Sequence_replay replay;
  for (const Scan& scan : simulate_detections(truth, Detector_model{}, kDefaultSeed)) {
    std::vector<Sdetection> batch;
    for (const Detection& d : scan.detections)
      batch.emplace_back(d.x, d.y, scan.time, d.type, d.probability);
    replay.detections += static_cast<double>(batch.size());
    replay.scans.push_back(std::move(batch));
    replay.times.push_back(scan.time);
  }
  replay.settings = read_params_file(std::string(STRIDER_PARAMS_DIR) +
                                     (native ? "/scan_0.4s.txt" : "/scan_0.1s.txt"));
  return replay;
}

// The recommended settings of the joint association mode for the scan rate.
inline std::vector<Param_setting> joint_settings(double step) {
  return read_params_file(std::string(STRIDER_PARAMS_DIR) +
                          (step == kAnnotationStep ? "/joint_0.4s.txt" : "/joint_0.1s.txt"));
}

// Applies the settings of a params file through the tracker's parameter table.
inline void configure(Cmht& mht, const std::vector<Param_setting>& settings) {
  mht.set_console_output(false);
  mht.set_parameters_for_new_tracks(true);
  for (const Param_setting& s : settings) {
    const Sparameter* parameter = find_tracker_parameter(s.name);
    if (parameter == nullptr) throw std::invalid_argument("unknown parameter " + s.name);
    parameter->set(mht, s.value);
  }
}

}  // namespace bench
