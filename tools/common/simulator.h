#pragma once
// A simulated laser people detector: misses persons, adds noise and false detections.

#include "scan.h"

#include <cstdint>

struct Detector_model {
  double pd = 0.9;       // probability that a present person is detected in a scan
  double sigma = 0.05;   // standard deviation of the position noise per axis, m
  double clutter = 2.0;  // mean number of false detections per scan (Poisson)
};

constexpr std::uint64_t kDefaultSeed = 1;

// One scan per frame. False detections are uniform over the bounding box of all
// persons of the sequence. The same inputs and seed give the same scans.
std::vector<Scan> simulate_detections(const Sequence& truth, const Detector_model& model,
                                      std::uint64_t seed);
