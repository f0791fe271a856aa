#include "evaluation.h"

#include "scoring.h"
#include "trajectories.h"

#include <cstdlib>

Sequence scanned_truth(const Sequence& loaded, double step) {
  if (step > 0.0) return fill_gaps(resample(loaded, step), step);
  return fill_gaps(loaded, frame_interval(loaded));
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
      {"eth", "ewap_seq_eth_obsmat.txt"},   {"hotel", "ewap_seq_hotel_obsmat.txt"},
      {"zara01", "crowds_zara01.txt"},      {"zara02", "crowds_zara02.txt"},
      {"students001", "students001.txt"},   {"students003", "students003.txt"},
  };
  return all;
}

std::string bundled_data_dir() {
  if (const char* dir = std::getenv("STRIDER_DATA")) return dir;
  return STRIDER_DATA_DIR;
}
