#pragma once
// The labelled leg recordings in data/legs and the training samples drawn from them.

#include <legs/detector.h>

#include <string>
#include <vector>

// Where the labels were made: a bearing interval and a range limit. Outside it nothing
// is labelled, so detections there are neither right nor wrong.
struct Arc {
  double min_angle = 0.0;  // rad
  double max_angle = 0.0;  // rad
  double max_range = 0.0;  // m
  bool contains(const legs::Point& p) const;
};

struct Leg_recording {
  std::string name;
  std::vector<legs::Laser_scan> scans;         // in recording order
  std::vector<std::vector<legs::Point>> legs;  // per scan; empty when unlabelled
  bool labelled = false;                       // false: nobody in view, every leg is false
  Arc arc;
};

constexpr int kLegFolds = 4;

// The four labelled bags (fold k holds out bag k) and the empty rooms cut into kLegFolds
// consecutive time blocks per scanner (fold k holds out block k of every scanner).
struct Leg_dataset {
  std::vector<Leg_recording> positives;
  std::vector<std::vector<Leg_recording>> empty_blocks;  // [fold][scanner]
};

// Throws Input_error when a bag is missing or unreadable.
Leg_dataset load_leg_dataset(const std::string& dir);

// The directory of the bags in the source tree.
std::string default_leg_data_dir();

// Appends the candidate clusters of every scan as samples: a cluster nearest a labelled leg
// (within match_distance) is a leg; other clusters inside the arc, and every cluster of an
// unlabelled recording, are not; clusters of a labelled recording outside the arc are left out.
void add_training_samples(const Leg_recording& recording, const legs::Detector_params& params,
                          std::vector<legs::Feature_vector>& samples, std::vector<int>& labels);

// The same samples as the temporal model's inputs: the recording is run in order through a
// temporal filter, which gives each candidate its temporal evidence.
void add_temporal_training_samples(const Leg_recording& recording,
                                   const legs::Detector_params& params,
                                   std::vector<std::vector<float>>& samples,
                                   std::vector<int>& labels);

constexpr double kLegMatchDistance = 0.15;  // m
