/*
 * Describes the tracker's tunable values in one table and answers questions from it: lookup by
 * name, suggestions for a misspelt name, and checks of a value. A row couples a range and its
 * texts with a pair of functions that write and read the value on a Cmht, so the checks work on a
 * tracker without knowing its setters. A single value is tested against its row's range first;
 * rules that tie several values together are then read off a whole tracker. Checks answer with a
 * message, and an empty one means the value is accepted. The table and the rules are built on
 * first use and live until the program ends, so references and pointers into them stay valid.
 */
#include "parameters.h"

#include "mht.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <limits>
#include <sstream>
#include <utility>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// The three flags are lo_open, hi_open and integer, in that order. An end at infinity is marked
// open, so above(0.0) is (0, inf) and at_least(0.0) is [0, inf).
Srange closed(double lo, double hi) { return Srange{lo, hi, false, false, false}; }
Srange above(double lo) { return Srange{lo, kInf, true, true, false}; }
Srange at_least(double lo) { return Srange{lo, kInf, false, true, false}; }
Srange above_to(double lo, double hi) { return Srange{lo, hi, true, false, false}; }
Srange from_below(double lo, double hi) { return Srange{lo, hi, false, true, false}; }
// Whole numbers up to a bound the setter's int holds.
Srange whole(double lo, double hi) { return Srange{lo, hi, false, false, true}; }
// More missed scans than anyone tracks through: a million, a day at 10 scans a second.
constexpr double kMostMisses = 1e6;
// A switch is a whole number from 0 to 1, the one range that Srange::text() words as "0 or 1".
Srange on_off() { return Srange{0.0, 1.0, false, false, true}; }

// How a row reaches the tracker. The macros spell each name once: the table's name, the
// setter's and the getter's all come from it.
struct Access {
  // These three are string literals, so the pointers outlive the Access. setter and getter are
  // only text to show: for a motion field the getter text is an expression such as
  // get_motion_model().accel_noise. Calls go through set and get.
  const char* name;
  const char* setter;
  const char* getter;
  // Plain function pointers suffice because the lambdas in the macros capture nothing; the tracker
  // comes in as an argument.
  void (*set)(Cmht&, double);
  double (*get)(const Cmht&);
};

// NAME must have both a set_ and a get_ method on Cmht, or the row does not compile. The value is
// passed on unchecked, and a setter that takes an int drops the fraction, so test the range before
// calling set.
#define STRIDER_MANAGER_ACCESS(NAME)                                                              \
  Access {                                                                                        \
#NAME, "set_" #NAME, "get_" #NAME,                                                            \
        [](Cmht & m,                                                                              \
           double v) { m.set_##NAME(v); },                                                        \
                                        [](const Cmht&                                            \
                                               m) { return static_cast<double>(m.get_##NAME()); } \
  }

// A field of the scene's motion model, reached through the tracker's copy of the model. It
// applies to persons first seen after the call.
#define STRIDER_MOTION_ACCESS(FIELD)                                    \
  Access {                                                              \
    "motion_" #FIELD, "set_motion_model", "get_motion_model()." #FIELD, \
        [](Cmht& m, double v) {                                         \
          Smotion_model model = m.get_motion_model();                   \
          model.FIELD = v;                                              \
          m.set_motion_model(model);                                    \
        },                                                              \
        [](const Cmht& m) { return m.get_motion_model().FIELD; }        \
  }

// Leaves default_value for make_table to fill in. The optional arguments go by position, so a row
// with only a joint grid still has to pass {} and "" before it.
Sparameter row(const Access& access, const char* unit, const Srange& range, const char* meaning,
               std::vector<double> search_grid = {}, const char* alias = "",
               std::vector<double> joint_search_grid = {}) {
  Sparameter p;
  p.name = access.name;
  p.alias = alias;
  p.setter = access.setter;
  p.getter = access.getter;
  p.unit = unit;
  p.range = range;
  p.meaning = meaning;
  p.search_grid = std::move(search_grid);
  p.joint_search_grid = std::move(joint_search_grid);
  p.set = access.set;
  p.get = access.get;
  return p;
}

// The order of rows matters beyond display: equally close suggestions come out in this order, and
// a lookup returns the first match.
std::vector<Sparameter> make_table() {
  // Grids span the useful range of each weight. The gate matters only until 50 tracks have
  // been born (the tracker then forces it to 1.0), but in those first seconds a wide gate
  // lets one newcomer freeze the track of a person walking past.
  std::vector<Sparameter> table = {
      row(STRIDER_MANAGER_ACCESS(threshold_distance), "", above(0.0),
          "association gate: largest Mahalanobis distance from a track's prediction at which a "
          "detection may update it (strict); 1 once 50 ids have been handed out, except in the "
          "joint mode",
          {0.5, 0.75, 1.0, 1.5, 2.0}, "", {1.0, 1.25, 1.5, 1.75, 2.0, 2.5}),
      row(STRIDER_MANAGER_ACCESS(laser_Pd), "", above_to(0.0, 1.0),
          "probability that the detector reports a person who is there",
          {0.5, 0.6, 0.7, 0.8, 0.9, 0.95, 0.99}),
      row(STRIDER_MANAGER_ACCESS(laser_beta_ft), "", at_least(0.0),
          "weight of the hypothesis that a detection is a false target",
          {0.01, 0.03, 0.1, 0.3, 1.0}),
      row(STRIDER_MANAGER_ACCESS(laser_beta_nt), "", at_least(0.0),
          "weight of the hypothesis that a detection is a new target",
          {0.01, 0.03, 0.11, 0.3, 1.0, 3.0}),
      row(STRIDER_MANAGER_ACCESS(laser_beta_no_detection), "", from_below(0.0, 1.0),
          "factor on a track's probability per update without its detection; below 1, or an "
          "unseen track never fades",
          {0.5, 0.6, 0.7, 0.8, 0.85, 0.9, 0.95, 0.98}),
      row(STRIDER_MANAGER_ACCESS(laser_beta_track_no_confirmed), "", at_least(0.0),
          "weight of an unconfirmed track's own-detection hypothesis; larger confirms sooner",
          {0.02, 0.05, 0.1, 0.2, 0.5, 1.0, 2.0}),
      row(STRIDER_MANAGER_ACCESS(increment_iteration_track_no_confirmed), "", at_least(0.0),
          "growth of that weight per detection update until the track is confirmed",
          {0.003, 0.01, 0.03, 0.1, 0.3}),
      row(STRIDER_MANAGER_ACCESS(threshold_confirmation_track), "", closed(0.0, 1.0),
          "probability above which a track is confirmed and reported",
          {0.5, 0.6, 0.7, 0.8, 0.9, 0.95}),
      row(STRIDER_MANAGER_ACCESS(threshold_no_deteccion), "", above_to(0.0, 1.0),
          "probability below which a track is removed; above 0, or no track ever ends",
          {0.1, 0.2, 0.3, 0.4, 0.5, 0.6}, "threshold_no_detection"),
      row(STRIDER_MANAGER_ACCESS(joint_association), "", on_off(),
          "1: joint association mode: each detection to at most one track and each track at most "
          "one detection, by least total distance; Kalman update with the detector's noise; the "
          "gate stays as set"),
      row(STRIDER_MANAGER_ACCESS(detection_variance), "m^2", above(0.0),
          "joint mode: the detector's position noise per axis, the measurement covariance of "
          "the Kalman update",
          {}, "", {0.001, 0.0025, 0.005, 0.01, 0.02, 0.03, 0.05}),
      row(STRIDER_MANAGER_ACCESS(max_reported_misses), "scans", whole(0.0, kMostMisses),
          "joint mode: a confirmed track is reported while it has missed at most this many scans "
          "in a row, and lives on unreported as its probability allows",
          {}, "", {0, 1, 2, 3, 4, 6}),
      row(STRIDER_MANAGER_ACCESS(max_unconfirmed_misses), "scans", whole(0.0, kMostMisses),
          "joint mode: a track never confirmed is removed once it has missed more than this "
          "many scans in a row",
          {}, "", {0, 1, 2, 3}),
      row(STRIDER_MANAGER_ACCESS(coast_gate_growth), "", at_least(0.0),
          "joint mode: a confirmed track's distance is divided by 1 + this times its missed "
          "scans in a row, so it reaches further while coasting",
          {}, "", {0.0, 0.05, 0.1, 0.15, 0.25, 0.35, 0.5}),
      row(STRIDER_MANAGER_ACCESS(confirmed_gate_scale), "", at_least(1.0),
          "joint mode: a confirmed track's distance is divided by this plus its coasting "
          "growth, so it reaches further than a new track",
          {}, "", {1.0, 1.05, 1.1, 1.15, 1.2, 1.3}),
      row(STRIDER_MANAGER_ACCESS(min_coast_report_detections), "", whole(0.0, kMostMisses),
          "joint mode: a coasting confirmed track is reported only once it has been detected at "
          "least this many times, its birth included; 0: always"),
      row(STRIDER_MANAGER_ACCESS(birth_speed_limit), "m/s", at_least(0.0),
          "joint mode: a track whose second detection lies farther from its first than this "
          "speed allows (plus twice the noise of their difference) is reported only from its "
          "third detection; 0: off"),
      row(STRIDER_MANAGER_ACCESS(exit_margin), "m", at_least(0.0),
          "joint mode: a coasting confirmed track is not reported within this distance of the "
          "edge of the box of all detections confirmed tracks have taken, heading out; 0: off"),
      row(STRIDER_MANAGER_ACCESS(joint_likelihood_cost), "", on_off(),
          "joint mode: 1 assigns by least total d^2 + ln det S (the detections' negative "
          "log-likelihood) instead of least total distance",
          {}, "", {0, 1}),
      row(STRIDER_MANAGER_ACCESS(handover_speed), "m/s", at_least(0.0),
          "joint mode: a newly confirmed track continues the id of a confirmed track that lost "
          "its person just before its birth, if that track's last estimate, carried on at its "
          "velocity, comes within this speed times the time in between of the birth "
          "detection; 0 turns it off"),
      row(STRIDER_MANAGER_ACCESS(handover_max_misses), "scans", whole(0.0, kMostMisses),
          "joint mode: scans in a row the old track of a handover may have missed by the new "
          "track's birth scan"),
      row(STRIDER_MANAGER_ACCESS(dt), "s", above(0.0),
          "scan period taken for an empty batch given without a scan time; every update "
          "recomputes it"),
      row(STRIDER_MOTION_ACCESS(accel_noise), "m^2/s^3", at_least(0.0),
          "white-acceleration spectral density of a person's constant-velocity model", {}, "",
          {0.1, 0.25, 0.5, 1.0, 2.0, 4.0}),
      row(STRIDER_MOTION_ACCESS(observation_var), "m^2", above(0.0),
          "variance of an observed position (a fused track estimate)", {}, "", {0.003, 0.01, 0.03}),
      row(STRIDER_MOTION_ACCESS(initial_speed_var), "m^2/s^2", at_least(0.0),
          "variance of each velocity component when a person is first seen", {}, "",
          {0.5, 1.0, 2.0}),
      row(STRIDER_MOTION_ACCESS(walking_speed), "m/s", at_least(0.0),
          "typical walking speed toward which a moving person's speed relaxes"),
      row(STRIDER_MOTION_ACCESS(speed_relax_time), "s", at_least(0.0),
          "time constant of that relaxation; 0 turns it off", {}, "", {0.0, 0.5, 2.0}),
      row(STRIDER_MOTION_ACCESS(moving_speed), "m/s", at_least(0.0),
          "speed below which a person is left out of the relaxation"),
  };
  // Defaults are read from a newly built tracker instead of being written in the rows, so a
  // changed initial value in Cmht shows up here by itself.
  const Cmht fresh;
  for (Sparameter& p : table) p.default_value = p.get(fresh);
  return table;
}

// Spelled through the accessor, so renaming the switch cannot leave this behind.
constexpr const char* kJointModeName = STRIDER_MANAGER_ACCESS(joint_association).name;

#undef STRIDER_MANAGER_ACCESS
#undef STRIDER_MOTION_ACCESS

// Uses the stream's default of six significant digits: 0.85 stays 0.85, while the miss limit of a
// million prints as 1e+06.
std::string number(double value) {
  std::ostringstream text;
  text << value;
  return text.str();
}

// Spells infinity itself, since the C library may print it as either "inf" or "infinity".
std::string bound(double value) {
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  return number(value);
}

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// a plain char can hold for non-ASCII bytes.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Levenshtein distance, ignoring case: "laser_pd" is meant as "laser_Pd".
std::size_t edit_distance(std::string_view a_text, std::string_view b_text) {
  const std::string a = lower(a_text);
  const std::string b = lower(b_text);
  // Two rows are enough, since a cell depends only on its left neighbour and on the row above.
  std::vector<std::size_t> previous(b.size() + 1);
  std::vector<std::size_t> current(b.size() + 1);
  // Row zero: making the first j characters of b out of nothing takes j insertions.
  for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    // Column zero: turning i characters of a into nothing takes i deletions.
    current[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t substitution = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
      // The cheapest of deleting from a, inserting from b, or substituting, which is free when the
      // characters match. "dts" against "dt" gives 1, the deletion of the s.
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitution});
    }
    std::swap(previous, current);
  }
  // The swap leaves the last finished row in previous. With an empty a the loop never runs, and
  // row zero gives the length of b.
  return previous[b.size()];
}

}  // namespace

// Tests finiteness first, so NaN and infinity are refused even by a range without an upper bound.
// Adding 2.5 to a whole-number range fails at the last step, since its floor is 2.
bool Srange::contains(double value) const {
  if (!std::isfinite(value)) return false;
  if (lo_open ? !(value > lo) : !(value >= lo)) return false;
  if (hi_open ? !(value < hi) : !(value <= hi)) return false;
  return !integer || value == std::floor(value);
}

// Writes the range in interval notation, a round bracket for an open end: above_to(0.0, 1.0) gives
// "(0, 1]" and from_below(0.0, 1.0) gives "[0, 1)".
std::string Srange::text() const {
  const std::string interval =
      std::string(lo_open ? "(" : "[") + bound(lo) + ", " + bound(hi) + (hi_open ? ")" : "]");
  if (!integer) return interval;
  if (lo == 0.0 && hi == 1.0 && !lo_open && !hi_open) return "0 or 1";
  return "whole numbers in " + interval;
}

// Built on the first call, so it can be used during static initialisation elsewhere. Nothing that
// make_table runs, Cmht's constructor included, may call back here, because re-entering a static's
// initialisation is undefined.
const std::vector<Sparameter>& tracker_parameters() {
  static const std::vector<Sparameter> table = make_table();
  return table;
}

// A rule's function gets its values in the order of its names, so v[0] is laser_beta_ft here. Each
// name must be in the table, because the check uses the lookup's result without a null test. This
// rule catches what the ranges cannot: either weight may be 0 on its own.
const std::vector<Sparameter_rule>& tracker_parameter_rules() {
  static const std::vector<Sparameter_rule> rules = {
      {{"laser_beta_ft", "laser_beta_nt"},
       "must not both be 0, or a new track's probability is 0/0 and the track never ends",
       [](const std::vector<double>& v) { return v[0] > 0.0 || v[1] > 0.0; }},
  };
  return rules;
}

// Matches exactly, case included, by name or alias, and returns null for an unknown name. The
// empty-alias test keeps an empty name from matching the first row that has no alias.
const Sparameter* find_tracker_parameter(std::string_view name) {
  for (const Sparameter& p : tracker_parameters())
    if (p.name == name || (!p.alias.empty() && p.alias == name)) return &p;
  return nullptr;
}

const Sparameter& joint_mode_parameter() {
  // The lookup can be dereferenced because the name comes from the same accessor macro as the row;
  // taking that row out of the table would make it null.
  static const Sparameter& joint = *find_tracker_parameter(kJointModeName);
  return joint;
}

// Compares with the main names only, so an alias is neither matched nor suggested. Returns the
// closest first, at most three, and an empty list if none is near.
std::vector<std::string> nearest_tracker_parameters(std::string_view name) {
  constexpr std::size_t kMaxSuggestions = 3;
  // Close enough to be a slip of the keyboard or a shortened name, and sharing something
  // with it: not any short word for any short name.
  const std::size_t limit = std::max<std::size_t>(2, name.size() / 2);
  std::vector<std::pair<std::size_t, const std::string*>> near;
  for (const Sparameter& p : tracker_parameters()) {
    const std::size_t d = edit_distance(name, p.name);
    // A distance as large as the candidate's own length means nothing need be shared. "xy" is 2
    // edits from "dt", within the limit, yet is dropped here.
    if (d <= limit && d < p.name.size()) near.emplace_back(d, &p.name);
  }
  // Stable: equally near names keep the table's order.
  std::stable_sort(near.begin(), near.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> names;
  for (std::size_t i = 0; i < near.size() && i < kMaxSuggestions; ++i)
    names.push_back(*near[i].second);
  return names;
}

// Gives a tail to append to an error message, empty if there is nothing to suggest, so callers
// need no test of their own. Three names read "; did you mean A, B or C?".
std::string tracker_parameter_hint(std::string_view name) {
  const std::vector<std::string> near = nearest_tracker_parameters(name);
  std::string hint;
  // The first position is tested before the last, so a single suggestion gets the opening words
  // and no "or".
  for (std::size_t i = 0; i < near.size(); ++i)
    hint += (i == 0 ? "; did you mean " : i + 1 == near.size() ? " or " : ", ") + near[i];
  return near.empty() ? hint : hint + "?";
}

// Looks at the row's range alone. For laser_Pd and 1.5 it returns "laser_Pd: 1.5 is out of range
// (0, 1]".
std::string check_tracker_parameter(const Sparameter& parameter, double value) {
  if (parameter.range.contains(value)) return {};
  return parameter.name + ": " + number(value) + " is out of range " + parameter.range.text();
}

// Answers whether the tracker would still satisfy the rules with this one value changed, without
// touching it. With laser_beta_ft at 0, a 0 for laser_beta_nt passes its range but is refused by
// the rule on the pair.
std::string check_tracker_parameter(const Cmht& tracker, const Sparameter& parameter,
                                    double value) {
  std::string problem = check_tracker_parameter(parameter, value);
  // The range has to hold before set is called: converting a double that does not fit to an int is
  // undefined.
  if (!problem.empty()) return problem;
  // A fresh tracker with the same values: copying the given one would copy its tracks.
  Cmht scratch;
  // Copies what the table knows, which is all the rules can read. A motion row rewrites the whole
  // model with one field changed, so the fields build up row by row.
  for (const Sparameter& p : tracker_parameters()) p.set(scratch, p.get(tracker));
  // Must follow the copy, which would otherwise put the old value back.
  parameter.set(scratch, value);
  return check_tracker_parameters(scratch);
}

// Stops at the first rule that fails and points broken, if given, at it. Ranges are not tested
// here, only the rules.
std::string check_tracker_parameters(const Cmht& tracker, const Sparameter_rule** broken) {
  for (const Sparameter_rule& rule : tracker_parameter_rules()) {
    std::vector<double> values;
    std::string message;
    for (const std::string& name : rule.names) {
      values.push_back(find_tracker_parameter(name)->get(tracker));
      // The values are collected into the message before the rule is tried, giving for instance
      // "laser_beta_ft = 0, laser_beta_nt = 0" ahead of the requirement.
      message += (message.empty() ? "" : ", ") + name + " = " + number(values.back());
    }
    if (rule.holds(values)) continue;
    if (broken != nullptr) *broken = &rule;
    return message + ": " + rule.requirement;
  }
  // Cleared on success, so a caller reusing the pointer does not see a rule from an earlier call.
  if (broken != nullptr) *broken = nullptr;
  return {};
}
