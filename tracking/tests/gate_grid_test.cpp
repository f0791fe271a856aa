/*
 * Checks a search that skips detections far from a prediction without losing one that matters. The
 * first tests take gate_box() alone: its box must hold each sampled detection that passes
 * cov_dist(), and must open to the whole plane for inputs that give no usable box. The later ones
 * build a Cgate_grid and compare visit_open() and find_closed() with a plain loop over the list,
 * where the visiting callback decides which detections turn from open to closed. A grid has to be
 * built before it is searched, and closings carry over from one box to the next.
 */
#include "gate_grid.h"

#include <crng.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Edges count as inside, since a detection exactly on the box's border must still be met. A NaN
// coordinate fails the comparisons and so lies in no box.
bool inside(const Cgate_grid::Sbox& box, double x, double y) {
  return box.x_min <= x && x <= box.x_max && box.y_min <= y && y <= box.y_max;
}

Spose_cov prediction(double x, double y, double xx, double yy, double xy) {
  return Spose_cov(x, y, 0.0, 0.0, 0.0, 0.0, xx, yy, xy);
}

// Every detection that passes the gate lies in the box, down to the last rounding: the
// candidates are sampled on and just inside the ellipse, where the box is tightest.
TEST(GateBox, HoldsEveryDetectionThatPassesTheGate) {
  Crng random(7);
  const double gates[] = {0.3, 1.0, 2.0, 150.0};
  const double centres[] = {0.0, -3.5, 1e6, -4e12};
  int passed = 0;
  for (int trial = 0; trial < 4000; ++trial) {
    const double gate = gates[trial % 4];
    // The gate is tied to cx, while cy moves on every fourth trial, so 16 trials run through all
    // pairs of centres. Near 4e12 neighbouring doubles are about 0.0005 apart, which makes the
    // rounding of x and y large enough to push a point over a box computed too tightly.
    const double cx = centres[trial % 4], cy = centres[(trial / 4) % 4];
    // Uniform in the exponent, so variances from about 0.0003 to 403 come up evenly by order of
    // magnitude, and long thin ellipses occur as well as round ones.
    const double xx = std::exp(random.uniform(-8.0, 6.0));
    const double yy = std::exp(random.uniform(-8.0, 6.0));
    // Correlation up to where the box is still given (det / (sxx syy) >= 1e-6).
    const double rho = random.uniform(-0.9999994, 0.9999994);
    const double sxx = xx + 0.1, syy = yy + 0.1;
    const double xy = rho * std::sqrt(sxx * syy);
    const Spose_cov p = prediction(cx, cy, xx, yy, xy);
    const Cgate_grid::Sbox box = Cgate_grid::gate_box(p, 1.0, gate);
    // An unbounded box would hold any point and let the checks below pass without testing
    // anything.
    ASSERT_TRUE(std::isfinite(box.x_min) && std::isfinite(box.y_max)) << trial;
    // Points d = gate * s * L u for |u| = 1, L the Cholesky factor of S: on the ellipse
    // for s = 1.
    const double l11 = std::sqrt(sxx), l21 = xy / l11, l22 = std::sqrt(syy - l21 * l21);
    for (int k = 0; k < 16; ++k) {
      const double angle = random.uniform(0.0, 6.283185307179586);
      // The first eight samples run from exactly on the ellipse (k = 0) to 7e-12 of its radius
      // inside (k = 7); the other eight fall anywhere within it.
      const double s = k < 8 ? 1.0 - 1e-12 * k : random.uniform(0.0, 1.0);
      const double ux = std::cos(angle), uy = std::sin(angle);
      const double x = cx + gate * s * l11 * ux;
      const double y = cy + gate * s * (l21 * ux + l22 * uy);
      const Spose_cov detection(x, y, 0.0, 0.0, 0.0, 0.0, 1.0, 1.0, 0.0);
      // On the edge, rounding decides whether a sample passes, so cov_dist() itself is asked
      // instead of trusting s. The negated form also skips a NaN distance.
      if (!(p.cov_dist(detection) < gate)) continue;
      ++passed;
      ASSERT_TRUE(inside(box, x, y)) << "trial " << trial << " k " << k;
    }
  }
  // Of the 64000 samples enough must have passed, or the loop would have proved little.
  EXPECT_GT(passed, 20000);
}

// In the nearly singular case the variances become 1.1 each, as in the sampling test, and the
// correlation 1 - 1e-8. The determinant ratio is then about 2e-8, below the 1e-6 at which a box is
// still given.
TEST(GateBox, IsUnboundedWhereABoxWouldNotBeSafe) {
  const struct {
    const char* name;
    Spose_cov predicted;
    double gate;
  } cases[] = {
      {"NaN position", prediction(kNaN, 0.0, 1.0, 1.0, 0.0), 1.0},
      {"infinite position", prediction(0.0, kInf, 1.0, 1.0, 0.0), 1.0},
      {"NaN covariance", prediction(0.0, 0.0, kNaN, 1.0, 0.0), 1.0},
      {"infinite covariance", prediction(0.0, 0.0, kInf, 1.0, 0.0), 1.0},
      {"negative variance", prediction(0.0, 0.0, -5.0, 1.0, 0.0), 1.0},
      {"nearly singular", prediction(0.0, 0.0, 1.0, 1.0, 1.1 * (1.0 - 1e-8)), 1.0},
      {"infinite gate", prediction(0.0, 0.0, 1.0, 1.0, 0.0), kInf},
  };
  for (const auto& c : cases) {
    const Cgate_grid::Sbox box = Cgate_grid::gate_box(c.predicted, 1.0, c.gate);
    EXPECT_EQ(box.x_min, -kInf) << c.name;
    EXPECT_EQ(box.x_max, kInf) << c.name;
    EXPECT_EQ(box.y_min, -kInf) << c.name;
    EXPECT_EQ(box.y_max, kInf) << c.name;
  }
}

std::vector<Sdetection> scatter(Crng& random, std::size_t n, double spread) {
  std::vector<Sdetection> detections;
  for (std::size_t i = 0; i < n; ++i) {
    detections.emplace_back(random.uniform(-spread, spread), random.uniform(-spread, spread), 0.0,
                            0, 0.0);
  }
  return detections;
}

// Visits of the open and finds of the closed detections against a scan of the whole list,
// through a sequence of boxes that close what they visit now and then.
void expect_like_brute_force(const std::vector<Sdetection>& detections, double cell,
                             const std::vector<Cgate_grid::Sbox>& boxes, const char* name) {
  Cgate_grid grid;
  grid.build(detections, cell);
  std::vector<bool> closed(detections.size(), false);
  for (std::size_t b = 0; b < boxes.size(); ++b) {
    const Cgate_grid::Sbox& box = boxes[b];
    // The callback changes closed during the visit, but whether a detection was due a visit
    // depends on its state before it.
    const std::vector<bool> closed_before = closed;
    std::vector<int> visits(detections.size(), 0);
    grid.visit_open(box, [&](std::size_t i) {
      ++visits[i];
      // Box 0 closes detections 0, 3, 6 and so on among those it visits, box 1 closes 2, 5, 8.
      // Shifting with b leaves a mix of open and closed ones for later boxes.
      const bool close = (i + b) % 3 == 0;
      if (close) closed[i] = true;
      return close;
    });
    std::vector<int> finds(detections.size(), 0);
    // Runs after the visit, so detections closed by this same box must already be found. Returning
    // false keeps the search going through the rest.
    grid.find_closed(box, [&](std::size_t i) {
      ++finds[i];
      return false;
    });
    for (std::size_t i = 0; i < detections.size(); ++i) {
      const double x = detections[i].x, y = detections[i].y;
      // Such a position belongs to no cell and must not be met, not even by the box that covers
      // the whole plane.
      if (!(std::isfinite(x) && std::isfinite(y))) {
        ASSERT_EQ(visits[i] + finds[i], 0) << name << " detection " << i;
        continue;
      }
      // Met outside the box is allowed (its cell reaches into it); missed inside is not.
      ASSERT_LE(visits[i], closed_before[i] ? 0 : 1) << name << " box " << b << " det " << i;
      ASSERT_LE(finds[i], closed[i] ? 1 : 0) << name << " box " << b << " det " << i;
      if (inside(box, x, y)) {
        ASSERT_EQ(visits[i], closed_before[i] ? 0 : 1) << name << " box " << b << " det " << i;
        ASSERT_EQ(finds[i], closed[i] ? 1 : 0) << name << " box " << b << " det " << i;
      }
    }
  }
}

TEST(GateGrid, MeetsEveryDetectionInTheBoxOnceOpenOrClosed) {
  Crng random(11);
  std::vector<Cgate_grid::Sbox> boxes;
  for (int b = 0; b < 60; ++b) {
    const double x = random.uniform(-60.0, 60.0), y = random.uniform(-60.0, 60.0);
    const double rx = random.uniform(0.0, 8.0), ry = random.uniform(0.0, 8.0);
    boxes.push_back({x - rx, x + rx, y - ry, y + ry});
  }
  // Unbounded sides, as gate_box() gives them, must work in the search too, on all four sides or
  // only on some.
  boxes.push_back({-kInf, kInf, -kInf, kInf});
  boxes.push_back({-kInf, 0.0, 3.0, kInf});

  std::vector<Sdetection> with_bad = scatter(random, 400, 50.0);
  with_bad[3].x = kNaN;
  with_bad[10].y = kInf;
  with_bad[11].x = -kInf;
  with_bad[12] = with_bad[13];  // the same position twice

  std::vector<Sdetection> far_apart = scatter(random, 50, 50.0);
  far_apart[0].x = 1e300;
  far_apart[1].x = -1e300;  // the extent overflows to infinity
  far_apart[2].y = 1e308;

  // All positions are equal, so the extent is zero in both directions.
  std::vector<Sdetection> one_place(100, Sdetection(2.0, -1.0, 0.0, 0, 0.0));

  const struct {
    const char* name;
    const std::vector<Sdetection>* detections;
    double cell;
  } cases[] = {
      {"gate-wide cells", &with_bad, 2.0},
      {"cells far smaller than the scan allows", &with_bad, 1e-9},
      {"one cell from a huge size", &with_bad, 1e9},
      {"no cell size", &with_bad, 0.0},
      {"NaN cell size", &with_bad, kNaN},
      {"extent beyond doubles", &far_apart, 1.0},
      {"all at one place", &one_place, 1.0},
  };
  for (const auto& c : cases) expect_like_brute_force(*c.detections, c.cell, boxes, c.name);
}

// The same grid is rebuilt for an empty list and for one with only a NaN position, and neither may
// leave anything to meet.
TEST(GateGrid, HandlesScansWithoutUsableDetections) {
  Cgate_grid grid;
  const Cgate_grid::Sbox everywhere{-kInf, kInf, -kInf, kInf};
  for (const std::vector<Sdetection>& detections :
       {std::vector<Sdetection>{}, std::vector<Sdetection>{Sdetection(kNaN, kNaN, 0.0, 0, 0.0)}}) {
    grid.build(detections, 1.0);
    int met = 0;
    grid.visit_open(everywhere, [&](std::size_t) { return ++met, false; });
    // This callback would accept whatever it is given, so a false result means that nothing was
    // offered.
    EXPECT_FALSE(grid.find_closed(everywhere, [&](std::size_t) { return ++met, true; }));
    EXPECT_EQ(met, 0);
  }
}

}  // namespace
