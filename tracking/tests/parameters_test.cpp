/*
 * Exercises the table of tracker parameters, whose rows carry a name, a default, a range and
 * accessors that act on a Cmht. The tests check single values against a row's range, whole
 * trackers against rules that combine parameters, and the name lookup with its suggestions. Both
 * checks return an empty string for acceptance and a message otherwise, so the expected texts also
 * pin the wording. Tests that write parameters each use their own tracker and do not depend on
 * each other's order.
 */
#include "parameters.h"
#include "mht.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Throws on an unknown name, so a misspelt row fails its test with a message instead of
// dereferencing a null pointer.
const Sparameter& parameter(const char* name) {
  const Sparameter* p = find_tracker_parameter(name);
  if (p == nullptr) throw std::runtime_error(std::string("no parameter ") + name);
  return *p;
}

TEST(Parameters, NamesAreUniqueAndEveryDefaultIsInItsRange) {
  std::set<std::string> names;
  for (const Sparameter& p : tracker_parameters()) {
    SCOPED_TRACE(p.name);
    EXPECT_TRUE(names.insert(p.name).second);
    if (!p.alias.empty()) {
      // Aliases go into the same set as names, so an alias that repeats another row's name fails
      // too.
      EXPECT_TRUE(names.insert(p.alias).second);
    }
    EXPECT_EQ(check_tracker_parameter(p, p.default_value), "");
    for (double v : p.search_grid) EXPECT_EQ(check_tracker_parameter(p, v), "") << v;
  }
  EXPECT_EQ(check_tracker_parameters(Cmht()), "");
}

TEST(Parameters, EachRowSetsAndReadsItsOwnValue) {
  // Distinct in-range values for all rows at once: a row wired to another's accessor, or a
  // motion field written to the wrong member, reads back someone else's value.
  Cmht tracker;
  const auto value_for = [](const Sparameter& p, std::size_t k) {
    const double step = 1.0 / (4.0 * static_cast<double>(tracker_parameters().size()));
    // Whole-number rows take whole values, a switch its non-default one.
    if (p.range.integer) return p.range.hi <= 1.0 ? 1.0 : 2.0 + static_cast<double>(k);
    // For n rows the fractional values are 0.25 + k/(4n), which stay below 0.5; with n = 20 the
    // last is 0.4875. Wider ranges get 1.5 + k, whose half keeps them apart from the values of
    // whole-number rows.
    return p.range.hi < 2.0 ? 0.25 + step * static_cast<double>(k) : 1.5 + static_cast<double>(k);
  };
  const std::vector<Sparameter>& all = tracker_parameters();
  for (std::size_t k = 0; k < all.size(); ++k) {
    ASSERT_EQ(check_tracker_parameter(all[k], value_for(all[k], k)), "") << all[k].name;
    all[k].set(tracker, value_for(all[k], k));
  }
  // Reading back only after every row is written exposes a later row that overwrote an earlier
  // one.
  for (std::size_t k = 0; k < all.size(); ++k)
    EXPECT_EQ(all[k].get(tracker), value_for(all[k], k)) << all[k].name;
  // A setter and getter wired to the same wrong member would pass the round trip, so two rows are
  // also compared with the tracker's own accessors.
  EXPECT_EQ(tracker.get_motion_model().observation_var,
            parameter("motion_observation_var").get(tracker));
  EXPECT_EQ(tracker.get_laser_Pd(), parameter("laser_Pd").get(tracker));
}

TEST(Parameters, OutOfRangeValuesNameTheParameterAndItsRange) {
  // NaN must be refused even by [0, inf), and infinity is refused because that upper end is open.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* name;
    double value;
    const char* expected;  // empty: accepted
  } cases[] = {
      {"laser_Pd", 1.5, "laser_Pd: 1.5 is out of range (0, 1]"},
      {"laser_Pd", 1.0, ""},
      {"laser_Pd", 0.0, "laser_Pd: 0 is out of range (0, 1]"},
      // Values that keep tracks alive for ever or let probabilities grow without bound.
      {"threshold_no_deteccion", 0.0, "threshold_no_deteccion: 0 is out of range (0, 1]"},
      {"laser_beta_no_detection", 1.0, "laser_beta_no_detection: 1 is out of range [0, 1)"},
      {"laser_beta_no_detection", 0.0, ""},
      {"threshold_distance", -1.0, "threshold_distance: -1 is out of range (0, inf)"},
      {"motion_observation_var", 0.0, "motion_observation_var: 0 is out of range (0, inf)"},
      {"motion_accel_noise", -0.5, "motion_accel_noise: -0.5 is out of range [0, inf)"},
      {"increment_iteration_track_no_confirmed", -0.01,
       "increment_iteration_track_no_confirmed: -0.01 is out of range [0, inf)"},
      {"threshold_confirmation_track", 1.0, ""},
      {"laser_beta_ft", nan, "laser_beta_ft: nan is out of range [0, inf)"},
      {"threshold_distance", inf, "threshold_distance: inf is out of range (0, inf)"},
      // Whole numbers that the setter's int could not hold are refused, not converted.
      {"max_reported_misses", 1e300,
       "max_reported_misses: 1e+300 is out of range whole numbers "
       "in [0, 1e+06]"},
      {"max_unconfirmed_misses", 2.5,
       "max_unconfirmed_misses: 2.5 is out of range whole "
       "numbers in [0, 1e+06]"},
      {"joint_association", 2.0, "joint_association: 2 is out of range 0 or 1"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(check_tracker_parameter(parameter(c.name), c.value), c.expected)
        << c.name << " " << c.value;
}

TEST(Parameters, BothFalseAndNewTargetWeightsZeroIsRefused) {
  Cmht tracker;
  parameter("laser_beta_ft").set(tracker, 0.0);
  // One zero weight is accepted: with laser_beta_ft at 0 and laser_beta_nt at its default 0.11, a
  // new track's probability is 0.11 / (0 + 0.11) = 1.
  EXPECT_EQ(check_tracker_parameters(tracker), "");
  parameter("laser_beta_nt").set(tracker, 0.0);
  // Starts null so that the assertion below proves the call filled it in, before it is
  // dereferenced.
  const Sparameter_rule* broken = nullptr;
  EXPECT_EQ(check_tracker_parameters(tracker, &broken),
            "laser_beta_ft = 0, laser_beta_nt = 0: must not both be 0, or a new track's "
            "probability is 0/0 and the track never ends");
  ASSERT_NE(broken, nullptr);
  EXPECT_EQ(broken->names, (std::vector<std::string>{"laser_beta_ft", "laser_beta_nt"}));
}

TEST(Parameters, LookupTakesTheAliasAndSuggestsNearNames) {
  EXPECT_EQ(find_tracker_parameter("threshold_no_detection"),
            find_tracker_parameter("threshold_no_deteccion"));
  // Lookup is exact, down to letter case; a near miss finds nothing and is left to the hint.
  EXPECT_EQ(find_tracker_parameter("laser_pd"), nullptr);
  // laser_beta_xt is one letter away from two names, so both are offered, while gate is near none
  // and gets an empty hint.
  const struct {
    const char* name;
    const char* expected;
  } cases[] = {
      {"laser_pd", "; did you mean laser_Pd?"},
      {"motion_accel", "; did you mean motion_accel_noise?"},
      {"laser_beta_xt", "; did you mean laser_beta_ft or laser_beta_nt?"},
      {"gate", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(tracker_parameter_hint(c.name), c.expected);
}

TEST(Parameters, RangeText) {
  const Srange on_off{0.0, 1.0, false, false, true};
  EXPECT_EQ(on_off.text(), "0 or 1");
  EXPECT_TRUE(on_off.contains(1.0));
  // 0.5 lies between the bounds but is not whole, so the integer flag alone refuses it.
  EXPECT_FALSE(on_off.contains(0.5));
  const Srange count{1.0, 5.0, false, false, true};
  EXPECT_EQ(count.text(), "whole numbers in [1, 5]");
  EXPECT_FALSE(count.contains(0.0));
}

}  // namespace
