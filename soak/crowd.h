#pragma once
// A simulated crowd seen by a 2D laser people detector: people enter at the edge of a
// square scene, walk across it and leave; each scan detects each person with some
// probability and some noise, adds clutter, now and then a detection with a non-finite
// coordinate, and now and then nothing at all. Knows points and person ids only.

#include <cstdint>
#include <random>
#include <vector>

struct Crowd_options {
  double side = 20.0;              // m, the scene is [0, side]^2
  double mean_people = 8.0;        // people in the scene once it is steady
  double scan_period = 0.1;        // s
  double pd = 0.9;                 // chance that a person present is detected in a scan
  double sigma = 0.03;             // m, detection noise per axis
  double clutter_mean = 1.5;       // false detections per scan, uniform over the scene
  double non_finite_rate = 0.002;  // chance per scan of one NaN or infinite detection
  double empty_rate = 0.002;       // chance per scan that the detector reports nothing
  std::uint64_t seed = 1;
};

struct Crowd_detection {
  double x;
  double y;
  int person;  // -1 for clutter and broken detections
};

class Crowd_simulator {
 public:
  explicit Crowd_simulator(const Crowd_options& options);

  // Advances one scan period and returns that scan's detections.
  const std::vector<Crowd_detection>& next_scan();

  double time() const { return time_; }
  std::size_t people_present() const { return people_.size(); }
  std::uint64_t people_entered() const { return next_person_; }

 private:
  struct Person {
    int id;
    double x, y, vx, vy;
  };

  void spawn();

  Crowd_options opt_;
  std::mt19937_64 rng_;
  std::vector<Person> people_;
  std::vector<Crowd_detection> scan_;
  double time_ = 0.0;
  int next_person_ = 0;
};
