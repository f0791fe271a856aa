#pragma once
// Random numbers for test scenarios, benchmark workloads and evaluation sampling:
// splitmix64, tiny, fast and the same on every platform for one seed, unlike the standard
// distributions. Recorded references and benchmark figures depend on its exact sequence.

#include <cstddef>
#include <cstdint>

class Crng {
 public:
  explicit Crng(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // Uniform in [0, 1).
  double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
  double uniform(double lo, double hi) { return lo + (hi - lo) * uniform(); }
  // Uniform in [-half_width, half_width).
  double symmetric(double half_width) { return half_width * (2.0 * uniform() - 1.0); }
  bool chance(double p) { return uniform() < p; }
  // In [0, n); n must not be 0.
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }

 private:
  std::uint64_t state_;
};
