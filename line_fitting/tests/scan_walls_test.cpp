// The scan front end on a synthetic room whose walls, corners, doorway and no-return run are
// known from the ray cast that made the scan.

#include "scan_walls.h"

#include <crng.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A Hokuyo-like scanner: 270 degrees in 1081 beams.
constexpr int kBeams = 1081;
constexpr double kAngleMin = -135.0 * kPi / 180.0;
constexpr double kIncrement = 0.25 * kPi / 180.0;
constexpr double kRangeMax = 30.0;
constexpr double kNoise = 0.005;  // m, one sigma

struct Wall {
  double x1, y1, x2, y2;
};

// Deterministic Gaussian noise (splitmix64 and Box-Muller).
class Noise {
 public:
  double gaussian() {
    // Centred in each step of 2^-53, so that log never sees 0.
    const double u1 = (static_cast<double>(rng_.next() >> 11) + 0.5) / 9007199254740992.0;
    const double u2 = (static_cast<double>(rng_.next() >> 11) + 0.5) / 9007199254740992.0;
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * kPi * u2);
  }

 private:
  Crng rng_{7};
};

// What each beam sees: the range and the wall it hit (-1 for nothing or a no-return).
struct Cast {
  std::vector<double> ranges;
  std::vector<int> wall;
};

Cast cast(const std::vector<Wall>& walls, Noise& noise) {
  Cast c;
  for (int i = 0; i < kBeams; ++i) {
    const double a = kAngleMin + i * kIncrement;
    const double dx = std::cos(a), dy = std::sin(a);
    double best = kRangeMax;
    int hit = -1;
    for (std::size_t w = 0; w < walls.size(); ++w) {
      const Wall& s = walls[w];
      const double ex = s.x2 - s.x1, ey = s.y2 - s.y1;
      const double det = dx * -ey - dy * -ex;
      if (std::abs(det) < 1e-12) continue;
      const double t = (s.x1 * -ey - s.y1 * -ex) / det;  // along the beam
      const double u = (dx * s.y1 - dy * s.x1) / det;    // along the wall
      if (t > 0.0 && u >= 0.0 && u <= 1.0 && t < best) {
        best = t;
        hit = static_cast<int>(w);
      }
    }
    c.ranges.push_back(hit >= 0 ? best + kNoise * noise.gaussian() : kRangeMax);
    c.wall.push_back(hit);
  }
  return c;
}

// A wall as the scan shows it: a run of beams on one wall.
struct Expected {
  double x1, y1, x2, y2;
  double spacing;  // the larger gap between an end and its neighbouring return
};

// Runs of at least min_beams consecutive beams on one wall, with noise-free ends.
std::vector<Expected> visible_walls(const Cast& c, const std::vector<Wall>& walls, int min_beams) {
  std::vector<Expected> out;
  int start = 0;
  for (int i = 1; i <= kBeams; ++i) {
    if (i < kBeams && c.wall[i] == c.wall[start]) continue;
    const int w = c.wall[start];
    if (w >= 0 && i - start >= min_beams) {
      auto at = [&](int beam) {
        const Wall& s = walls[w];
        const double a = kAngleMin + beam * kIncrement;
        const double dx = std::cos(a), dy = std::sin(a);
        const double ex = s.x2 - s.x1, ey = s.y2 - s.y1;
        const double t = (s.x1 * -ey - s.y1 * -ex) / (dx * -ey - dy * -ex);
        return std::pair<double, double>(t * dx, t * dy);
      };
      const auto [x1, y1] = at(start);
      const auto [x2, y2] = at(i - 1);
      const auto [nx1, ny1] = at(start + 1);
      const auto [nx2, ny2] = at(i - 2);
      out.push_back({x1, y1, x2, y2,
                     std::max(std::hypot(nx1 - x1, ny1 - y1), std::hypot(nx2 - x2, ny2 - y2))});
    }
    start = i;
  }
  return out;
}

std::vector<Wall> rotated(std::vector<Wall> walls, double theta) {
  const double c = std::cos(theta), s = std::sin(theta);
  for (Wall& w : walls) {
    const Wall r{c * w.x1 - s * w.y1, s * w.x1 + c * w.y1, c * w.x2 - s * w.y2,
                 s * w.x2 + c * w.y2};
    w = r;
  }
  return walls;
}

// A 6 m x 5.5 m room around the sensor, with a 0.8 m doorway in the wall ahead and a wall
// 3 m behind the doorway.
std::vector<Wall> room() {
  return {
      {4.0, -3.0, 4.0, -0.2},   // ahead, across the heading, right of the doorway
      {4.0, 0.6, 4.0, 2.5},     // ahead, left of the doorway
      {4.0, 2.5, -2.0, 2.5},    // left
      {-2.0, 2.5, -2.0, -3.0},  // behind
      {-2.0, -3.0, 4.0, -3.0},  // right
      {7.0, -1.0, 7.0, 1.5},    // seen through the doorway
  };
}

double end_error(const Swall_segment& s, const Expected& e) {
  const double same =
      std::max(std::hypot(s.x1 - e.x1, s.y1 - e.y1), std::hypot(s.x2 - e.x2, s.y2 - e.y2));
  const double swapped =
      std::max(std::hypot(s.x1 - e.x2, s.y1 - e.y2), std::hypot(s.x2 - e.x1, s.y2 - e.y1));
  return std::min(same, swapped);
}

// Each visible wall is one segment with both ends in place, and there is no other segment
// (none bridges the doorway or the no-return run). An end may lose the return it shares with
// the neighbouring wall, so it is allowed one point spacing beyond the tolerance.
void expect_walls(const Sscan_walls& found, const std::vector<Wall>& walls,
                  const std::vector<Expected>& expected, double base_tolerance) {
  for (const Expected& e : expected) {
    const double tolerance = base_tolerance + e.spacing;
    double best = INFINITY;
    std::size_t at = 0;
    for (std::size_t k = 0; k < found.segments.size(); ++k) {
      const double d = end_error(found.segments[k], e);
      if (d < best) {
        best = d;
        at = k;
      }
    }
    EXPECT_LE(best, tolerance) << "wall (" << e.x1 << ", " << e.y1 << ")-(" << e.x2 << ", " << e.y2
                               << ")";
    if (best <= tolerance) {
      EXPECT_LE(found.segments[at].rms, 2 * kNoise);
      EXPECT_GE(found.segments[at].inliers, 5);
    }
  }
  // Whatever else is found (short pieces at the field of view's edge) lies on one wall.
  for (const Swall_segment& s : found.segments) {
    bool on_one = false;
    for (const Wall& w : walls) {
      auto off = [&](double x, double y) {
        const double ex = w.x2 - w.x1, ey = w.y2 - w.y1, len = std::hypot(ex, ey);
        const double u = std::clamp(((x - w.x1) * ex + (y - w.y1) * ey) / len, 0.0, len);
        return std::hypot(w.x1 + u * ex / len - x, w.y1 + u * ey / len - y);
      };
      on_one = on_one || (off(s.x1, s.y1) <= 0.03 && off(s.x2, s.y2) <= 0.03);
    }
    EXPECT_TRUE(on_one) << "segment (" << s.x1 << ", " << s.y1 << ")-(" << s.x2 << ", " << s.y2
                        << ") bridges two walls";
  }
}

// The room turned through every orientation: walls across the heading, along it and at
// every angle between must all be found, with the room's visible corners.
TEST(ScanWalls, RoomAtEveryOrientation) {
  for (int degrees = 0; degrees < 360; degrees += 15) {
    SCOPED_TRACE(testing::Message() << "room turned by " << degrees << " degrees");
    const double theta = degrees * kPi / 180.0;
    const std::vector<Wall> walls = rotated(room(), theta);
    Noise noise;
    const Cast c = cast(walls, noise);
    Cscan_walls front;
    const Sscan_walls& found = front.extract(c.ranges, kAngleMin, kIncrement, kRangeMax);
    // Runs shorter than this are clipped by the field of view to a few points.
    expect_walls(found, walls, visible_walls(c, walls, 20), 0.025);

    // The four room corners, each seen when both its walls are seen up to it.
    const std::vector<std::pair<double, double>> corners = {
        {4.0, 2.5}, {-2.0, 2.5}, {-2.0, -3.0}, {4.0, -3.0}};
    for (const Swall_corner& k : found.corners) {
      double best = INFINITY;
      for (const auto& [x, y] : corners) {
        const double rx = std::cos(theta) * x - std::sin(theta) * y;
        const double ry = std::sin(theta) * x + std::cos(theta) * y;
        best = std::min(best, std::hypot(k.x - rx, k.y - ry));
      }
      EXPECT_LE(best, 0.02) << "corner at (" << k.x << ", " << k.y << ")";
      EXPECT_NEAR(k.angle_deg, 90.0, 1.0);
    }
    EXPECT_GE(found.corners.size(), 1u);
  }
}

// A run of no-returns across a wall cuts it; fewer missing beams than max_missing_beams do
// not.
TEST(ScanWalls, NoReturnRunCutsTheWall) {
  const std::vector<Wall> walls = room();
  Noise noise;
  Cast c = cast(walls, noise);
  // Beams 600-639 look at the left half of the wall ahead.
  for (int i = 600; i < 640; ++i) {
    ASSERT_EQ(c.wall[i], 1);
    c.ranges[i] = i % 2 ? kNaN : kRangeMax;
    c.wall[i] = -1;
  }
  // Two missing beams inside the right wall.
  c.ranges[150] = kNaN;
  c.ranges[151] = 0.0;
  Sscan_walls_params params;
  params.max_missing_beams = 2;
  Cscan_walls front(params);
  const Sscan_walls& found = front.extract(c.ranges, kAngleMin, kIncrement, kRangeMax);
  c.wall[150] = c.wall[151] = c.wall[149];  // expected: the right wall stays whole
  expect_walls(found, walls, visible_walls(c, walls, 20), 0.025);
}

// A return off the wall ends the wall's inlier run: the wall is reported as its two runs,
// neither bridging the return, unless max_missing_beams lets the run step over it.
TEST(ScanWalls, ReturnOffTheWallEndsTheRun) {
  Noise noise;
  Cast c = cast({{3.0, -4.0, 3.0, 4.0}}, noise);
  const int off = 540;  // straight ahead
  c.ranges[off] += 0.3;
  for (const int missing : {0, 1}) {
    SCOPED_TRACE(testing::Message() << "max_missing_beams " << missing);
    Sscan_walls_params params;
    params.max_missing_beams = missing;
    Cscan_walls front(params);
    const Sscan_walls& found = front.extract(c.ranges, kAngleMin, kIncrement, kRangeMax);
    ASSERT_EQ(found.segments.size(), missing == 0 ? 2u : 1u);
    for (const Swall_segment& s : found.segments) {
      EXPECT_NEAR(s.x1, 3.0, 0.02);
      EXPECT_NEAR(s.x2, 3.0, 0.02);
    }
    if (missing == 0) {
      // The two runs end at the beams beside the one off the wall.
      EXPECT_NEAR(found.segments[0].y2, 3.0 * std::tan(kAngleMin + (off - 1) * kIncrement), 0.01);
      EXPECT_NEAR(found.segments[1].y1, 3.0 * std::tan(kAngleMin + (off + 1) * kIncrement), 0.01);
    }
  }
}

// Ordered points in the sensor frame give what the ranges give.
TEST(ScanWalls, PointsInputMatchesRanges) {
  const std::vector<Wall> walls = rotated(room(), 0.3);
  Noise noise;
  const Cast c = cast(walls, noise);
  std::vector<Cpoint> points;
  for (int i = 0; i < kBeams; ++i) {
    const double a = kAngleMin + i * kIncrement;
    if (c.ranges[i] >= kRangeMax)
      points.emplace_back(kNaN, kNaN);
    else
      points.emplace_back(c.ranges[i] * std::cos(a), c.ranges[i] * std::sin(a));
  }
  Cscan_walls from_ranges, from_points;
  const Sscan_walls& a = from_ranges.extract(c.ranges, kAngleMin, kIncrement, kRangeMax);
  const Sscan_walls& b = from_points.extract(points);
  ASSERT_EQ(a.segments.size(), b.segments.size());
  for (std::size_t k = 0; k < a.segments.size(); ++k) {
    EXPECT_NEAR(a.segments[k].x1, b.segments[k].x1, 1e-9);
    EXPECT_NEAR(a.segments[k].y2, b.segments[k].y2, 1e-9);
    EXPECT_EQ(a.segments[k].inliers, b.segments[k].inliers);
  }
  EXPECT_EQ(a.corners.size(), b.corners.size());
}

TEST(ScanWalls, DegenerateScansGiveNothing) {
  Cscan_walls front;
  const std::vector<std::vector<double>> scans = {
      {},
      std::vector<double>(50, kNaN),
      std::vector<double>(50, kRangeMax),
      {1.0},
      std::vector<double>(50, 1.0),  // an arc: no straight piece of 5 points beyond 2 cm
      {1.0, -1.0, 0.0, std::numeric_limits<double>::infinity(), 2.0}};
  for (const std::vector<double>& r : scans) {
    const Sscan_walls& found = front.extract(r, 0.0, 0.5, kRangeMax);
    EXPECT_TRUE(found.segments.empty());
    EXPECT_TRUE(found.corners.empty());
    EXPECT_EQ(front.classify_longest(), Ckinkfit::Line_unknown);
  }
  // Unusable angles: nothing, not a crash.
  EXPECT_TRUE(front.extract({1.0, 1.0, 1.0}, kNaN, 0.01, kRangeMax).segments.empty());
  EXPECT_TRUE(front.extract(std::vector<Cpoint>(10, Cpoint(kNaN, 1.0))).segments.empty());
}

// The fitter's classification of the longest wall and its corner partner.
TEST(ScanWalls, ClassifiesTheLongestWall) {
  Noise noise;
  Cscan_walls front;
  const Cast corner = cast({{3.0, -4.0, 3.0, 2.0}, {3.0, 2.0, -1.0, 2.0}}, noise);
  front.extract(corner.ranges, kAngleMin, kIncrement, kRangeMax);
  ASSERT_EQ(front.result().corners.size(), 1u);
  EXPECT_EQ(front.classify_longest(), Ckinkfit::Two_lines);
  const Cast straight = cast({{3.0, -4.0, 3.0, 2.0}}, noise);
  front.extract(straight.ranges, kAngleMin, kIncrement, kRangeMax);
  EXPECT_EQ(front.classify_longest(), Ckinkfit::One_line);
}

TEST(ScanWalls, RefusesSettingsOutOfRange) {
  const struct {
    const char* name;
    double value;
  } bad[] = {{"split_distance", 0.0},   {"inlier_distance", -0.01}, {"jump_angle", 2.0},
             {"range_noise", kNaN},     {"min_points", 1},          {"corner_min_angle", 2.7},
             {"corner_max_angle", 3.2}, {"fitter_noise", 0.0},      {"max_missing_beams", -1}};
  for (const auto& b : bad) {
    Sscan_walls_params p;
    ASSERT_TRUE(set_scan_walls_param(p, b.name, b.value)) << b.name;
    EXPECT_THROW(Cscan_walls{p}, std::invalid_argument) << b.name << " = " << b.value;
  }
  Sscan_walls_params p;
  EXPECT_FALSE(set_scan_walls_param(p, "min_points", 2.5));
  EXPECT_FALSE(set_scan_walls_param(p, "no_such_setting", 1.0));
  EXPECT_TRUE(set_scan_walls_param(p, "min_points", 7));
  EXPECT_EQ(p.min_points, 7);
}

}  // namespace

// A wall of a real scan (Intel Research Lab, 1 degree beams from -90 degrees) whose far end
// curves off gradually: the refitted line must still hold the returns the wall reports as
// its ends, or the wall's extent overshoots by a beam step (20 cm at that grazing angle).
TEST(ScanWalls, EndsLieOnTheReportedLine) {
  const std::vector<double> ranges = {
      0.97, 0.97, 0.97, 0.97, 0.97, 0.98, 0.97, 0.98, 0.98, 0.99, 1,    1,    1.01, 1.01, 1.02,
      1.02, 1.03, 1.03, 1.03, 1.03, 1.04, 1.05, 1.06, 1.07, 1.08, 1.08, 1.09, 1.11, 1.12, 1.14,
      1.14, 1.17, 1.17, 1.18, 1.2,  1.22, 1.24, 1.26, 1.27, 1.3,  1.33, 1.34, 1.37, 1.38, 1.41,
      1.44, 1.48, 1.51, 1.54, 1.58, 1.62, 1.66, 1.7,  1.74, 1.8,  1.84, 1.9,  1.96, 2.03, 2.11,
      2.19, 2.29, 2.37, 2.49, 2.6,  2.74, 2.92, 3.13, 3.38, 3.62, 4.24, 8.49};
  const Sscan_walls_params params;
  Cscan_walls front(params);
  const Sscan_walls& found = front.extract(ranges, -kPi / 2, kPi / 180, 80.0);
  ASSERT_FALSE(found.segments.empty());
  for (const Swall_segment& s : found.segments) {
    const double n = std::hypot(s.x2 - s.x1, s.y2 - s.y1);
    for (const std::size_t end : {s.first, s.last}) {
      const Cpoint& q = front.points()[end];
      EXPECT_LE(std::abs((q.x - s.x1) * (s.y2 - s.y1) - (q.y - s.y1) * (s.x2 - s.x1)) / n,
                params.inlier_distance)
          << "return " << end;
    }
  }
}

// Two walls of a real scan (MIT CSAIL, 0.5 degree beams) meeting at a bend of about 7
// degrees, well below a corner: beams 70-74 of the excerpt lie within a centimetre of the
// long wall's line and are its returns, although the split at the bend first gave them to
// the short wall (whose line, drawn through them, then lay nearer).
TEST(ScanWalls, ShallowBendReturnsOnTheLongerWallsLine) {
  const std::vector<double> ranges = {
      1.70, 1.72, 1.74, 1.76, 1.78, 1.81, 1.83, 1.85, 1.87, 1.90, 1.92, 11.96, 11.95, 8.68, 8.67,
      8.11, 8.02, 7.97, 7.95, 7.89, 7.87, 7.81, 7.79, 7.74, 7.72, 7.67, 7.65,  7.59,  7.58, 7.54,
      7.52, 7.47, 7.46, 7.41, 7.40, 7.36, 7.35, 7.31, 7.30, 7.27, 7.26, 7.23,  7.22,  7.18, 7.17,
      7.15, 7.14, 7.11, 7.10, 7.07, 7.07, 7.03, 7.03, 7.01, 7.01, 6.98, 6.98,  6.97,  6.97, 6.94,
      6.94, 6.91, 6.92, 6.90, 6.90, 6.88, 6.88, 6.87, 6.87, 6.86, 6.87, 6.85,  6.86,  6.84, 6.85,
      6.92, 6.95, 6.94, 6.97, 6.96, 7.00, 6.98, 7.00, 7.00, 7.01, 7.00, 7.00,  6.95,  6.96, 6.93,
      6.88, 6.87, 5.26, 4.83, 4.54, 4.25, 4.04, 3.81, 3.64, 3.45, 3.31};
  constexpr double kStep = 0.008727;  // rad
  const double angle_min = -1.570796 + 100 * kStep;
  const Sscan_walls_params params;
  Cscan_walls front(params);
  const Sscan_walls& found = front.extract(ranges, angle_min, kStep, 80.0);
  const auto longest = std::max_element(
      found.segments.begin(), found.segments.end(),
      [](const Swall_segment& a, const Swall_segment& b) { return a.length() < b.length(); });
  ASSERT_NE(longest, found.segments.end());
  EXPECT_EQ(longest->first, 15u);
  EXPECT_EQ(longest->last, 74u);
  // The short wall goes on from the next return, at its own angle.
  ASSERT_NE(longest + 1, found.segments.end());
  const Swall_segment& next = *(longest + 1);
  EXPECT_EQ(next.first, 75u);
  const double bend =
      std::abs(std::remainder(std::atan2(next.y2 - next.y1, next.x2 - next.x1) -
                                  std::atan2(longest->y2 - longest->y1, longest->x2 - longest->x1),
                              kPi));
  EXPECT_GT(bend, 3.0 * kPi / 180);
  EXPECT_LT(bend, 12.0 * kPi / 180);
}

// A straight wall of a real scan (MIT CSAIL, 0.5 degree beams) seen at a grazing angle,
// its far end noisy: the split first cut its first eight returns off as a wall 1.4 degrees
// apart. The line through both holds every return within inlier_distance, so it is one
// wall, from the excerpt's return 14 to 131.
TEST(ScanWalls, NeighboursOnOneLineAreOneWall) {
  const std::vector<double> ranges = {
      2.79, 2.77, 3.04, 3.02, 3.28, 3.28, 3.57, 3.55, 4.03, 4.00, 4.59, 4.54, 5.38, 5.36, 5.35,
      5.38, 5.25, 5.27, 5.15, 5.17, 5.05, 5.07, 4.93, 4.95, 4.84, 4.86, 4.76, 4.77, 4.68, 4.69,
      4.60, 4.62, 4.52, 4.54, 4.46, 4.47, 4.41, 4.42, 4.34, 4.36, 4.28, 4.29, 4.23, 4.24, 4.17,
      4.19, 4.11, 4.13, 4.07, 4.08, 4.01, 4.04, 3.99, 3.99, 3.94, 3.96, 3.90, 3.92, 3.87, 3.88,
      3.83, 3.84, 3.79, 3.81, 3.76, 3.77, 3.71, 3.74, 3.68, 3.69, 3.66, 3.67, 3.64, 3.64, 3.61,
      3.62, 3.60, 3.61, 3.58, 3.59, 3.56, 3.57, 3.54, 3.55, 3.52, 3.53, 3.51, 3.52, 3.49, 3.50,
      3.48, 3.49, 3.47, 3.48, 3.46, 3.46, 3.46, 3.45, 3.44, 3.45, 3.43, 3.44, 3.42, 3.43, 3.41,
      3.43, 3.40, 3.42, 3.40, 3.41, 3.40, 3.41, 3.39, 3.41, 3.39, 3.41, 3.39, 3.41, 3.40, 3.41,
      3.40, 3.41, 3.40, 3.41, 3.40, 3.42, 3.41, 3.42, 3.41, 3.43, 3.41, 3.43, 3.26, 3.22, 3.14,
      3.15, 3.14, 3.15, 3.14, 3.15, 3.16};
  constexpr double kStep = 0.008727;  // rad
  const double angle_min = -1.570796 + 125 * kStep;
  Cscan_walls front;
  const Sscan_walls& found = front.extract(ranges, angle_min, kStep, 80.0);
  const auto wall = std::find_if(found.segments.begin(), found.segments.end(),
                                 [](const Swall_segment& s) { return s.last >= 100; });
  ASSERT_NE(wall, found.segments.end());
  EXPECT_EQ(wall->first, 14u);
  EXPECT_EQ(wall->last, 131u);
}

// A wall of a real scan (Intel Research Lab, 1 degree beams) 10 m away, seven returns
// 17 cm apart, with two returns 60 cm nearer just after it: two are too few to split the
// contour, and the line fitted through all of them held only three returns, so the wall was
// lost. Fitted on the returns near the contour's chord it is found, on its seven returns.
TEST(ScanWalls, TwoReturnsOffAPieceDoNotLoseItsWall) {
  const std::vector<double> ranges = {2.56,  2.6,  2.67,  10.64, 10.55, 9.71,  9.64, 9.59,
                                      81.83, 8.82, 10.23, 10.18, 10.12, 10.04, 9.99, 9.95,
                                      9.91,  9.28, 9.27,  9.79,  9.78,  7.35,  6.98, 6.97};
  Cscan_walls front;
  const Sscan_walls& found = front.extract(ranges, (101 - 90) * kPi / 180, kPi / 180, 80.0);
  // The no-return at 81.83 m leaves out one point: the wall's returns 10-16 are points 9-15.
  const bool wall =
      std::any_of(found.segments.begin(), found.segments.end(),
                  [](const Swall_segment& s) { return s.first == 9 && s.last == 15; });
  EXPECT_TRUE(wall);
}
