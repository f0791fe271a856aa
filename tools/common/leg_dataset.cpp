/*
 * Loads labelled and empty recordings and turns their scans into training samples.
 * load_leg_dataset makes one recording per labelled bag and splits each empty-room topic into fold
 * blocks. Both sample functions walk a recording scan by scan through labelled_candidates, which
 * segments the scan, filters the clusters and labels them. Samples and labels are appended in
 * step, so index i of one belongs to index i of the other, and several recordings can be added to
 * the same two vectors.
 */
#include "leg_dataset.h"

#include "input_error.h"
#include "laser_bag.h"

#include <legs/features.h>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace {

constexpr double kDegree = 3.14159265358979323846 / 180.0;
constexpr double kLabelRange = 5.0;  // m

struct Positive_bag {
  const char* file;
  double min_degrees;
  double max_degrees;
};
// File names need a four-character extension, because load_leg_dataset cuts off the last four
// characters to name the recording: positive_1.bag becomes positive_1. Bearings are in degrees
// here and are converted to radians on loading.
const Positive_bag kPositiveBags[kLegFolds] = {{"positive_1.bag", -15, 15},
                                               {"positive_2.bag", -15, 15},
                                               {"positive_3.bag", -15, 15},
                                               {"positive_4.bag", -15, 10}};
const char* const kScanTopic = "/training_scan";
const char* const kLabelTopic = "/leg_cluster_positions";
const char* const kEmptyBag = "negative.bag";
const char* const kEmptyTopics[] = {"/left_scan", "/rear_scan", "/right_scan"};

}  // namespace

// The bearing limits are inclusive, the range limit is not. With -15 to 15 degrees and 5 m, the
// point (3, 0.5) at about 9.5 degrees and 3.04 m is inside, while (3, 1) at about 18.4 degrees is
// outside. atan2 jumps between pi and -pi straight behind the scanner, so one interval cannot span
// that direction.
bool Arc::contains(const legs::Point& p) const {
  const double bearing = std::atan2(p.y, p.x);
  return bearing >= min_angle && bearing <= max_angle && std::hypot(p.x, p.y) < max_range;
}

std::string default_leg_data_dir() { return STRIDER_LEGS_DATA_DIR; }

Leg_dataset load_leg_dataset(const std::string& dir) {
  Leg_dataset data;
  for (const Positive_bag& bag : kPositiveBags) {
    const std::string path = dir + "/" + bag.file;
    Leg_recording r;
    r.name = std::string(bag.file).substr(0, std::string(bag.file).size() - 4);
    r.scans = read_laser_scans(path, kScanTopic);
    r.legs = read_pose_arrays(path, kLabelTopic);
    // Label array i belongs to scan i. labelled_candidates indexes legs by scan number, so a
    // shorter list would be read past its end.
    if (r.legs.size() != r.scans.size())
      throw Input_error(path, 0, "scans and label arrays differ in number");
    r.labelled = true;
    r.arc = {bag.min_degrees * kDegree, bag.max_degrees * kDegree, kLabelRange};
    data.positives.push_back(std::move(r));
  }
  data.empty_blocks.resize(kLegFolds);
  const std::string path = dir + "/" + kEmptyBag;
  for (const char* topic : kEmptyTopics) {
    const std::vector<legs::Laser_scan> scans = read_laser_scans(path, topic);
    for (int k = 0; k < kLegFolds; ++k) {
      // Multiplying before dividing makes neighbouring blocks share their boundary, so each scan
      // lands in exactly one block: 10 scans are cut at 0, 2, 5, 7 and 10. With fewer than four
      // scans some blocks are empty.
      const std::size_t begin = scans.size() * static_cast<std::size_t>(k) / kLegFolds;
      const std::size_t end = scans.size() * static_cast<std::size_t>(k + 1) / kLegFolds;
      // labelled keeps its default of false and legs stays empty, so every candidate in these
      // blocks is labelled 0.
      Leg_recording r;
      r.name = std::string("negative") + topic + "#" + std::to_string(k + 1);
      r.scans.assign(scans.begin() + static_cast<std::ptrdiff_t>(begin),
                     scans.begin() + static_cast<std::ptrdiff_t>(end));
      data.empty_blocks[static_cast<std::size_t>(k)].push_back(std::move(r));
    }
  }
  return data;
}

namespace {

// Scan s's candidate clusters with their labels: 1 a leg, 0 not, -1 left out.
struct Labelled_candidates {
  std::vector<legs::Cluster> clusters;
  std::vector<legs::Point> centres;
  std::vector<int> labels;
};

Labelled_candidates labelled_candidates(const Leg_recording& recording, std::size_t s,
                                        const legs::Detector_params& params) {
  Labelled_candidates out;
  for (legs::Cluster& c : legs::segment(recording.scans[s], params.segmentation))
    if (legs::is_candidate(c, params.candidates)) out.clusters.push_back(std::move(c));
  // Centres are taken after the filtering, which keeps clusters, centres and labels parallel:
  // index j is the same candidate in all three.
  for (const legs::Cluster& c : out.clusters) out.centres.push_back(legs::centroid(c));
  std::vector<int>& label = out.labels;
  label.assign(out.clusters.size(), 0);
  if (recording.labelled) {
    // Closest label-cluster pairs first, each used once.
    std::vector<std::tuple<double, std::size_t, std::size_t>> pairs;
    const std::vector<legs::Point>& truth = recording.legs[s];
    for (std::size_t i = 0; i < truth.size(); ++i)
      for (std::size_t j = 0; j < out.centres.size(); ++j) {
        const double d = std::hypot(truth[i].x - out.centres[j].x, truth[i].y - out.centres[j].y);
        if (d <= kLegMatchDistance) pairs.emplace_back(d, i, j);
      }
    // Tuples sort by distance and then by index, so ties resolve the same way on every run. If leg
    // A is 0.05 from cluster P, and leg B is 0.08 from P and 0.12 from Q, then A takes P, the pair
    // B-P is skipped, and B takes Q.
    std::sort(pairs.begin(), pairs.end());
    std::vector<bool> used_truth(truth.size(), false);
    for (const auto& [d, i, j] : pairs) {
      if (used_truth[i] || label[j]) continue;
      used_truth[i] = true;
      label[j] = 1;
    }
    // This runs after the matching, so a cluster matched to a label stays a leg even outside the
    // arc. Only unmatched clusters out there are unknown and get -1.
    for (std::size_t j = 0; j < out.clusters.size(); ++j)
      if (!label[j] && !recording.arc.contains(out.centres[j])) label[j] = -1;
  }
  return out;
}

}  // namespace

void add_training_samples(const Leg_recording& recording, const legs::Detector_params& params,
                          std::vector<legs::Feature_vector>& samples, std::vector<int>& labels) {
  for (std::size_t s = 0; s < recording.scans.size(); ++s) {
    const Labelled_candidates c = labelled_candidates(recording, s, params);
    for (std::size_t j = 0; j < c.clusters.size(); ++j) {
      if (c.labels[j] < 0) continue;
      samples.push_back(legs::compute_features(c.clusters[j]));
      labels.push_back(c.labels[j]);
    }
  }
}

void add_temporal_training_samples(const Leg_recording& recording,
                                   const legs::Detector_params& params,
                                   std::vector<std::vector<float>>& samples,
                                   std::vector<int>& labels) {
  // One filter serves the whole recording and carries its state from scan to scan, so the scans
  // must be passed in recording order.
  legs::Temporal_filter filter(params.temporal);
  for (std::size_t s = 0; s < recording.scans.size(); ++s) {
    const Labelled_candidates c = labelled_candidates(recording, s, params);
    std::vector<const legs::Cluster*> candidates;
    for (const legs::Cluster& cluster : c.clusters) candidates.push_back(&cluster);
    const std::vector<legs::Temporal_evidence> evidence =
        filter.observe(recording.scans[s], candidates, c.centres);
    // One zero per candidate is passed and any return value is ignored; the samples use only the
    // evidence from observe.
    filter.smooth(std::vector<double>(candidates.size(), 0.0));
    for (std::size_t j = 0; j < c.clusters.size(); ++j) {
      // Left-out candidates are dropped only here, after the filter has seen them. Dropping them
      // earlier would change what it observes and shift evidence against clusters.
      if (c.labels[j] < 0) continue;
      const legs::Temporal_inputs in =
          legs::temporal_inputs(legs::compute_features(c.clusters[j]), evidence[j]);
      samples.emplace_back(in.begin(), in.end());
      labels.push_back(c.labels[j]);
    }
  }
}
