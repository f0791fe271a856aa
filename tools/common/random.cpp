/*
 * Draws uniform, normal and Poisson numbers from one shared engine by explicit formulas, so the
 * order of calls determines the values.
 */
#include "random.h"

#include <cmath>

namespace {
constexpr double kTwoPi = 6.283185307179586;
constexpr double kMantissaScale = 1.0 / 9007199254740992.0;  // 2^-53
constexpr int kMantissaShift = 11;                           // 64 - 53 bits
constexpr int kPoissonCap = 10000;                           // bounds the loop for absurd means
}  // namespace

double Portable_random::uniform() {
  return static_cast<double>(engine_() >> kMantissaShift) * kMantissaScale;
}

double Portable_random::normal() {
  const double u1 = 1.0 - uniform();  // in (0, 1], so the logarithm is finite
  const double u2 = uniform();
  return std::sqrt(-2.0 * std::log(u1)) * std::cos(kTwoPi * u2);
}

int Portable_random::poisson(double mean) {
  // The negated test also sends NaN to 0.
  if (!(mean > 0.0)) return 0;
  const double limit = std::exp(-mean);
  double product = uniform();
  int count = 0;
  // For a mean of 1 the limit is about 0.368; draws of 0.8, 0.6 and 0.5 give products 0.8, 0.48
  // and 0.24, so the count is 2.
  while (product > limit && count < kPoissonCap) {
    product *= uniform();
    ++count;
  }
  return count;
}
