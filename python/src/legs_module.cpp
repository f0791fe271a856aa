// Python module legs: the leg detector of liblegs, from a laser scan's ranges to legs and
// people in the sensor frame.

#include <legs/detector.h>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace py = pybind11;

namespace {

// Builds the library's scan from any array-like of numbers: forcecast converts the input to
// contiguous float, so double ranges are rounded to single precision on the way. range_min,
// range_max and time are passed on as given; only the shape and the two angles are checked here.
legs::Laser_scan to_scan(py::array_t<float, py::array::c_style | py::array::forcecast> ranges,
                         double angle_min, double angle_increment, double range_min,
                         double range_max, double time) {
  // Without this test a 2 by 3 array would be read as six beams, since size() counts the elements
  // over every dimension.
  if (ranges.ndim() != 1) throw py::value_error("ranges must be one-dimensional");
  // A negative increment is allowed, for scans that run clockwise. Zero would point every beam the
  // same way, and a NaN or infinite value would leave the beams without a direction.
  if (!std::isfinite(angle_min) || !(std::isfinite(angle_increment) && angle_increment != 0))
    throw py::value_error("angle_min must be finite and angle_increment finite and not 0");
  legs::Laser_scan scan;
  scan.time = time;
  scan.angle_min = angle_min;
  scan.angle_increment = angle_increment;
  scan.range_min = range_min;
  scan.range_max = range_max;
  scan.ranges.assign(ranges.data(), ranges.data() + ranges.size());
  return scan;
}

// Holds one library detector for Python and turns bad settings or a model that fails to load into
// ValueError. In temporal mode successive detect calls build on each other, so each sensor needs a
// Detector of its own.
class Detector {
 public:
  // The settings pass through params, with_history and with_segmentation, each checking its share
  // and handing the struct on, so detector_ is built only after the checks have passed. A setting
  // is checked even when the mode it belongs to is off. The temporal model is different: it is
  // loaded only if temporal is set and the path is not empty, and otherwise a default-constructed
  // classifier takes its place. C++ does not fix the order in which these arguments are evaluated,
  // so with two errors either may be the one reported.
  Detector(const std::string& model, double threshold, bool temporal, double lone_min_score,
           double pair_threshold, const std::string& temporal_model, double reference_age,
           double static_time, double hold_time, bool person_history, double confirm_evidence,
           double evidence_offset, bool followed_legs, double second_leg_score,
           double jump_near_spacings)
      : detector_(load(model),
                  with_segmentation(
                      with_history(params(threshold, temporal, lone_min_score, pair_threshold,
                                          reference_age, static_time, hold_time),
                                   person_history, confirm_evidence, evidence_offset, followed_legs,
                                   second_leg_score),
                      jump_near_spacings),
                  temporal && !temporal_model.empty()
                      ? load(temporal_model, legs::kTemporalInputCount)
                      : legs::Leg_classifier()) {}

  py::dict detect(py::array_t<float, py::array::c_style | py::array::forcecast> ranges,
                  double angle_min, double angle_increment, double range_min, double range_max,
                  std::optional<double> time) {
    // Every scan at the default time 0 would start the temporal stage afresh: it would
    // silently do nothing.
    if (detector_.params().use_temporal && !time)
      throw py::value_error("temporal mode needs each scan's time (time=seconds)");
    const legs::Detections d = detector_.detect(
        to_scan(ranges, angle_min, angle_increment, range_min, range_max, time.value_or(0.0)));
    py::list leg_list, people;
    for (const legs::Leg& l : d.legs)
      leg_list.append(py::make_tuple(l.position.x, l.position.y, l.score));
    for (const legs::Person& p : d.people)
      people.append(py::make_tuple(p.position.x, p.position.y, p.score, p.variance, p.leg_count));
    py::dict out;
    out["time"] = d.time;
    out["legs"] = leg_list;
    out["people"] = people;
    return out;
  }

  void reset() { detector_.reset(); }

 private:
  // Static, like the helpers below, because the constructor calls it before detector_ exists.
  // features is the input count handed to the loader: kFeatureCount by default,
  // kTemporalInputCount for the temporal model. A Model_error becomes a ValueError with the same
  // text.
  static legs::Leg_classifier load(const std::string& model, int features = legs::kFeatureCount) {
    try {
      return legs::Leg_classifier::load(model, features);
    } catch (const legs::Model_error& e) {
      throw py::value_error(e.what());
    }
  }
  static legs::Detector_params params(double threshold, bool temporal, double lone_min_score,
                                      double pair_threshold, double reference_age,
                                      double static_time, double hold_time) {
    // These tests are written as a negated range because every comparison with NaN is false:
    // threshold < 0 || threshold > 1 would let NaN through, while this form refuses it.
    if (!(threshold >= 0 && threshold <= 1)) throw py::value_error("threshold must be in [0, 1]");
    if (!(pair_threshold >= 0 && pair_threshold <= 1))
      throw py::value_error("pair_threshold must be in [0, 1]");
    if (!(lone_min_score >= 0 && lone_min_score <= 1))
      throw py::value_error("lone_min_score must be in [0, 1]");
    // The bound is the library's constant but the message spells out 10, so the two have to change
    // together. The same goes for hold_time and jump_near_spacings.
    if (!(reference_age >= 0 && reference_age <= legs::kMaxReferenceAge))
      throw py::value_error("reference_age must be in [0, 10]");
    // Unlike reference_age and hold_time, zero is refused here; isfinite is needed because
    // infinity would pass the first test.
    if (!(static_time > 0 && std::isfinite(static_time)))
      throw py::value_error("static_time must be a positive number of seconds");
    if (!(hold_time >= 0 && hold_time <= legs::kMaxHoldTime))
      throw py::value_error("hold_time must be in [0, 10]");
    legs::Detector_params p;
    p.leg_threshold = threshold;
    p.pair_threshold = pair_threshold;
    p.use_temporal = temporal;
    p.pairing.lone_min_score = lone_min_score;
    p.temporal.reference_age = reference_age;
    p.temporal.static_time = static_time;
    p.temporal.hold_time = hold_time;
    return p;
  }
  // Takes the struct by value and returns it with the history settings added, leaving what params
  // stored as it was. The two switches, person_history and followed_legs, sit in the struct itself
  // and the numbers in p.history. second_leg_score may go up to 2, beyond the upper limit of 1 for
  // the thresholds.
  static legs::Detector_params with_history(legs::Detector_params p, bool person_history,
                                            double confirm_evidence, double evidence_offset,
                                            bool followed_legs, double second_leg_score) {
    if (!(confirm_evidence >= 0 && confirm_evidence <= 10))
      throw py::value_error("confirm_evidence must be in [0, 10]");
    if (!(evidence_offset >= 0 && evidence_offset <= 1))
      throw py::value_error("evidence_offset must be in [0, 1]");
    p.person_history = person_history;
    p.history.confirm_evidence = confirm_evidence;
    p.history.evidence_offset = evidence_offset;
    if (!(second_leg_score >= 0 && second_leg_score <= 2))
      throw py::value_error("second_leg_score must be in [0, 2]");
    p.followed_legs = followed_legs;
    p.history.second_leg_score = second_leg_score;
    return p;
  }
  static legs::Detector_params with_segmentation(legs::Detector_params p,
                                                 double jump_near_spacings) {
    if (!(jump_near_spacings >= 0 && jump_near_spacings <= legs::kMaxJumpNearSpacings))
      throw py::value_error("jump_near_spacings must be in [0, 1000]");
    p.segmentation.jump_near_spacings = jump_near_spacings;
    return p;
  }

  legs::Leg_detector detector_;
};

}  // namespace

PYBIND11_MODULE(legs, m) {
  m.doc() = "Legs and people from 2D laser scans (liblegs).";
  m.attr("default_model") = STRIDER_LEGS_MODEL;
  m.attr("default_temporal_model") = STRIDER_LEGS_TEMPORAL_MODEL;
  // Read from a default-constructed struct, so Python follows the library when a default changes
  // there.
  m.attr("default_threshold") = legs::Detector_params{}.leg_threshold;
  m.attr("default_pair_threshold") = legs::Detector_params{}.pair_threshold;
  // The types in py::init, the py::arg names and the constructor's parameters have to keep one
  // order. Neighbouring doubles such as lone_min_score and pair_threshold would swap without a
  // compile error if only the names were moved.
  py::class_<Detector>(m, "Detector",
                       "The leg detector with a trained model. With temporal=True it also uses "
                       "the previous scans (feed it one sensor's scans in time order): the "
                       "temporal_model scores each candidate from its shape and what the "
                       "previous scans saw there; temporal_model='' uses fixed rules instead "
                       "(static background, still since an earlier scan). In temporal mode "
                       "person_history reports a person once its legs' scores minus "
                       "evidence_offset add up to confirm_evidence over the scans, and follows "
                       "a reported person through weaker candidates (reported as legs too "
                       "with followed_legs, with the second leg of a reported person seen by "
                       "one leg from second_leg_score on).")
      .def(py::init<const std::string&, double, bool, double, double, const std::string&, double,
                    double, double, bool, double, double, bool, double, double>(),
           py::arg("model") = STRIDER_LEGS_MODEL,
           py::arg("threshold") = legs::Detector_params{}.leg_threshold,
           py::arg("temporal") = false, py::arg("lone_min_score") = 0.0,
           py::arg("pair_threshold") = legs::Detector_params{}.pair_threshold,
           py::arg("temporal_model") = STRIDER_LEGS_TEMPORAL_MODEL,
           py::arg("reference_age") = legs::Temporal_params{}.reference_age,
           py::arg("static_time") = legs::Temporal_params{}.static_time,
           py::arg("hold_time") = legs::Temporal_params{}.hold_time,
           py::arg("person_history") = legs::Detector_params{}.person_history,
           py::arg("confirm_evidence") = legs::Person_history_params{}.confirm_evidence,
           py::arg("evidence_offset") = legs::Person_history_params{}.evidence_offset,
           py::arg("followed_legs") = legs::Detector_params{}.followed_legs,
           py::arg("second_leg_score") = legs::Person_history_params{}.second_leg_score,
           py::arg("jump_near_spacings") = legs::Segmentation_params{}.jump_near_spacings)
      .def("detect", &Detector::detect, py::arg("ranges"), py::arg("angle_min"),
           py::arg("angle_increment"), py::arg("range_min") = 0.0,
           py::arg("range_max") = std::numeric_limits<double>::infinity(),
           py::arg("time") = py::none(),
           "One scan: returns {'time', 'legs': [(x, y, score)], 'people': [(x, y, score, "
           "variance, leg_count)]}; beam i points at angle_min + i * angle_increment; "
           "time (seconds) defaults to 0 and is required in temporal mode.")
      .def("reset", &Detector::reset, "Forgets the previous scans.");
}
