#pragma once
// Legs paired into people: two legs close enough to be one person's become one person at
// their midpoint; a leg left over becomes a person of its own, less certain of where the
// body is.

#include <legs/scan.h>

#include <vector>

namespace legs {

struct Leg {
  Point position;      // sensor frame, m
  double score = 0.0;  // classifier's leg probability (after any temporal smoothing)
};

struct Person {
  Point position;         // sensor frame, m
  double score = 0.0;     // the mean of its legs' scores
  double variance = 0.0;  // m^2 per axis: the position's uncertainty
  int leg_count = 0;      // 1 or 2
};

struct Pairing_params {
  double max_leg_distance = 0.55;  // m: farther apart, two legs are two people
  double pair_variance = 0.01;     // m^2: a pair's midpoint is within about 0.1 m
  double lone_variance = 0.04;     // m^2: the body is up to about 0.2 m from a lone leg
  double lone_min_score = 0.0;     // a lone leg below this score is no person
};

// Pairs the closest legs first, each leg at most once.
std::vector<Person> pair_legs(const std::vector<Leg>& legs, const Pairing_params& params = {});

}  // namespace legs
