#pragma once
// Numbers written to the tools' files: the shortest text that reads back as the same
// double, so a file read again gives exactly the values that were written.

#include <iosfwd>

struct Exact {
  double value;
};

std::ostream& operator<<(std::ostream& out, Exact number);
