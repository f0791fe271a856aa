#pragma once
// Turns fuzzer bytes into the values the harnesses feed in. Numbers lean towards the
// ones that break numeric code (NaN, infinities, huge and tiny magnitudes) and towards
// the values the libraries treat specially (0.0 x, 1.0 y, 4.0 y, the 100.0 distance),
// while still letting raw bit patterns through.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

class Fuzz_input {
 public:
  Fuzz_input(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool empty() const { return pos_ >= size_; }
  size_t remaining() const { return size_ - pos_; }

  // Reads past the end give zeros, so every input decodes to some run.
  uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }

  uint16_t u16() {
    uint16_t hi = byte();
    return static_cast<uint16_t>((hi << 8) | byte());
  }

  uint32_t u32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | byte();
    return v;
  }

  // An integer in [0, n), n > 0.
  uint32_t below(uint32_t n) { return n <= 256 ? byte() % n : u32() % n; }

  // One double; `previous` makes duplicates of earlier values likely.
  double number(double previous = 0.0) {
    const uint8_t sel = byte();
    switch (sel % 24) {
      case 0:
        return std::numeric_limits<double>::quiet_NaN();
      case 1:
        return std::numeric_limits<double>::infinity();
      case 2:
        return -std::numeric_limits<double>::infinity();
      case 3:
        return std::numeric_limits<double>::max();
      case 4:
        return -std::numeric_limits<double>::max();
      case 5:
        return 1e154;  // squares overflow to infinity
      case 6:
        return std::numeric_limits<double>::denorm_min();
      case 7:
        return std::numeric_limits<double>::min();
      case 8:
        return 0.0;
      case 9:
        return -0.0;
      case 10:
        return 1.0;
      case 11:
        return 4.0;
      case 12:
        return 100.0;
      case 13:
        return previous;
      case 14:
        return std::nextafter(previous, std::numeric_limits<double>::infinity());
      case 15: {
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i) bits = (bits << 8) | byte();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
      }
      case 16:
        return previous + static_cast<int16_t>(u16()) / 4096.0;
      default:
        // Plain values of the size people and walls have, in millimetres.
        return static_cast<int16_t>(u16()) / 1000.0;
    }
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// A broken invariant is a finding: print it where the fuzzer shows it and stop there.
#define FUZZ_CHECK(cond, ...)                                 \
  do {                                                        \
    if (!(cond)) {                                            \
      std::fprintf(stderr, "invariant broken: " __VA_ARGS__); \
      std::fputc('\n', stderr);                               \
      std::abort();                                           \
    }                                                         \
  } while (0)
