#pragma once
// The one error type of the tools: bad input, reported as "FILE:LINE: problem".

#include <text/excerpt.h>

#include <stdexcept>
#include <string>

class Input_error : public std::runtime_error {
 public:
  // Line 0 stands for the source as a whole (a file that cannot be opened, a --set
  // option) and is left out of the message. The file name is escaped; the problem must
  // quote input only through quoted_excerpt.
  Input_error(const std::string& file, int line, const std::string& problem)
      : std::runtime_error(escaped(file, kFileNameChars) +
                           (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " +
                           problem) {}
};
