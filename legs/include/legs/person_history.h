#pragma once
// People followed over scans, so that a person is reported only once several scans agree.
// In the empty rooms most false people are leg-like returns seen for one or two scans, and
// even leg-like furniture seldom scores high for long; a real person is seen, as one leg or
// two, over many scans. Each of a scan's people supports the hypothesis nearest its
// predicted place, or starts one. A hypothesis gathers evidence from its legs' scores and is
// reported once it has enough: a pair of strong legs from its second scan, a lone leg a
// scan or two later, a weak one never. Once reported, a scan that finds no person near it
// is searched for weaker candidates there (a leg below the thresholds, often the planted
// one), so a person seen once does not drop out between the scans that see them clearly.
// The hypotheses live in a fixed frame: give each scan the sensor's pose in it (the
// temporal stage follows the sensor, temporal.h).

#include <legs/people.h>
#include <legs/scan_matching.h>

#include <vector>

namespace legs {

// The defaults were picked on the held-out folds of legs_eval (legs/README.md): the most
// person recall with few false people in the empty rooms; `legs_eval --nested` chooses the
// evidence offset and the confirming evidence apart from the scans it scores.
struct Person_history_params {
  // A scan that sees a hypothesis adds, for each of its legs, the leg's score minus
  // evidence_offset: weak legs count against it, down to -confirm_evidence. It is reported
  // from confirm_evidence on: at the defaults a pair of legs scoring 0.85 from its second
  // scan, a lone leg scoring 0.95 from its third, legs scoring 0.4 never.
  double evidence_offset = 0.4;
  double confirm_evidence = 1.6;
  double gate = 0.5;  // m: farthest a scan's person from a hypothesis' predicted place
  // A reported person a scan does not see is looked for among the candidates from this score
  // on (those not reported as legs), a pair of them or one, within recovery_distance of where
  // it should be: a planted or half-hidden leg often scores low.
  double recovery_score = 0.0;
  double recovery_distance = 0.35;  // m
  // s: a hypothesis no scan has seen (from the thresholds) for longer is dropped; until then
  // it is searched for as above. Long enough for a slow walker's planted legs.
  double max_unseen = 2.0;
  double max_speed = 2.0;  // m/s: its velocity, which predicts its place, is clipped there
  // A reported person a scan sees by one leg has its other leg within a stride of it: the
  // best-scoring weaker candidate from this score on within pairing.max_leg_distance of that
  // leg (often the planted one, scored low as still) is added to `found` too. Above 1: off.
  double second_leg_score = 0.0;
};

class Person_history {
 public:
  explicit Person_history(const Person_history_params& params = {});

  // One scan: its time, the sensor's pose in the fixed frame, its people (pair_legs) and the
  // candidates not reported as legs, with their scores (sensor frame). Returns the people to
  // report: those of the scan whose hypothesis has enough evidence, and those found among
  // the weaker candidates, whose legs it adds to `found` (when given), with the second legs
  // of reported people seen by one leg (second_leg_score). Feed it one sensor's
  // scans in time order; call reset() when the pose's frame starts afresh.
  std::vector<Person> update(double time, const Pose2& sensor, const std::vector<Person>& people,
                             const std::vector<Leg>& weaker, const Pairing_params& pairing,
                             std::vector<Leg>* found = nullptr);

  void reset();

 private:
  struct Hypothesis {
    Point position;  // fixed frame
    Point velocity;  // m/s, fixed frame
    Point predicted;
    double evidence = 0.0;
    double last_seen = 0.0;  // s: last time a scan's person supported it
    bool confirmed = false;
  };
  // A person for hypothesis h among the weaker candidates (sensor frame), marking those taken.
  bool recover(const Hypothesis& h, const Pose2& sensor, const std::vector<Leg>& weaker,
               const Pairing_params& pairing, std::vector<bool>& taken, Person& found) const;
  void move(Hypothesis& h, const Point& seen, double dt) const;

  Person_history_params params_;
  std::vector<Hypothesis> hypotheses_;
  double previous_time_ = 0.0;
  bool started_ = false;
};

}  // namespace legs
