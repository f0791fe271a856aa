#pragma once

#include <cstddef>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <vector>

#include "metrics/observation.h"

namespace metrics {

// A problem in an input file; what() reads "FILE:LINE: PROBLEM" (or "FILE: PROBLEM" when
// the file could not be read at all).
class ParseError : public std::runtime_error {
 public:
  ParseError(std::string file, std::size_t line, const std::string& problem);

  const std::string& file() const { return file_; }
  std::size_t line() const { return line_; }  // 1-based; 0 when no line is concerned

 private:
  std::string file_;
  std::size_t line_;
};

// Lines longer than this (4 MiB) are refused: a file without line ends cannot fill the
// memory.
inline constexpr std::size_t kMaxLineBytes = 1 << 22;

// Reads CSV with a header naming the columns time, id, x and y, in any order; further
// columns are ignored, blank lines skipped and CRLF line ends accepted. Values must be
// finite, ids integers, and an id may appear only once per frame.
std::vector<Observation> read_observations(const std::string& path);

// The same, from a stream; `name` stands for the file in error messages.
std::vector<Observation> parse_observations(std::istream& in, const std::string& name);

}  // namespace metrics
