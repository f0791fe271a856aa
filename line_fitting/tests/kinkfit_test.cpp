#include "kinkfit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Scan = std::vector<Cpoint>;

constexpr double kNoise = 0.05;
constexpr double kTol = 1e-9;
// Written into every output beforehand, to see which ones a call leaves alone.
constexpr double kUntouched = -123.0;

// 11 points on y = 0.5x + 2 (x = 0.1 .. 1.1), then 8 on y = -2x + 5
// (x = 1.2 .. 1.9); (1.2, 2.6) lies on both lines. From the fourth wall point
// on, the wall points are pushed alternately down and up by wall_noise.
Scan corner_scan(double wall_noise = 0.0) {
  const double first[] = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0, 1.1};
  const double wall[] = {1.2, 1.3, 1.4, 1.5, 1.6, 1.7, 1.8, 1.9};
  Scan scan;
  for (double x : first) scan.emplace_back(x, 0.5 * x + 2);
  for (int i = 0; i < 8; ++i) {
    const double push = i < 2 ? 0.0 : (i % 2 ? wall_noise : -wall_noise);
    scan.emplace_back(wall[i], -2 * wall[i] + 5 + push);
  }
  return scan;
}

// Twenty points at x = 0.1 .. 2.0 on y = slope*x + intercept.
Scan line_scan(double slope, double intercept) {
  Scan scan;
  for (int i = 1; i <= 20; ++i) {
    const double x = 0.1 * i;
    scan.emplace_back(x, slope * x + intercept);
  }
  return scan;
}

Scan join(Scan a, const Scan& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// NaN-aware expectation: a NaN expected value wants a NaN, an infinite one
// wants any non-finite value, otherwise the value to kTol.
void expect_value(double expected, double actual, const char* what) {
  if (std::isnan(expected)) {
    EXPECT_TRUE(std::isnan(actual)) << what << " = " << actual;
  } else if (std::isinf(expected)) {
    EXPECT_FALSE(std::isfinite(actual)) << what << " = " << actual;
  } else {
    EXPECT_NEAR(expected, actual, kTol) << what;
  }
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// ---------------------------------------------------------------- one line

struct One_line_case {
  std::string name;
  Scan scan;
  double a, b, error;
};

void PrintTo(const One_line_case& c, std::ostream* os) { *os << c.name; }

class OneLineRegression : public ::testing::TestWithParam<One_line_case> {};

TEST_P(OneLineRegression, FitsIncludedPointsWithPerpendicularError) {
  const One_line_case& c = GetParam();
  Ckinkfit fit(kNoise);
  double a = kUntouched;
  double b = kUntouched;
  const double error = fit.one_line_regression(c.scan, a, b);
  expect_value(c.a, a, "a");
  expect_value(c.b, b, "b");
  expect_value(c.error, error, "error");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OneLineRegression,
    ::testing::Values(
        One_line_case{"ExactLine", {{1, 2}, {2, 4}, {3, 6}}, 2, 0, 0},
        // Horizontal fit: the perpendicular error equals the vertical one.
        One_line_case{"ZeroSlope", {{1, 0}, {2, 3}, {3, 0}}, 0, 1, 2.0},
        // Vertical residuals -1/3, 2/3, -1/3 scaled by cos 45 degrees.
        One_line_case{"PerpendicularNotVertical", {{1, 0}, {2, 2}, {3, 2}}, 1, -2.0 / 3, 1.0 / 9},
        // x == 0.0 leaves (0, 5) out, so m is 3 and the fit is exact.
        One_line_case{"PointAtXZeroLeftOut", {{0, 5}, {1, 3}, {2, 5}, {3, 7}}, 2, 1, 0},
        One_line_case{"AllAtYOneLeftOut", {{1, 1.0}, {2, 1.0}, {3, 1.0}}, kNaN, kNaN, kNaN},
        One_line_case{"EmptyScan", {}, kNaN, kNaN, kNaN},
        One_line_case{"SinglePoint", {{2, 3}}, kInf, kInf, kNaN},
        One_line_case{"NaNCoordinateIsIncluded", {{1, 2}, {2, 4}, {kNaN, 6}}, kNaN, kNaN, kNaN}),
    [](const auto& info) { return info.param.name; });

// --------------------------------------------------------------- two lines

struct Two_lines_case {
  std::string name;
  Scan scan;
  double a1, b1, a2, b2, error;
};

void PrintTo(const Two_lines_case& c, std::ostream* os) { *os << c.name; }

class TwoLinesRegression : public ::testing::TestWithParam<Two_lines_case> {};

TEST_P(TwoLinesRegression, ReportsLinesAndPooledError) {
  const Two_lines_case& c = GetParam();
  Ckinkfit fit(kNoise);
  double a1 = kUntouched, b1 = kUntouched, a2 = kUntouched, b2 = kUntouched;
  const double error = fit.two_lines_regression(c.scan, a1, b1, a2, b2);
  expect_value(c.a1, a1, "a1");
  expect_value(c.b1, b1, "b1");
  expect_value(c.a2, a2, "a2");
  expect_value(c.b2, b2, "b2");
  expect_value(c.error, error, "error");
}

// Horizontal lines keep every distance exact, so ties are real ties.
Scan horizontal(double y, int x_from, int x_to) {
  Scan scan;
  for (int x = x_from; x <= x_to; ++x) scan.emplace_back(x, y);
  return scan;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TwoLinesRegression,
    ::testing::Values(
        // Pass 0 groups 12 and 7 points, both refits are exact, pass 1 changes nothing.
        Two_lines_case{"Corner", corner_scan(), 0.5, 2, -2, 5, 0},
        // The halves fit y = 2 and y = -2; (2, 0) is 4 from both and must join
        // only the first group, which then fits y = 2 with error (1 + 4 + 1) / 3.
        Two_lines_case{"TieJoinsFirstGroupOnly",
                       {{1, 3}, {2, 0}, {3, 3}, {4, -2}, {5, -2}, {6, -2}},
                       0,
                       2,
                       0,
                       -2,
                       1.0},
        // Four wall points, then a point on the first line: it joins the first
        // group and both groups are exact.
        Two_lines_case{"PointOnFirstLineBeforeFifthWallPoint",
                       join(join(horizontal(2, 1, 6), horizontal(-2, 7, 10)), {{11, 2}}), 0, 2, 0,
                       -2, 0},
        // After five wall points the same kind of point goes to the second
        // group, whose refit error (0.957...) exceeds 0.009: second line zeroed,
        // pooled error 6 * 0.957... / 12.
        Two_lines_case{"PointOnFirstLineAfterFifthWallPoint",
                       join(join(horizontal(2, 1, 6), horizontal(-2, 7, 11)), {{12, 2}}), 0, 2, 0,
                       0, 0.47863247863247893},
        // Second group refit error 0.0077: kept.
        Two_lines_case{"SecondLineJustFitEnough", corner_scan(0.2), 0.5, 2, -1.7857142857143060,
                       4.657142857142891, 0.0028540291044297206},
        // Second group refit error 0.019: rejected, first line kept.
        Two_lines_case{"SecondLineTooNoisy", corner_scan(0.3), 0.5, 2, 0, 0, 0.00704591415056183},
        // Pass 1 changes the pooled error by only 3.3e-7 and ends the fit: the
        // lines are those that grouped pass 1, the error is that of its refit,
        // whose lines (a1 = 2.18421...) are not reported.
        Two_lines_case{"LinesLagErrorByOnePass",
                       {{0.5, -3.0}, {2.5, 1.5}, {1.5, -0.5}, {3.0, -0.5}, {3.5, -2.5}, {3.0, 2.5}},
                       2.1864406779661016,
                       -3.9745762711864403,
                       -4.0,
                       11.5,
                       0.0017100684027361128},
        // The groups swap back and forth until the twentieth pass (pass 19).
        Two_lines_case{"OscillationStopsAfterTwentyPasses",
                       {{4.0, 1.5}, {1.5, 1.5}, {1.0, -2.5}, {1.0, 0.0}, {2.5, -3.0}, {1.5, -0.5}},
                       0.8,
                       -1.7,
                       -1.1666666666666667,
                       0.75,
                       0.5889894419306185},
        // An empty first half gives NaN lines; no point joins a group afterwards.
        Two_lines_case{"SinglePoint", {{2, 3}}, kNaN, kNaN, kNaN, kNaN, kNaN},
        Two_lines_case{"EmptyScan", {}, kNaN, kNaN, kNaN, kNaN, kNaN}),
    [](const auto& info) { return info.param.name; });

// A scan whose pooled error climbs from 5.19 in pass 0 to 18.01 in pass 1.
// At half the size every error is a quarter (1.30 to 4.50), below the 7.0
// limit, and the fit carries on.
Scan rising_scan(double scale) {
  const double points[][2] = {{3, 0}, {7, -9}, {9, 0}, {6, -4}, {1, 5}, {6, -5}, {7, 7}};
  Scan scan;
  for (const auto& p : points) scan.emplace_back(scale * p[0], scale * p[1]);
  return scan;
}

TEST(TwoLinesRegressionRise, RiseAboveSevenReturnsLinesOfPreviousPass) {
  Ckinkfit fit(kNoise);
  const Scan scan = rising_scan(1.0);
  double h1a, h1b, h2a, h2b;
  fit.one_line_regression(Scan(scan.begin(), scan.begin() + 3), h1a, h1b);
  fit.one_line_regression(Scan(scan.begin() + 3, scan.end()), h2a, h2b);

  double a1, b1, a2, b2;
  const double error = fit.two_lines_regression(scan, a1, b1, a2, b2);
  // The lines of the initial halves, with the error of the pass that rose.
  EXPECT_DOUBLE_EQ(h1a, a1);
  EXPECT_DOUBLE_EQ(h1b, b1);
  EXPECT_DOUBLE_EQ(h2a, a2);
  EXPECT_DOUBLE_EQ(h2b, b2);
  EXPECT_NEAR(18.013787820758335, error, kTol);
}

TEST(TwoLinesRegressionRise, SmallerRiseKeepsRefining) {
  Ckinkfit fit(kNoise);
  double a1, b1, a2, b2;
  const double error = fit.two_lines_regression(rising_scan(0.5), a1, b1, a2, b2);
  EXPECT_NEAR(-2.0714285714285716, a1, kTol);
  EXPECT_NEAR(3.4642857142857144, b1, kTol);
  EXPECT_NEAR(-3.5, a2, kTol);
  EXPECT_NEAR(15.75, b2, kTol);
  EXPECT_NEAR(0.034233365477338504, error, kTol);
}

// ---------------------------------------------------------- classification

struct Classify_case {
  std::string name;
  Scan scan;
  Ckinkfit::linear_regression_result result;
  // Expected outputs; kUntouched where the call must not write.
  double a1, b1, a2, b2, error;
  double noise = kNoise;
};

void PrintTo(const Classify_case& c, std::ostream* os) { *os << c.name; }

class LinearRegression : public ::testing::TestWithParam<Classify_case> {};

TEST_P(LinearRegression, ClassifiesAndWritesOnlyItsOutputs) {
  const Classify_case& c = GetParam();
  Ckinkfit fit(c.noise);
  double a1 = kUntouched, b1 = kUntouched, a2 = kUntouched, b2 = kUntouched;
  double error = kUntouched;
  EXPECT_EQ(c.result, fit.linear_regression(c.scan, a1, b1, a2, b2, error));
  expect_value(c.a1, a1, "a1_f");
  expect_value(c.b1, b1, "b1_f");
  expect_value(c.a2, a2, "a2_f");
  expect_value(c.b2, b2, "b2_f");
  expect_value(c.error, error, "error");
}

constexpr double U = kUntouched;

INSTANTIATE_TEST_SUITE_P(
    Cases, LinearRegression,
    ::testing::Values(
        Classify_case{"SlopedLine", line_scan(0.3, 2), Ckinkfit::One_line, 0.3, 2, 0, 0, U},
        Classify_case{"FlatLine", line_scan(0, 2), Ckinkfit::One_line, 0, 2, 0, 0, U},
        Classify_case{"Corner", corner_scan(), Ckinkfit::Two_lines, 0.5, 2, -2, 5, 0},
        Classify_case{"NoisyWall", corner_scan(0.3), Ckinkfit::Line_partial, 0.5, 2, 0, 0, U},
        // A second wall fitted as exactly y = 0 reads as a rejected one.
        Classify_case{"SecondWallOnXAxis",
                      {{0.5, 2.5},
                       {1.0, 2.0},
                       {1.5, 1.5},
                       {2.0, 1.0},
                       {2.5, 0.5},
                       {3, 0},
                       {4, 0},
                       {5, 0},
                       {6, 0},
                       {7, 0},
                       {8, 0}},
                      Ckinkfit::Line_partial,
                      -1,
                      3,
                      0,
                      0,
                      U},
        // A horizontal second wall off the x axis is a real line.
        Classify_case{"HorizontalSecondWall",
                      {{0.5, 2.5},
                       {1.0, 2.0},
                       {1.5, 1.5},
                       {2.0, 1.0},
                       {2.5, 0.5},
                       {3, 0.5},
                       {4, 0.5},
                       {5, 0.5},
                       {6, 0.5},
                       {7, 0.5},
                       {8, 0.5}},
                      Ckinkfit::Two_lines,
                      -1,
                      3,
                      0,
                      0.5,
                      0},
        Classify_case{"EmptyScan", {}, Ckinkfit::Line_unknown, U, U, U, U, U},
        Classify_case{
            "AllBeyondRange", {{1, 4.0}, {2, 5}, {3, kNaN}}, Ckinkfit::Line_unknown, U, U, U, U, U},
        // The single-line error is NaN: no ordering with the two-line error.
        Classify_case{"AllAtXZero", {{0, 2}, {0, 3}}, Ckinkfit::Line_unknown, U, U, U, U, U},
        // y = 4.0 is beyond range, so the line stays exact.
        Classify_case{"PointAtRangeLimitDropped", join(line_scan(0, 2), {{3.0, 4.0}}),
                      Ckinkfit::One_line, 0, 2, 0, 0, U},
        // y = 3.999 takes part; it ends up alone in the second group, whose
        // NaN fit makes the two errors unordered.
        Classify_case{"PointJustInsideRangeKept", join(line_scan(0, 2), {{3.0, 3.999}}),
                      Ckinkfit::Line_unknown, U, U, U, U, U},
        // Within the noise level no two-line fit is tried.
        Classify_case{"CornerWithinNoise", corner_scan(), Ckinkfit::One_line, -0.3596491228070148,
                      2.4912280701754357, 0, 0, U, 1.0},
        // Without a two-line fit its error stays 10.0: a single-line error of
        // exactly 10.0 (squared residuals 25, 9, 9, 9, 4, 4 over 6) ties with it...
        Classify_case{"ErrorTiesUnrunTwoLineFit",
                      {{1, -10}, {2, -2}, {3, -2}, {4, -2}, {5, -7}, {6, -7}},
                      Ckinkfit::Line_unknown,
                      U,
                      U,
                      U,
                      U,
                      U,
                      10.0},
        // ...and one of 20.0 (squared residuals 25, 25, 0, 25, 25 over 5) loses
        // to it, leaving the untouched zero lines as a partial result.
        Classify_case{"ErrorAboveUnrunTwoLineFit",
                      {{1, 0}, {2, -10}, {3, -5}, {4, -10}, {5, 0}},
                      Ckinkfit::Line_partial,
                      0,
                      0,
                      0,
                      0,
                      U,
                      100.0}),
    [](const auto& info) { return info.param.name; });

TEST(Ckinkfit, KeepsNoiseLevelAndStoresScanCopy) {
  Ckinkfit fit(0.25);
  EXPECT_EQ(0.25, fit.get_std_laser_noise());
  EXPECT_TRUE(fit.laser_.empty());
  Scan scan = corner_scan();
  fit.get_laser_scan(scan);
  scan.clear();
  ASSERT_EQ(19u, fit.laser_.size());
  EXPECT_EQ(1.9, fit.laser_.back().x);
}

}  // namespace
