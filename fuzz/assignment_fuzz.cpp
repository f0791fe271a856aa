// Small cost matrices, forbidden pairs and ties included, through the assignment solver,
// and as weights through the sparse matching, checked against every matching found by
// brute force.

#include "fuzz_input.h"

#include <assignment/assignment.h>

#include <cmath>
#include <set>
#include <stdexcept>
#include <vector>

namespace {

// Best (pairs, -cost) over all matchings of rows [r, rows) into unused columns.
void search(const assignment::CostMatrix& c, size_t r, std::vector<bool>& used, size_t pairs,
            double cost, size_t& best_pairs, double& best_cost) {
  // Every row is decided, so this is one complete matching. Pair count ranks first and cost only
  // breaks ties: 2 pairs costing 9 beat 1 pair costing 1. The caller's starting best of 0 pairs at
  // cost 0 is the empty matching itself, so that one needs no special case.
  if (r == c.rows()) {
    if (pairs > best_pairs || (pairs == best_pairs && cost < best_cost)) {
      best_pairs = pairs;
      best_cost = cost;
    }
    return;
  }
  // Leaving row r unmatched must be tried too, since rows can outnumber columns or hold only
  // forbidden pairs.
  search(c, r + 1, used, pairs, cost, best_pairs, best_cost);
  for (size_t col = 0; col < c.cols(); ++col) {
    if (used[col] || !std::isfinite(c(r, col))) continue;
    used[col] = true;
    search(c, r + 1, used, pairs + 1, cost + c(r, col), best_pairs, best_cost);
    // Free the column again, so that the next choice for this row and the callers' other branches
    // see it unused.
    used[col] = false;
  }
}

// Largest total weight over all matchings of rows [r, rows) into unused columns.
double best_weight(const std::vector<std::vector<double>>& w, size_t r, std::vector<bool>& used) {
  if (r == w.size()) return 0.0;
  double best = best_weight(w, r + 1, used);
  for (size_t col = 0; col < used.size(); ++col) {
    if (used[col] || !(w[r][col] > 0.0)) continue;
    used[col] = true;
    best = std::fmax(best, w[r][col] + best_weight(w, r + 1, used));
    used[col] = false;
  }
  return best;
}

// The same matrix as a sparse maximum-weight problem: finite costs become weights.
void check_sparse(const assignment::CostMatrix& cost) {
  std::vector<assignment::WeightedPair> pairs;
  std::vector<std::vector<double>> weight(cost.rows(), std::vector<double>(cost.cols(), 0.0));
  for (size_t r = 0; r < cost.rows(); ++r)
    for (size_t c = 0; c < cost.cols(); ++c)
      if (std::isfinite(cost(r, c)) && std::fabs(cost(r, c)) < 1e6) {
        // Zero and negative costs still go to the solver, but their weight stays 0, so matching
        // one of them trips the check on worthless pairs below.
        pairs.push_back({r, c, cost(r, c)});
        if (cost(r, c) > 0.0) weight[r][c] = cost(r, c);
      }
  const std::vector<size_t> match =
      assignment::solve_sparse_matching(cost.rows(), cost.cols(), pairs);
  FUZZ_CHECK(match.size() == cost.rows(), "sparse: one entry per row");
  std::set<size_t> cols_used;
  double total = 0.0;
  for (size_t r = 0; r < match.size(); ++r) {
    if (match[r] == assignment::kUnassigned) continue;
    FUZZ_CHECK(match[r] < cost.cols() && cols_used.insert(match[r]).second,
               "sparse: column given twice or out of range");
    FUZZ_CHECK(weight[r][match[r]] > 0.0, "sparse: pair worth nothing matched");
    total += weight[r][match[r]];
  }
  std::vector<bool> used(cost.cols(), false);
  const double best = best_weight(weight, 0, used);
  // Totals are compared rather than matchings, because ties allow several best ones. best is at
  // least 0, so the slack never drops below 1e-9.
  FUZZ_CHECK(std::fabs(total - best) <= 1e-9 * (1.0 + best), "sparse: weight %.17g, best %.17g",
             total, best);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Fuzz_input in(data, size);
  // Sizes run from 0 to 6, so empty matrices occur, and a full 6 by 6 one has just 13327 matchings
  // to enumerate.
  const size_t rows = in.below(7), cols = in.below(7);
  assignment::CostMatrix cost(rows, cols);
  bool huge = false;
  for (size_t r = 0; r < rows; ++r) {
    for (size_t c = 0; c < cols; ++c) {
      // A byte divisible by 4 draws from number(), where NaN or an infinity makes a forbidden
      // pair; a byte of 23 gives the cost 23 % 16 = 7.
      const uint8_t b = in.byte();
      // Mostly small integers, so that ties are common and sums exact.
      const double v = b % 4 == 0 ? in.number() : static_cast<double>(b % 16);
      cost(r, c) = v;
      if (std::isfinite(v) && std::fabs(v) > assignment::kMaxAbsCost) huge = true;
    }
  }
  // Runs before the dense solver because the catch below returns early; its own filter leaves out
  // costs of 1e6 and more.
  check_sparse(cost);
  std::vector<size_t> match;
  try {
    match = assignment::solve_assignment(cost);
  } catch (const std::invalid_argument&) {
    FUZZ_CHECK(huge, "rejected a matrix with every cost within bounds");
    return 0;
  }
  FUZZ_CHECK(!huge, "accepted a cost beyond the bound");
  FUZZ_CHECK(match.size() == rows, "one entry per row");
  std::set<size_t> cols_used;
  size_t pairs = 0;
  double total = 0.0, scale = 0.0;
  for (size_t r = 0; r < rows; ++r) {
    if (match[r] == assignment::kUnassigned) continue;
    FUZZ_CHECK(match[r] < cols && cols_used.insert(match[r]).second,
               "column given twice or out of range");
    FUZZ_CHECK(std::isfinite(cost(r, match[r])), "forbidden pair used");
    ++pairs;
    total += cost(r, match[r]);
  }
  for (size_t r = 0; r < rows; ++r)
    for (size_t c = 0; c < cols; ++c)
      if (std::isfinite(cost(r, c))) scale = std::fmax(scale, std::fabs(cost(r, c)));
  std::vector<bool> used(cols, false);
  size_t best_pairs = 0;
  double best_cost = 0.0;
  search(cost, 0, used, 0, 0.0, best_pairs, best_cost);
  FUZZ_CHECK(pairs == best_pairs, "%zu pairs, best has %zu", pairs, best_pairs);
  // The slack grows with the largest finite cost and the row count, since a total adds at most one
  // cost per row: costs up to 15 in 6 rows allow 9.1e-8.
  FUZZ_CHECK(std::fabs(total - best_cost) <= 1e-9 * (1.0 + scale * static_cast<double>(rows)),
             "cost %.17g, best %.17g", total, best_cost);
  return 0;
}
