#pragma once
// One evaluation run: ground truth -> simulated detections -> tracker -> scores.

#include "replay.h"
#include "simulator.h"

#include <metrics/mot.h>

#include <cstdint>
#include <string>
#include <vector>

struct Eval_config {
  Detector_model detector;
  std::uint64_t seed = kDefaultSeed;
  double step = 0.0;  // scan period to resample to; 0 keeps the sequence's own frames
  double threshold = metrics::kDefaultThreshold;
  std::vector<Param_setting> settings;
};

struct Eval_run {
  Sequence truth;  // as scanned: resampled or gap-filled
  std::vector<Scan> scans;
  std::vector<Track_frame> tracks;
  metrics::MotSummary summary;
};

// The truth the detector sees: resampled to config.step, or the loaded frames with
// empty frames filling the gaps.
Sequence scanned_truth(const Sequence& loaded, double step);

Eval_run evaluate_sequence(const Sequence& loaded, const Eval_config& config);

// The bundled sequences, as (name, file) in a fixed order.
struct Bundled_sequence {
  std::string name;
  std::string file;
};
const std::vector<Bundled_sequence>& bundled_sequences();
// Folder of the bundled files: STRIDER_DATA when set and not empty, else the installed copy next to the
// program, else the source tree's.
std::string bundled_data_dir();
