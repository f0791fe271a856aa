#include "assignment/assignment.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace assignment {
namespace {

// Minimum-cost assignment of every row of a finite rows x cols matrix, rows <= cols.
// Shortest augmenting paths with row and column potentials, O(rows^2 cols).
std::vector<std::size_t> solve_full(const std::vector<double>& a, std::size_t rows,
                                    std::size_t cols) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  // Index 0 is a virtual column that roots each search; rows and columns are 1-based.
  std::vector<double> u(rows + 1, 0.0);
  std::vector<double> v(cols + 1, 0.0);
  std::vector<std::size_t> row_of_col(cols + 1, 0);
  std::vector<std::size_t> way(cols + 1, 0);
  for (std::size_t i = 1; i <= rows; ++i) {
    row_of_col[0] = i;
    std::size_t j0 = 0;
    std::vector<double> minv(cols + 1, kInf);
    std::vector<bool> used(cols + 1, false);
    do {
      used[j0] = true;
      const std::size_t i0 = row_of_col[j0];
      double delta = kInf;
      std::size_t j1 = 0;
      for (std::size_t j = 1; j <= cols; ++j) {
        if (used[j]) continue;
        const double reduced = a[(i0 - 1) * cols + (j - 1)] - u[i0] - v[j];
        if (reduced < minv[j]) {
          minv[j] = reduced;
          way[j] = j0;
        }
        if (minv[j] < delta) {
          delta = minv[j];
          j1 = j;
        }
      }
      for (std::size_t j = 0; j <= cols; ++j) {
        if (used[j]) {
          u[row_of_col[j]] += delta;
          v[j] -= delta;
        } else {
          minv[j] -= delta;
        }
      }
      j0 = j1;
    } while (row_of_col[j0] != 0);
    do {
      const std::size_t j1 = way[j0];
      row_of_col[j0] = row_of_col[j1];
      j0 = j1;
    } while (j0 != 0);
  }
  std::vector<std::size_t> col_of_row(rows, kUnassigned);
  for (std::size_t j = 1; j <= cols; ++j) {
    if (row_of_col[j] != 0) col_of_row[row_of_col[j] - 1] = j - 1;
  }
  return col_of_row;
}

}  // namespace

std::vector<std::size_t> solve_assignment(const CostMatrix& cost) {
  const bool transpose = cost.rows() > cost.cols();
  const std::size_t rows = transpose ? cost.cols() : cost.rows();
  const std::size_t cols = transpose ? cost.rows() : cost.cols();
  const auto at = [&](std::size_t r, std::size_t c) { return transpose ? cost(c, r) : cost(r, c); };

  double max_abs = 0.0;
  bool any_allowed = false;
  for (std::size_t r = 0; r < rows; ++r) {
    for (std::size_t c = 0; c < cols; ++c) {
      const double x = at(r, c);
      if (!std::isfinite(x)) continue;
      if (std::fabs(x) > kMaxAbsCost)
        throw std::invalid_argument("assignment cost too large in magnitude");
      any_allowed = true;
      max_abs = std::max(max_abs, std::fabs(x));
    }
  }
  std::vector<std::size_t> result(cost.rows(), kUnassigned);
  if (!any_allowed) return result;

  // A forbidden pair is priced so that using one and the cheapest pairs for the rest costs
  // more than the dearest full set of allowed pairs: then the optimum has the most allowed
  // pairs and, among those, the least cost. With |cost| < bound and k = rows pairs, that
  // needs penalty + (k - 1)(-bound) > k bound.
  const double bound = max_abs + 1.0;
  const double penalty = 2.0 * static_cast<double>(rows) * bound + 1.0;
  std::vector<double> a(rows * cols);
  for (std::size_t r = 0; r < rows; ++r) {
    for (std::size_t c = 0; c < cols; ++c) {
      const double x = at(r, c);
      a[r * cols + c] = std::isfinite(x) ? x : penalty;
    }
  }

  const std::vector<std::size_t> col_of_row = solve_full(a, rows, cols);
  for (std::size_t r = 0; r < rows; ++r) {
    const std::size_t c = col_of_row[r];
    if (c == kUnassigned || !std::isfinite(at(r, c))) continue;
    if (transpose) {
      result[c] = r;
    } else {
      result[r] = c;
    }
  }
  return result;
}

}  // namespace assignment
