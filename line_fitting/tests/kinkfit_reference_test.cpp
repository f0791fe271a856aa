// Fits a frozen set of varied scans and checks every output of every fit, bit for bit
// (NaN payloads and signs of zero included), against data/kinkfit_reference.txt. Changes
// meant to leave results alone (speed-ups above all) must keep this test passing.
//
// To record a new reference (only when results are meant to change):
//   KINKFIT_RECORD_REFERENCE=/path/to/kinkfit_reference.txt kinkfit_tests
//       --gtest_filter='KinkfitReference*'

#include "kinkfit.h"

#include <crng.h>
#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------
// The scans. Everything below is frozen: changing it invalidates the reference. Inputs are
// built with + - * / only, so they are the same on every machine.

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

const std::size_t kSizes[] = {0, 1, 2, 3, 5, 6, 7, 10, 19, 50, 100, 361, 1081};
const double kNoises[] = {0.0, 0.001, 0.01, 0.05, 0.3};
const double kSlopes[] = {0.0, 0.2, -0.5, 1.0, -2.0, 8.0};
// Points every fit leaves out, or the range filter drops, or that poison the sums.
const Cpoint kSpecials[] = {{0.0, 2.0},  {0.5, 1.0},  {0.3, 4.0},  {0.3, 7.5},
                            {kNaN, 2.0}, {0.4, kNaN}, {kInf, 2.0}, {0.2, -kInf}};

enum class Shape { Line, Corner, Kinked_twice, Cloud, Vertical, Repeated, Outliers };
constexpr int kShapes = 7;
constexpr int kScans = 480;

std::vector<Cpoint> make_scan(int index) {
  Crng rng(0x4b1f0000ULL + static_cast<std::uint64_t>(index));
  const Shape shape = static_cast<Shape>(index % kShapes);
  const std::size_t n = kSizes[rng.below(std::size(kSizes))];
  const double noise = kNoises[rng.below(std::size(kNoises))];
  const double a1 = kSlopes[rng.below(std::size(kSlopes))];
  const double a2 = -1.0 / (a1 == 0.0 ? 0.25 : a1);
  const double x0 = -2.0 + rng.uniform();
  const double width = 1.0 + 3.0 * rng.uniform();
  const double corner_at = x0 + width * (0.2 + 0.6 * rng.uniform());
  const double b1 = 1.5 + 2.0 * rng.uniform();
  const double b2 = (a1 - a2) * corner_at + b1;  // the two walls meet at corner_at

  std::vector<Cpoint> scan;
  for (std::size_t i = 0; i < n; ++i) {
    const double x = x0 + width * (static_cast<double>(i) + 0.5) / static_cast<double>(n);
    double y = 0.0;
    switch (shape) {
      case Shape::Line:
        y = a1 * x + b1;
        break;
      case Shape::Corner:
        y = x < corner_at ? a1 * x + b1 : a2 * x + b2;
        break;
      case Shape::Kinked_twice:
        y = x < corner_at ? a1 * x + b1 : (x < corner_at + 0.5 ? a2 * x + b2 : 3.0);
        break;
      case Shape::Cloud:
        y = 1.5 + 2.0 * rng.uniform();
        break;
      case Shape::Vertical:
        y = 1.5 + 2.0 * static_cast<double>(i) / static_cast<double>(n);
        break;
      case Shape::Repeated:
        y = b1;
        break;
      // A corner with a far point now and then: pooled errors that jump between passes.
      case Shape::Outliers:
        y = x < corner_at ? a1 * x + b1 : a2 * x + b2;
        if (rng.below(8) == 0) y -= 20.0 + 80.0 * rng.uniform();
        break;
    }
    const double px = shape == Shape::Vertical ? 0.7 : (shape == Shape::Repeated ? 0.9 : x);
    scan.emplace_back(px, y + rng.symmetric(noise));
  }
  // One scan in three gets a few special points at random places.
  if (index % 3 == 1) {
    const std::size_t count = 1 + rng.below(3);
    for (std::size_t k = 0; k < count; ++k) {
      const Cpoint special = kSpecials[rng.below(std::size(kSpecials))];
      scan.insert(scan.begin() + static_cast<std::ptrdiff_t>(rng.below(scan.size() + 1)), special);
    }
  }
  return scan;
}

// The fitter's noise level: the demonstration's, and one so low that nearly every scan
// goes on to the two-line fit.
double noise_level(int index) { return index % 2 == 0 ? 0.05 : 1e-5; }

// ---------------------------------------------------------------------------------------
// One line of the reference per scan: every output as the bits of its double.

std::uint64_t bits(double v) {
  std::uint64_t u = 0;
  std::memcpy(&u, &v, sizeof u);
  return u;
}

// Written into every output beforehand, so that the outputs a call leaves alone show.
constexpr double kUntouched = -123.0;

std::string fit_all(int index) {
  const std::vector<Cpoint> scan = make_scan(index);
  Ckinkfit fit(noise_level(index));
  std::ostringstream line;
  const auto put = [&line](double v) {
    // A NaN's sign and payload depend on the instructions the compiler picked (an unoptimised
    // build gives other ones than an optimised one), so every NaN is recorded alike.
    if (std::isnan(v)) {
      line << " nan";
      return;
    }
    char hex[24];
    std::snprintf(hex, sizeof hex, " %016" PRIx64, bits(v));
    line << hex;
  };

  double a1 = kUntouched, b1 = kUntouched, a2 = kUntouched, b2 = kUntouched, e = kUntouched;
  line << index << " lr " << fit.linear_regression(scan, a1, b1, a2, b2, e);
  for (double v : {a1, b1, a2, b2, e}) put(v);

  double a = kUntouched, b = kUntouched;
  line << " one";
  put(fit.one_line_regression(scan, a, b));
  put(a);
  put(b);

  a1 = b1 = a2 = b2 = kUntouched;
  line << " two";
  put(fit.two_lines_regression(scan, a1, b1, a2, b2));
  for (double v : {a1, b1, a2, b2}) put(v);
  return line.str();
}

std::string reference_path() {
  const std::string here = __FILE__;
  return here.substr(0, here.find_last_of('/') + 1) + "data/kinkfit_reference.txt";
}

TEST(KinkfitReference, EveryFitOfEveryScanMatchesTheRecordedBits) {
  std::vector<std::string> actual;
  for (int i = 0; i < kScans; ++i) actual.push_back(fit_all(i));

  if (const char* record_to = std::getenv("KINKFIT_RECORD_REFERENCE")) {
    std::ofstream out(record_to);
    for (const std::string& line : actual) out << line << '\n';
    ASSERT_TRUE(out.flush()) << "cannot write " << record_to;
    std::printf("recorded %d scans to %s\n", kScans, record_to);
    return;
  }

  std::ifstream in(reference_path());
  ASSERT_TRUE(in) << "cannot read " << reference_path();
  std::vector<std::string> expected;
  for (std::string line; std::getline(in, line);) expected.push_back(line);
  ASSERT_EQ(expected.size(), actual.size());
  int mismatches = 0;
  for (int i = 0; i < kScans; ++i) {
    if (expected[i] == actual[i]) continue;
    // The first few in full; the count says how far a fault reaches.
    if (++mismatches <= 5)
      ADD_FAILURE() << "expected " << expected[i] << "\n     got " << actual[i];
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
