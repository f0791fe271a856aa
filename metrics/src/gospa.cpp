#include "metrics/gospa.h"

#include <cmath>
#include <stdexcept>
#include <vector>

#include <assignment/assignment.h>

namespace metrics {

using assignment::solve_sparse_matching;
using assignment::WeightedPair;

double gospa(const std::vector<Point>& truth, const std::vector<Point>& estimates, double cutoff) {
  if (!std::isfinite(cutoff) || !(cutoff > 0.0))
    throw std::invalid_argument("GOSPA cutoff must be finite and positive");
  const double unassigned_cost = cutoff / 2.0;
  // A pair at or beyond the cutoff costs as much as leaving both points unassigned, so the
  // optimum assigns pairs within the cutoff to gain the most cutoff - d in total. Only those
  // pairs are kept: memory follows them, not truth x estimates.
  std::vector<WeightedPair> pairs;
  std::vector<double> distances;  // of each pair, exactly
  for (std::size_t i = 0; i < truth.size(); ++i) {
    for (std::size_t j = 0; j < estimates.size(); ++j) {
      const double d = std::hypot(truth[i].x - estimates[j].x, truth[i].y - estimates[j].y);
      if (!(std::isfinite(d) && d < cutoff)) continue;
      pairs.push_back({i, j, cutoff - d});
      distances.push_back(d);
    }
  }
  const std::vector<std::size_t> assigned =
      solve_sparse_matching(truth.size(), estimates.size(), pairs);
  double total = unassigned_cost * static_cast<double>(truth.size() + estimates.size());
  for (std::size_t k = 0; k < pairs.size(); ++k)
    if (assigned[pairs[k].row] == pairs[k].col) total += distances[k] - 2.0 * unassigned_cost;
  return total;
}

}  // namespace metrics
