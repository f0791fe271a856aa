#include "metrics/gospa.h"

#include <cmath>
#include <stdexcept>

#include <assignment/assignment.h>

namespace metrics {

using assignment::CostMatrix;
using assignment::kUnassigned;
using assignment::solve_assignment;

double gospa(const std::vector<Point>& truth, const std::vector<Point>& estimates, double cutoff) {
  if (!std::isfinite(cutoff) || !(cutoff > 0.0))
    throw std::invalid_argument("GOSPA cutoff must be finite and positive");
  const double unassigned_cost = cutoff / 2.0;
  // A pair at or beyond the cutoff costs as much as leaving both points unassigned, so
  // assigning as many pairs as possible at min(d, cutoff) reaches the optimum.
  CostMatrix cost(truth.size(), estimates.size());
  for (std::size_t i = 0; i < truth.size(); ++i) {
    for (std::size_t j = 0; j < estimates.size(); ++j) {
      const double d = std::hypot(truth[i].x - estimates[j].x, truth[i].y - estimates[j].y);
      cost(i, j) = std::isfinite(d) && d < cutoff ? d : cutoff;
    }
  }
  const std::vector<std::size_t> assigned = solve_assignment(cost);
  double total = unassigned_cost * static_cast<double>(truth.size() + estimates.size());
  for (std::size_t i = 0; i < truth.size(); ++i) {
    if (assigned[i] != kUnassigned) total += cost(i, assigned[i]) - 2.0 * unassigned_cost;
  }
  return total;
}

}  // namespace metrics
