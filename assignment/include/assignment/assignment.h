#pragma once

#include <cstddef>
#include <limits>
#include <vector>

namespace assignment {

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

// A pair that may be matched, and what matching it is worth.
struct WeightedPair {
  std::size_t row = 0;
  std::size_t col = 0;
  double weight = 0.0;
};

// A matching of the largest total weight made of the listed pairs, for problems where few
// of the rows x cols pairs are allowed: time and memory grow with the pairs, never with
// rows x cols. Pairs with a weight that is not positive and finite are never worth
// matching and are left out; a pair listed twice counts with its larger weight. Returns,
// for each row, its column or kUnassigned. Throws std::invalid_argument for a row or column
// out of range.
std::vector<std::size_t> solve_sparse_matching(std::size_t rows, std::size_t cols,
                                               std::vector<WeightedPair> pairs);

}  // namespace assignment
