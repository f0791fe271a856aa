// Arbitrary scans (any ranges, angles and limits, times that jump or go back) through the
// leg detector with the shipped model, single-scan and temporal: every leg and person must
// be finite, near the sensor, and scored in [0, 1]; people come from the legs (or, followed
// over the scans, from candidates).

#include "fuzz_input.h"

#include <legs/detector.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr std::size_t kMaxBeams = 1100;
constexpr int kMaxScans = 4;

// Loading the model takes far longer than a run: one detector per mode for the process,
// reset before every input.
// The temporal detector scores with the temporal model, or with the rules; with the model,
// the legs of followed people may be reported too.
legs::Leg_detector& trained(bool temporal, bool rules, bool followed) {
  auto make = [](bool t, bool r, bool f = false) {
    legs::Detector_params p;
    p.use_temporal = t;
    p.followed_legs = f;
    return legs::Leg_detector(
        legs::Leg_classifier::load(LEGS_MODEL_PATH), p,
        r ? legs::Leg_classifier()
          : legs::Leg_classifier::load(LEGS_TEMPORAL_MODEL_PATH, legs::kTemporalInputCount));
  };
  static legs::Leg_detector single = make(false, true), with_rules = make(true, true),
                            with_model = make(true, false), with_followed = make(true, false, true);
  return !temporal ? single : rules ? with_rules : followed ? with_followed : with_model;
}

float as_range(double r) {
  if (std::isnan(r)) return NAN;
  return std::fabs(r) < 1e30 ? static_cast<float>(r) : (r > 0 ? INFINITY : -INFINITY);
}

void check(const legs::Detector_params& p, const legs::Detections& d) {
  // A candidate's centroid is within max_range; a person is a leg or a midpoint of two.
  const double reach = p.candidates.max_range + 1e-9;
  for (const legs::Leg& l : d.legs) {
    FUZZ_CHECK(std::hypot(l.position.x, l.position.y) <= reach, "leg at %g, %g", l.position.x,
               l.position.y);
    // A leg of a close pair may pass the pair threshold only; one a followed person was found
    // at, any score.
    const bool followed = p.use_temporal && p.person_history && p.followed_legs;
    FUZZ_CHECK(
        l.score >= (followed ? 0.0 : std::min(p.leg_threshold, p.pair_threshold)) && l.score <= 1.0,
        "leg score %g", l.score);
  }
  std::size_t legs_in_people = 0;
  for (const legs::Person& q : d.people) {
    FUZZ_CHECK(std::hypot(q.position.x, q.position.y) <= reach, "person at %g, %g", q.position.x,
               q.position.y);
    FUZZ_CHECK(q.score >= 0.0 && q.score <= 1.0, "person score %g", q.score);
    FUZZ_CHECK(q.leg_count == 1 || q.leg_count == 2, "person of %d legs", q.leg_count);
    legs_in_people += static_cast<std::size_t>(q.leg_count);
  }
  // A followed person may stand at candidates not reported as legs, unless they are.
  if (!(p.use_temporal && p.person_history && !p.followed_legs))
    FUZZ_CHECK(legs_in_people <= d.legs.size(), "%zu legs in people, %zu legs", legs_in_people,
               d.legs.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Fuzz_input in(data, size);
  legs::Detector_params params;
  const uint8_t which = in.byte();
  params.use_temporal = (which & 1) != 0;
  if (which & 2) params.leg_threshold = (in.byte() % 101) / 100.0;
  if (which & 4) params.pair_threshold = (in.byte() % 101) / 100.0;
  // An untrained classifier scores 0: with any threshold above 0 it finds nothing.
  legs::Leg_detector untrained(legs::Leg_classifier(), params);
  legs::Leg_detector& detector = trained(params.use_temporal, (which & 8) != 0, (which & 16) != 0);
  detector.reset();
  const int scans = 1 + static_cast<int>(in.below(kMaxScans));
  double time = in.number(1.0);
  for (int s = 0; s < scans && !in.empty(); ++s) {
    legs::Laser_scan scan;
    scan.time = time;
    time = in.byte() & 1 ? in.number(time) : time + 0.1;
    scan.angle_min = in.byte() & 1 ? in.number(-2.0) : -2.35619449;
    scan.angle_increment = in.byte() & 1 ? in.number(0.006) : 0.00613592;
    scan.range_min = in.byte() & 1 ? in.number(0.03) : 0.03;
    scan.range_max = in.byte() & 1 ? in.number(11.0) : 11.0;
    const std::size_t beams = in.below(kMaxBeams);
    double r = 2.0;
    for (std::size_t i = 0; i < beams && !in.empty(); ++i) {
      // Mostly small steps, so that clusters form; sometimes any value.
      const uint8_t step = in.byte();
      r = step & 1 ? in.number(r) : r + (static_cast<int>(step % 16) - 8) * 0.004;
      scan.ranges.push_back(as_range(r));
    }
    check(detector.params(), detector.detect(scan));
    const legs::Detections none = untrained.detect(scan);
    check(params, none);
    FUZZ_CHECK(none.legs.empty() || std::min(params.leg_threshold, params.pair_threshold) == 0.0,
               "an untrained model found legs");
  }
  return 0;
}
