#pragma once
// The tracker's settings, each written down once: the name the tools, the Python module and
// the ROS node know it by, the Cmht accessors it goes through, its unit, valid range, default
// and meaning. The programs look a name up here, check the value, and only then apply it;
// the Cmht setters themselves check nothing, except that the joint mode's ignore a value
// outside their range.
//
// A new setting is one more row in parameters.cpp (with its Cmht setter and getter).

#include <string>
#include <string_view>
#include <vector>

class Cmht;

// The values a parameter accepts, always finite. A bound of +-infinity is open.
struct Srange {
  double lo = 0.0;
  double hi = 0.0;
  bool lo_open = false;  // lo itself is not allowed
  bool hi_open = false;  // hi itself is not allowed
  bool integer = false;  // whole numbers only; with [0, 1] an on/off switch

  bool contains(double value) const;
  // "(0, 1]", "[0, inf)", "0 or 1", "whole numbers in [1, 5]".
  std::string text() const;
};

struct Sparameter {
  std::string name;    // NAME of --set NAME=VALUE, Python's set_NAME, the ROS node's ~NAME
  std::string alias;   // another accepted spelling, or empty
  std::string setter;  // the Cmht member the value goes through, as written in C++
  std::string getter;
  std::string unit;  // empty for a plain number
  Srange range;
  double default_value = 0.0;  // what a new Cmht holds
  std::string meaning;         // one line
  // Values `strider_eval search` tries, in order; empty: not searched.
  std::vector<double> search_grid;
  // What the search tries instead when it runs in the joint association mode, where the
  // motion model and the mode's own settings matter too; empty: search_grid.
  std::vector<double> joint_search_grid;

  void (*set)(Cmht& tracker, double value) = nullptr;
  double (*get)(const Cmht& tracker) = nullptr;
};

// A requirement between parameters that are each in range alone.
struct Sparameter_rule {
  std::vector<std::string> names;  // the parameters it relates, as in tracker_parameters()
  std::string requirement;         // what must hold, and why
  bool (*holds)(const std::vector<double>& values) = nullptr;  // values in the order of names
};

// Every parameter: the manager's in the order the search sweeps them, then the prediction
// scene's motion model.
const std::vector<Sparameter>& tracker_parameters();
const std::vector<Sparameter_rule>& tracker_parameter_rules();

// By name or alias; nullptr for an unknown name.
const Sparameter* find_tracker_parameter(std::string_view name);
// The switch of the joint association mode: set to 1, the search sweeps joint_search_grid.
const Sparameter& joint_mode_parameter();

// The names nearest to an unknown one by edit distance, nearest first (at most three; none
// when nothing is close).
std::vector<std::string> nearest_tracker_parameters(std::string_view name);
// "; did you mean a or b?" for an unknown name with close ones, else empty: the tail of a
// reader's "unknown parameter" message.
std::string tracker_parameter_hint(std::string_view name);

// Empty when the parameter accepts the value; otherwise the message, as
// "laser_Pd: 1.5 is out of range (0, 1]".
std::string check_tracker_parameter(const Sparameter& parameter, double value);
// The same, and with the tracker's other values every rule below kept; for a reader that sets
// one value at a time. The tracker is not changed.
std::string check_tracker_parameter(const Cmht& tracker, const Sparameter& parameter, double value);
// Empty when the tracker's values satisfy every rule; otherwise the message of the first
// broken one. `broken`, if given, receives that rule.
std::string check_tracker_parameters(const Cmht& tracker, const Sparameter_rule** broken = nullptr);
