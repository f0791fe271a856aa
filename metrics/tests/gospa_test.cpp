/*
 * Checks a set-to-set tracking cost against totals worked out by hand, and that unusable cutoffs
 * throw.
 */
#include "metrics/gospa.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

namespace {

using metrics::Point;

constexpr double kCutoff = 0.5;

TEST(Gospa, Cases) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    std::vector<Point> truth;
    std::vector<Point> estimates;
    double expected;
  };
  // With cutoff 0.5, an unmatched point costs 0.25 and a pair at most 0.5. In the non-greedy case,
  // taking the closest pair first gives 0.18 + 0.5 = 0.68, while the optimum is 0.47.
  const std::vector<Case> cases = {
      {"both empty", {}, {}, 0.0},
      {"misses only cost half the cutoff each", {{0, 0}, {5, 5}}, {}, 0.5},
      {"false tracks only", {}, {{1, 1}}, 0.25},
      {"a close pair costs its distance", {{0, 0}}, {{0.18, 0.24}}, 0.3},
      {"a far pair costs the cutoff", {{0, 0}}, {{0.7, 0}}, 0.5},
      {"the nearer of two tracks is taken", {{0, 0}}, {{0.2, 0}, {0.1, 0}}, 0.1 + 0.25},
      {"the optimum is not greedy", {{0, 0}, {0.38, 0}}, {{0.2, 0}, {0.65, 0}}, 0.2 + 0.27},
      {"a point without a position", {{0, 0}}, {{nan, 0}}, 0.5},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(metrics::gospa(c.truth, c.estimates, kCutoff), c.expected, 1e-12) << c.what;
  }
}

// Both point sets are empty, so the cutoff must be checked even when no cost depends on it.
TEST(Gospa, RejectsBadCutoff) {
  for (double cutoff : {0.0, -1.0, std::numeric_limits<double>::infinity(), std::nan("")}) {
    EXPECT_THROW(metrics::gospa({}, {}, cutoff), std::invalid_argument) << cutoff;
  }
}

}  // namespace
