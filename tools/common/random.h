#pragma once
// Random numbers that are the same on every platform for one seed: the standard's
// distributions are implementation-defined, its engines are not.

#include <cstdint>
#include <random>

class Portable_random {
 public:
  explicit Portable_random(std::uint64_t seed) : engine_(seed) {}

  // Uniform in [0, 1).
  double uniform();
  double uniform(double low, double high) { return low + (high - low) * uniform(); }
  // Standard normal (Box-Muller).
  double normal();
  // Poisson with the given mean (Knuth's product method; fine for small means).
  int poisson(double mean);

 private:
  std::mt19937_64 engine_;
};
