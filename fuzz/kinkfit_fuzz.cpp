// Arbitrary point lists through the three fits of the line fitter.

#include "fuzz_input.h"

#include <kinkfit.h>

#include <vector>

namespace {
constexpr size_t kMaxPoints = 400;  // a long laser sweep; keeps each run short
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Fuzz_input in(data, size);
  const double noise = in.byte() & 1 ? in.number() : 0.05;
  std::vector<Cpoint> scan;
  double x = 0.0, y = 0.0;
  while (!in.empty() && scan.size() < kMaxPoints) {
    if (in.byte() % 8 == 0 && !scan.empty()) {
      scan.push_back(scan[in.below(static_cast<uint32_t>(scan.size()))]);  // duplicate point
      continue;
    }
    x = in.number(x);
    y = in.number(y);
    scan.push_back(Cpoint(x, y));
  }

  Ckinkfit fit(noise);
  double a = 7.0, b = 7.0;
  fit.one_line_regression(scan, a, b);
  double a1 = 7.0, b1 = 7.0, a2 = 7.0, b2 = 7.0;
  fit.two_lines_regression(scan, a1, b1, a2, b2);

  const double untouched = 12345.0;
  double f[4] = {untouched, untouched, untouched, untouched};
  double error = untouched;
  const int result = fit.linear_regression(scan, f[0], f[1], f[2], f[3], error);
  FUZZ_CHECK(result >= Ckinkfit::One_line && result <= Ckinkfit::Line_unknown, "result %d", result);
  // The error is an output of the two-line classification only.
  FUZZ_CHECK(result == Ckinkfit::Two_lines || error == untouched, "error written for result %d",
             result);
  if (result == Ckinkfit::Line_unknown) {
    for (double v : f) FUZZ_CHECK(v == untouched, "Line_unknown wrote a coefficient");
  }
  if (result == Ckinkfit::One_line || result == Ckinkfit::Line_partial) {
    FUZZ_CHECK(f[2] == 0.0 && f[3] == 0.0, "second line not cleared for result %d", result);
  }
  return 0;
}
