// The evaluation's reference extractor on an excerpt of a real scan: every line it reports
// holds its own run of returns.

#include "reference_lines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Intel Research Lab scan 827, beams 86-113 (1 degree apart from -90 degrees): a wall at a
// grazing angle, eight returns 26-30 cm apart, whose total least-squares line leaves its
// fourth return 4.2 cm off. That refit's run is too short for a line, and the line reported
// with the eight returns was that refit all the same.
TEST(ReferenceLines, EveryLineHoldsItsRun) {
  const std::vector<double> ranges = {4.87, 4.87, 4.58, 4.9,  4.9,  4.9,  4.91, 4.92, 4.94, 4.95,
                                      4.97, 4.98, 4.73, 4.47, 4.18, 3.93, 3.93, 3.77, 3.59, 3.41,
                                      3,    2.88, 2.76, 2.64, 2.64, 2.64, 2.67, 2.65};
  constexpr int kFirstBeam = 86;
  std::vector<Ref_point> points;
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    const int beam = kFirstBeam + static_cast<int>(i);
    const double a = (beam - 90) * kPi / 180;
    points.push_back({ranges[i] * std::cos(a), ranges[i] * std::sin(a), beam, a});
  }
  const Ref_settings settings;
  const std::vector<Ref_segment> lines = reference_lines(points, settings);
  ASSERT_FALSE(lines.empty());
  bool grazing_wall = false;
  for (const Ref_segment& l : lines) {
    const double n = std::hypot(l.x2 - l.x1, l.y2 - l.y1);
    for (const Ref_point& p : points) {
      if (p.beam < l.first_beam || p.beam > l.last_beam) continue;
      EXPECT_LE(std::abs((p.x - l.x1) * (l.y2 - l.y1) - (p.y - l.y1) * (l.x2 - l.x1)) / n,
                settings.inlier_distance)
          << "beam " << p.beam << " of the line over beams " << l.first_beam << "-" << l.last_beam;
    }
    grazing_wall = grazing_wall || (l.first_beam == 98 && l.last_beam == 105);
  }
  EXPECT_TRUE(grazing_wall);
}

}  // namespace
