/*
 * Joins legs into people greedily, closest pair first, then reports strong enough leftover legs as
 * people seen by one leg.
 */
#include <legs/people.h>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace legs {

std::vector<Person> pair_legs(const std::vector<Leg>& legs, const Pairing_params& params) {
  // Distance comes first so that sorting orders by it, with ties going to lower indices. For legs
  // at 0, 0.3 and 0.5 on a line and a limit of 0.4, the last two pair and the first is left over.
  std::vector<std::tuple<double, std::size_t, std::size_t>> pairs;
  for (std::size_t i = 0; i < legs.size(); ++i)
    for (std::size_t j = i + 1; j < legs.size(); ++j) {
      const double d = std::hypot(legs[i].position.x - legs[j].position.x,
                                  legs[i].position.y - legs[j].position.y);
      if (d <= params.max_leg_distance) pairs.emplace_back(d, i, j);
    }
  std::sort(pairs.begin(), pairs.end());
  std::vector<bool> used(legs.size(), false);
  std::vector<Person> people;
  for (const auto& [d, i, j] : pairs) {
    if (used[i] || used[j]) continue;
    used[i] = used[j] = true;
    Person p;
    p.position = {0.5 * (legs[i].position.x + legs[j].position.x),
                  0.5 * (legs[i].position.y + legs[j].position.y)};
    p.score = 0.5 * (legs[i].score + legs[j].score);
    p.variance = params.pair_variance;
    p.leg_count = 2;
    people.push_back(p);
  }
  for (std::size_t i = 0; i < legs.size(); ++i) {
    // The minimum score applies to unpaired legs only.
    if (used[i] || legs[i].score < params.lone_min_score) continue;
    people.push_back({legs[i].position, legs[i].score, params.lone_variance, 1});
  }
  return people;
}

}  // namespace legs
