// legs_eval: trains the leg classifier leaving one recording out in turn and scores the
// detector on the recording held out.

#include "arguments.h"
#include "leg_dataset.h"
#include "leg_scoring.h"
#include "tool_main.h"

#include <legs/detector.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>

namespace {

const char* const kUsage =
    "usage: legs_eval [options]\n"
    "  leave-one-bag-out evaluation of the leg detector on the bags in data/legs: fold k\n"
    "  trains on every labelled bag but positive_k and on the empty rooms but their k-th\n"
    "  time block, and scores positive_k and that block\n"
    "  --data DIR         the bags (default: the source tree's data/legs)\n"
    "  --threshold T      minimum leg score (default 0.5)\n";

struct Options {
  std::string data = default_leg_data_dir();
  legs::Detector_params detector;
  legs::Training_params training;
};

Options parse(int argc, char** argv) {
  Options o;
  Arguments args(argc, argv, 1);
  while (!args.done()) {
    const std::string arg = args.take();
    if (arg == "--data")
      o.data = args.value_of(arg);
    else if (arg == "--threshold")
      o.detector.leg_threshold = args.number_of(arg);
    else if (arg == "--temporal")
      o.detector.use_temporal = true;
    else if (arg == "--static-time")
      o.detector.temporal.static_time = args.number_of(arg);
    else if (arg == "--new-weight")
      o.detector.temporal.new_score_weight = args.number_of(arg);
    else if (arg == "--jump")
      o.detector.segmentation.jump_distance = args.number_of(arg);
    else if (arg == "--trees")
      o.training.trees = static_cast<int>(args.number_of(arg));
    else if (arg == "--depth")
      o.training.max_depth = static_cast<int>(args.number_of(arg));
    else if (arg == "--negative-weight")
      o.training.negative_weight = args.number_of(arg);
    else if (arg == "-h" || arg == "--help")
      throw Usage_error("");
    else
      throw Usage_error("unknown argument " + quoted_excerpt(arg));
  }
  return o;
}

struct Timed {
  double seconds = 0.0;
  long scans = 0;
};

void run_recording(legs::Leg_detector& detector, const Leg_recording& r, Leg_scores& scores,
                   Timed& timed) {
  detector.reset();
  for (std::size_t s = 0; s < r.scans.size(); ++s) {
    const auto start = std::chrono::steady_clock::now();
    const legs::Detections d = detector.detect(r.scans[s]);
    timed.seconds +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++timed.scans;
    if (r.labelled)
      score_labelled_scan(d, r.legs[s], r.arc, scores);
    else
      score_empty_scan(d, scores);
  }
}

int run(const Options& o) {
  const Leg_dataset data = load_leg_dataset(o.data);
  std::printf(
      "| fold | held out | leg recall | leg precision (arc) | person recall | false legs/scan | "
      "false people/scan | ms/scan |\n");
  std::printf("|---|---|---:|---:|---:|---:|---:|---:|\n");
  for (int k = 0; k < kLegFolds; ++k) {
    std::vector<legs::Feature_vector> samples;
    std::vector<int> labels;
    for (int j = 0; j < kLegFolds; ++j) {
      if (j == k) continue;
      add_training_samples(data.positives[static_cast<std::size_t>(j)], o.detector, samples,
                           labels);
      for (const Leg_recording& r : data.empty_blocks[static_cast<std::size_t>(j)])
        add_training_samples(r, o.detector, samples, labels);
    }
    legs::Leg_detector detector(legs::Leg_classifier::train(samples, labels, o.training),
                                o.detector);
    Leg_scores scores;
    Timed timed;
    run_recording(detector, data.positives[static_cast<std::size_t>(k)], scores, timed);
    for (const Leg_recording& r : data.empty_blocks[static_cast<std::size_t>(k)])
      run_recording(detector, r, scores, timed);
    const long pos = std::count(labels.begin(), labels.end(), 1);
    std::fprintf(stderr, "fold %d: %zu samples, %ld legs\n", k + 1, samples.size(), pos);
    std::printf("| %d | %s + empty block %d | %.3f | %.3f | %.3f | %.3f | %.3f | %.3f |\n", k + 1,
                data.positives[static_cast<std::size_t>(k)].name.c_str(), k + 1, scores.recall(),
                scores.precision(), scores.person_recall(), scores.false_legs_per_scan(),
                scores.false_people_per_scan(), 1000.0 * timed.seconds / double(timed.scans));
    std::fflush(stdout);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return run_tool("legs_eval", kUsage, [&] { return run(parse(argc, argv)); });
}
