#include <legs/person_history.h>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace legs {
namespace {

// Weight of the latest step in the velocity: a walker's pace changes little between scans,
// but the centre of a person seen by one leg, then two, jumps by half a stride.
constexpr double kVelocityWeight = 0.3;
// The least evidence, in confirm_evidence: weak scans count against a hypothesis only so far,
// or one seen weak for minutes (a standing person, a chair) would take as long again to be
// reported once its legs score high.
constexpr double kLeastEvidence = -1.0;

double distance(const Point& a, const Point& b) { return std::hypot(a.x - b.x, a.y - b.y); }

Point midpoint(const Point& a, const Point& b) { return {0.5 * (a.x + b.x), 0.5 * (a.y + b.y)}; }

}  // namespace

Person_history::Person_history(const Person_history_params& params) : params_(params) {}

void Person_history::reset() {
  hypotheses_.clear();
  started_ = false;
  previous_time_ = 0.0;
}

void Person_history::move(Hypothesis& h, const Point& seen, double dt) const {
  if (dt > 0) {
    Point v{kVelocityWeight * (seen.x - h.position.x) / dt + (1 - kVelocityWeight) * h.velocity.x,
            kVelocityWeight * (seen.y - h.position.y) / dt + (1 - kVelocityWeight) * h.velocity.y};
    const double speed = std::hypot(v.x, v.y);
    if (speed > params_.max_speed)
      v = {v.x * params_.max_speed / speed, v.y * params_.max_speed / speed};
    h.velocity = std::isfinite(v.x) && std::isfinite(v.y) ? v : Point{};
  }
  h.position = seen;
}

bool Person_history::recover(const Hypothesis& h, const Pose2& sensor,
                             const std::vector<Leg>& weaker, const Pairing_params& pairing,
                             std::vector<bool>& taken, Person& found) const {
  const Point where = sensor.inverse().apply(h.predicted);
  // A leg of a pair whose midpoint is within reach lies at most half a stride farther.
  const double reach = params_.recovery_distance + 0.5 * pairing.max_leg_distance;
  std::vector<std::size_t> near;
  for (std::size_t i = 0; i < weaker.size(); ++i)
    if (!taken[i] && weaker[i].score >= params_.recovery_score &&
        distance(weaker[i].position, where) <= reach)
      near.push_back(i);
  double best = params_.recovery_distance;
  std::size_t first = weaker.size(), second = weaker.size();
  for (std::size_t a = 0; a < near.size(); ++a)
    for (std::size_t b = a + 1; b < near.size(); ++b) {
      const Leg& p = weaker[near[a]];
      const Leg& q = weaker[near[b]];
      if (distance(p.position, q.position) > pairing.max_leg_distance) continue;
      const double d = distance(midpoint(p.position, q.position), where);
      if (d <= best) {
        best = d;
        first = near[a];
        second = near[b];
      }
    }
  if (first < weaker.size()) {
    taken[first] = taken[second] = true;
    found = {midpoint(weaker[first].position, weaker[second].position),
             0.5 * (weaker[first].score + weaker[second].score), pairing.pair_variance, 2};
    return true;
  }
  best = params_.recovery_distance;
  for (std::size_t i : near) {
    const double d = distance(weaker[i].position, where);
    if (d <= best) {
      best = d;
      first = i;
    }
  }
  if (first >= weaker.size()) return false;
  taken[first] = true;
  found = {weaker[first].position, weaker[first].score, pairing.lone_variance, 1};
  return true;
}

std::vector<Person> Person_history::update(double time, const Pose2& sensor,
                                           const std::vector<Person>& people,
                                           const std::vector<Leg>& weaker,
                                           const Pairing_params& pairing, std::vector<Leg>* found) {
  // Time must run forward; a step back or NaN starts afresh, as the pose's frame does.
  if (started_ && !(time >= previous_time_)) reset();
  const double dt = started_ ? time - previous_time_ : 0.0;
  started_ = true;
  previous_time_ = time;
  hypotheses_.erase(std::remove_if(hypotheses_.begin(), hypotheses_.end(),
                                   [&](const Hypothesis& h) {
                                     return !(time - h.last_seen <= params_.max_unseen);
                                   }),
                    hypotheses_.end());
  for (Hypothesis& h : hypotheses_)
    h.predicted = {h.position.x + h.velocity.x * dt, h.position.y + h.velocity.y * dt};

  std::vector<Point> seen(people.size());
  for (std::size_t j = 0; j < people.size(); ++j) seen[j] = sensor.apply(people[j].position);
  // Closest pairs first, each hypothesis and each person at most once.
  std::vector<std::tuple<double, std::size_t, std::size_t>> pairs;
  for (std::size_t i = 0; i < hypotheses_.size(); ++i)
    for (std::size_t j = 0; j < people.size(); ++j) {
      const double d = distance(hypotheses_[i].predicted, seen[j]);
      if (d <= params_.gate) pairs.emplace_back(d, i, j);
    }
  std::sort(pairs.begin(), pairs.end());
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::vector<std::size_t> person_of(hypotheses_.size(), kNone);
  std::vector<std::size_t> hypothesis_of(people.size(), kNone);
  for (const auto& [d, i, j] : pairs) {
    if (person_of[i] != kNone || hypothesis_of[j] != kNone) continue;
    person_of[i] = j;
    hypothesis_of[j] = i;
  }

  std::vector<Person> reported;
  std::vector<std::size_t> lone;  // reported people seen by one leg
  for (std::size_t j = 0; j < people.size(); ++j) {
    const double evidence = people[j].leg_count * (people[j].score - params_.evidence_offset);
    std::size_t i = hypothesis_of[j];
    if (i == kNone) {
      Hypothesis h;
      h.position = h.predicted = seen[j];
      hypotheses_.push_back(h);
      i = hypotheses_.size() - 1;
    } else {
      move(hypotheses_[i], seen[j], dt);
    }
    Hypothesis& h = hypotheses_[i];
    const double sum = h.evidence + evidence;
    h.last_seen = time;
    // On the sum before the floor: with confirm_evidence 0, weak legs alone still never are.
    h.confirmed = h.confirmed || sum >= params_.confirm_evidence;
    h.evidence = std::max(sum, kLeastEvidence * params_.confirm_evidence);
    if (h.confirmed) {
      reported.push_back(people[j]);
      if (people[j].leg_count == 1) lone.push_back(j);
    }
  }

  std::vector<bool> taken(weaker.size(), false);
  for (std::size_t i = 0; i < person_of.size(); ++i) {
    if (person_of[i] != kNone) continue;
    Hypothesis& h = hypotheses_[i];
    Person person;
    if (h.confirmed && recover(h, sensor, weaker, pairing, taken, person)) {
      move(h, sensor.apply(person.position), dt);
      reported.push_back(person);
    } else {
      h.position = h.predicted;
    }
  }
  // After the search for the unseen, which needs whole people more than a second leg does.
  if (found)
    for (std::size_t j : lone) {
      std::size_t best = weaker.size();
      for (std::size_t i = 0; i < weaker.size(); ++i)
        if (!taken[i] && weaker[i].score >= params_.second_leg_score &&
            distance(weaker[i].position, people[j].position) <= pairing.max_leg_distance &&
            (best == weaker.size() || weaker[i].score > weaker[best].score))
          best = i;
      if (best < weaker.size()) taken[best] = true;
    }
  if (found)
    for (std::size_t i = 0; i < weaker.size(); ++i)
      if (taken[i]) found->push_back(weaker[i]);
  return reported;
}

}  // namespace legs
