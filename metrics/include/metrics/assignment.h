#pragma once

#include <cstddef>
#include <limits>
#include <vector>

namespace metrics {

// Rectangular cost matrix, row-major. A non-finite entry forbids that pair.
class CostMatrix {
 public:
  static constexpr double kForbidden = std::numeric_limits<double>::infinity();

  CostMatrix(std::size_t rows, std::size_t cols, double fill = kForbidden)
      : rows_(rows), cols_(cols), values_(rows * cols, fill) {}

  std::size_t rows() const { return rows_; }
  std::size_t cols() const { return cols_; }
  double& operator()(std::size_t r, std::size_t c) { return values_[r * cols_ + c]; }
  double operator()(std::size_t r, std::size_t c) const { return values_[r * cols_ + c]; }

 private:
  std::size_t rows_;
  std::size_t cols_;
  std::vector<double> values_;
};

inline constexpr std::size_t kUnassigned = std::numeric_limits<std::size_t>::max();

// Allowed costs must not exceed this in magnitude, so that forbidden pairs can be priced
// above any full matching without overflow.
inline constexpr double kMaxAbsCost = 1e100;

// Optimal assignment (Hungarian method with shortest augmenting paths). Returns, for each
// row, its column or kUnassigned. Of all matchings made of allowed pairs it picks one with
// the most pairs and, among those, the least total cost. Which of several equally good
// matchings comes back is left open. Throws std::invalid_argument if an allowed cost
// exceeds kMaxAbsCost in magnitude.
std::vector<std::size_t> solve_assignment(const CostMatrix& cost);

}  // namespace metrics
