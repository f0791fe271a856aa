// legs_train: trains the leg classifier on every bag in data/legs and writes the model.
// The training is deterministic: the same bags and settings give the same file.

#include "arguments.h"
#include "input_error.h"
#include "leg_dataset.h"
#include "tool_main.h"

#include <legs/classifier.h>

#include <algorithm>
#include <iostream>

namespace {

const char* const kUsage =
    "usage: legs_train -o MODEL.yml.gz [--temporal] [--data DIR]\n"
    "  trains the leg classifier (seed 1) on all labelled bags and all empty rooms in DIR\n"
    "  (default: the source tree's data/legs) and writes it to MODEL (.gz: compressed)\n"
    "  --temporal  the temporal model instead: each recording is run in order through the\n"
    "              temporal stage, and the forest learns from the shape features and the\n"
    "              temporal evidence together\n";

// Reads the options, turns every recording into samples, then trains one forest and saves it.
// Unlike an evaluation it holds nothing back.
int run(int argc, char** argv) {
  std::string data = default_leg_data_dir();
  std::string output;
  bool temporal = false;
  Arguments args(argc, argv, 1);
  while (!args.done()) {
    const std::string arg = args.take();
    if (arg == "-o")
      output = args.value_of(arg);
    else if (arg == "--temporal")
      temporal = true;
    else if (arg == "--data")
      data = args.value_of(arg);
    else if (arg == "-h" || arg == "--help")
      throw Usage_error("");
    else
      throw Usage_error("unknown argument " + quoted_excerpt(arg));
  }
  // Checked before the bags are loaded, so a forgotten -o fails at once and not after the
  // training.
  if (output.empty()) throw Usage_error("no output file given (-o)");
  const Leg_dataset dataset = load_leg_dataset(data);
  // Library defaults: the samples are cut as a detector with default parameters would cut them.
  const legs::Detector_params detector;
  std::vector<std::vector<float>> samples;
  std::vector<int> labels;
  // Appends one recording's samples and labels, which must stay in step. Both kinds of model end
  // up as plain float vectors, so a single train call serves either.
  const auto add = [&](const Leg_recording& r) {
    if (temporal) {
      add_temporal_training_samples(r, detector, samples, labels);
      return;
    }
    // A fresh vector each time, so that only this recording's features are copied over; the labels
    // go straight to the shared list.
    std::vector<legs::Feature_vector> shape;
    add_training_samples(r, detector, shape, labels);
    for (const legs::Feature_vector& f : shape) samples.emplace_back(f.begin(), f.end());
  };
  // The order is fixed, bags first and then the empty blocks, as part of a repeatable result.
  for (const Leg_recording& r : dataset.positives) add(r);
  for (const auto& block : dataset.empty_blocks)
    for (const Leg_recording& r : block) add(r);
  const legs::Leg_classifier classifier =
      legs::Leg_classifier::train(samples, labels, legs::Training_params{});
  classifier.save(output);
  // Reported only after save has returned.
  std::cerr << "legs_train: " << samples.size() << " clusters, "
            << std::count(labels.begin(), labels.end(), 1) << " legs -> " << output << '\n';
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return run_tool("legs_train", kUsage, [&] { return run(argc, argv); });
}
