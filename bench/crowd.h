#pragma once
// Deterministic crowd of walking people seen by a laser detector, for the benchmarks.
//
// The simulator knows only true positions and ids: it knows nothing of the tracker.
// People walk at constant speed in a square room sized for a fixed area per person and
// bounce off its walls; every scan reports each person with a little noise plus a
// fraction of clutter detections spread uniformly over the room.

#include <crng.h>
#include "mhtStructs.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace bench {

struct Crowd_config {
  int people = 30;
  double clutter_fraction = 0.1;  // clutter detections per person and scan
  double area_per_person = 9.0;   // m^2; about 3 m between neighbours
  double min_speed = 0.5;         // m/s
  double max_speed = 1.5;
  double noise = 0.03;        // half-width of the uniform detection noise, m
  double scan_period = 0.05;  // s
  std::uint64_t seed = 1;
};

// The benchmarks' crowd of `people`; the seed follows the size, so the timed benchmark and
// the callgrind workload of one size walk the same crowd.
inline Crowd_config crowd_of(int people) {
  Crowd_config config;
  config.people = people;
  config.seed = 0x5eed0000ULL + static_cast<unsigned>(people);
  return config;
}

// A denser crowd seen at a laser's usual rate: a person every 4 m^2 (about 2 m between
// neighbours), scans every 0.1 s.
inline Crowd_config dense_crowd_of(int people) {
  Crowd_config config = crowd_of(people);
  config.area_per_person = 4.0;
  config.scan_period = 0.1;
  config.seed = 0xde450000ULL + static_cast<unsigned>(people);
  return config;
}

class Crowd {
 public:
  explicit Crowd(const Crowd_config& config) : config_(config), rng_(config.seed) {
    side_ = std::sqrt(config.people * config.area_per_person);
    people_.reserve(static_cast<std::size_t>(config.people));
    for (int i = 0; i < config.people; ++i) {
      const double heading = rng_.uniform(0.0, 2.0 * kPi);
      const double speed = rng_.uniform(config.min_speed, config.max_speed);
      people_.push_back({rng_.uniform(0.0, side_), rng_.uniform(0.0, side_),
                         speed * std::cos(heading), speed * std::sin(heading)});
    }
  }

  double side() const { return side_; }
  double time() const { return time_; }
  int clutter_per_scan() const {
    return static_cast<int>(std::lround(config_.people * config_.clutter_fraction));
  }

  // Advances one scan period and fills batch with that scan's detections.
  void step(std::vector<Sdetection>& batch) {
    const double dt = config_.scan_period;
    time_ += dt;
    batch.clear();
    for (Person& p : people_) {
      p.x += p.vx * dt;
      p.y += p.vy * dt;
      bounce(p.x, p.vx);
      bounce(p.y, p.vy);
      batch.emplace_back(kOrigin + p.x + noise(), kOrigin + p.y + noise(), time_, 0, 1.0);
    }
    for (int i = 0; i < clutter_per_scan(); ++i) {
      batch.emplace_back(kOrigin + rng_.uniform(0.0, side_), kOrigin + rng_.uniform(0.0, side_),
                         time_, 0, 1.0);
    }
  }

 private:
  struct Person {
    double x, y, vx, vy;
  };
  // Keeps every detection well away from (0, 0), which a track reads as "no detection".
  static constexpr double kOrigin = 1.0;
  static constexpr double kPi = 3.14159265358979323846;

  double noise() { return rng_.uniform(-config_.noise, config_.noise); }
  void bounce(double& pos, double& vel) const {
    if (pos < 0.0) {
      pos = -pos;
      vel = -vel;
    } else if (pos > side_) {
      pos = 2.0 * side_ - pos;
      vel = -vel;
    }
  }

  Crowd_config config_;
  Crng rng_;
  double side_ = 0.0;
  double time_ = 0.0;
  std::vector<Person> people_;
};

}  // namespace bench
