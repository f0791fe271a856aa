#pragma once
// The median the evaluation tables quote: the upper of the two middle values of an even
// count, so the figure is always one that was measured.

#include <algorithm>
#include <cstddef>
#include <vector>

inline double upper_median(std::vector<double> values, double if_empty) {
  if (values.empty()) return if_empty;
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}
