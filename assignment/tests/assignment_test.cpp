/*
 * Checks the dense solver against full enumeration on small random matrices, and the sparse solver
 * against the dense one on larger problems. Random cases compare the number of pairs and the
 * total, not the columns, because ties leave the choice of matching open. The hand-picked cases
 * can compare exact columns since each has a single best matching.
 */
#include "assignment/assignment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

using assignment::CostMatrix;
using assignment::kUnassigned;
using assignment::solve_assignment;

constexpr double X = CostMatrix::kForbidden;

// The first row sets the width, so the other rows must be at least as long; an empty list gives a
// 0 x 0 matrix.
CostMatrix matrix(const std::vector<std::vector<double>>& rows) {
  CostMatrix m(rows.size(), rows.empty() ? 0 : rows[0].size());
  for (std::size_t r = 0; r < m.rows(); ++r) {
    for (std::size_t c = 0; c < m.cols(); ++c) m(r, c) = rows[r][c];
  }
  return m;
}

struct Quality {
  std::size_t pairs = 0;
  double cost = 0.0;
};

// Checks the result is a one-to-one matching of allowed pairs and measures it.
Quality measure(const CostMatrix& m, const std::vector<std::size_t>& col_of_row) {
  EXPECT_EQ(col_of_row.size(), m.rows());
  Quality q;
  std::vector<bool> taken(m.cols(), false);
  for (std::size_t r = 0; r < col_of_row.size(); ++r) {
    const std::size_t c = col_of_row[r];
    if (c == kUnassigned) continue;
    EXPECT_LT(c, m.cols());
    EXPECT_FALSE(taken[c]) << "column " << c << " used twice";
    EXPECT_TRUE(std::isfinite(m(r, c))) << "forbidden pair " << r << "," << c;
    taken[c] = true;
    ++q.pairs;
    q.cost += m(r, c);
  }
  return q;
}

// The best matching by enumeration: most pairs first, then least cost.
void enumerate(const CostMatrix& m, std::size_t r, std::vector<bool>& taken, Quality now,
               Quality& best) {
  if (r == m.rows()) {
    if (now.pairs > best.pairs || (now.pairs == best.pairs && now.cost < best.cost)) best = now;
    return;
  }
  // Leaving the row out is tried first, then each free allowed column, so every matching is
  // visited once. Totals are passed by value; only taken has to be undone. A fully allowed 5 x 5
  // matrix has 1546 matchings, which is why the random matrices stay small.
  enumerate(m, r + 1, taken, now, best);
  for (std::size_t c = 0; c < m.cols(); ++c) {
    if (taken[c] || !std::isfinite(m(r, c))) continue;
    taken[c] = true;
    enumerate(m, r + 1, taken, {now.pairs + 1, now.cost + m(r, c)}, best);
    taken[c] = false;
  }
}

TEST(Assignment, HandPickedCases) {
  struct Case {
    const char* what;
    std::vector<std::vector<double>> cost;
    std::vector<std::size_t> expected;
  };
  // In the second case the largest cost 0.9 gives a bound of 1.9 and a penalty of 2 * 2 * 1.9 + 1
  // = 8.6. Keeping the 0.1 pair would then total 8.7 against 0.9 + 0.2 = 1.1, so both rows get
  // matched. Cases with more rows than columns also go through the solver's transposed path.
  const std::vector<Case> cases = {
      {"greedy nearest-first would stop at one pair", {{0.35, 0.4}, {0.45, X}}, {1, 0}},
      {"a dear pair beats leaving a row out", {{0.1, 0.9}, {0.2, X}}, {1, 0}},
      {"no pair allowed", {{X, X}, {X, X}}, {kUnassigned, kUnassigned}},
      {"more rows than columns", {{0.3}, {0.1}, {0.2}}, {kUnassigned, 0, kUnassigned}},
      {"more columns than rows", {{0.3, 0.1, 0.2}}, {1}},
      {"forbidden by NaN and -inf",
       {{std::nan(""), 0.4}, {-std::numeric_limits<double>::infinity(), X}},
       {1, kUnassigned}},
      {"negative costs", {{-1.0, -5.0}, {-3.0, -2.0}}, {1, 0}},
      {"one row left out among many",
       {{0.2, X, X}, {0.1, X, X}, {X, 0.3, 0.4}, {X, 0.5, 0.2}},
       {kUnassigned, 0, 1, 2}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(solve_assignment(matrix(c.cost)), c.expected) << c.what;
  }
}

TEST(Assignment, EmptySides) {
  EXPECT_TRUE(solve_assignment(CostMatrix(0, 0)).empty());
  EXPECT_TRUE(solve_assignment(CostMatrix(0, 3)).empty());
  // Without columns there is still one entry per row.
  EXPECT_EQ(solve_assignment(CostMatrix(2, 0)),
            (std::vector<std::size_t>{kUnassigned, kUnassigned}));
}

TEST(Assignment, AgreesWithEnumerationOnRandomMatrices) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> cost(-1.0, 1.0);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int trial = 0; trial < 2000; ++trial) {
    // Sides run from 0 to 5, so empty, wide and tall matrices all can occur.
    CostMatrix m(rng() % 6, rng() % 6);
    // Drawn per trial, so matrices range from almost fully allowed to almost fully forbidden.
    const double forbidden_share = unit(rng);
    for (std::size_t r = 0; r < m.rows(); ++r) {
      for (std::size_t c = 0; c < m.cols(); ++c)
        m(r, c) = unit(rng) < forbidden_share ? X : cost(rng);
    }
    const Quality got = measure(m, solve_assignment(m));
    Quality best;
    std::vector<bool> taken(m.cols(), false);
    enumerate(m, 0, taken, {}, best);
    ASSERT_EQ(got.pairs, best.pairs) << "trial " << trial;
    // A tolerance, because rounding in the solver's potentials may tip it between matchings of
    // nearly equal cost.
    ASSERT_NEAR(got.cost, best.cost, 1e-9) << "trial " << trial;
  }
}

TEST(Assignment, RejectsCostsTooLargeToPriceForbiddenPairs) {
  EXPECT_THROW(solve_assignment(matrix({{1e200, X}})), std::invalid_argument);
  // The limit itself is accepted, with either sign.
  EXPECT_NO_THROW(
      solve_assignment(matrix({{assignment::kMaxAbsCost, X}, {X, -assignment::kMaxAbsCost}})));
}

}  // namespace

namespace {

using assignment::solve_sparse_matching;
using assignment::WeightedPair;

// Total weight of a sparse matching, checked to use listed pairs and each column once.
double matched_weight(std::size_t cols, const std::vector<WeightedPair>& pairs,
                      const std::vector<std::size_t>& match) {
  std::vector<bool> used(cols, false);
  double total = 0.0;
  for (std::size_t r = 0; r < match.size(); ++r) {
    if (match[r] == kUnassigned) continue;
    EXPECT_FALSE(used[match[r]]) << "column " << match[r] << " twice";
    used[match[r]] = true;
    // Starts below zero so that an unlisted pair fails the check below, as does one listed only
    // with weight 0. A repeated pair counts with its larger weight.
    double best = -1.0;
    for (const WeightedPair& p : pairs)
      if (p.row == r && p.col == match[r]) best = std::max(best, p.weight);
    EXPECT_GT(best, 0.0) << "pair " << r << "," << match[r] << " not listed or worth nothing";
    total += best;
  }
  return total;
}

TEST(SparseMatching, AgreesWithTheDenseSolverOnRandomSparseProblems) {
  std::mt19937 rng(11);
  for (int trial = 0; trial < 1000; ++trial) {
    const std::size_t rows = rng() % 25, cols = rng() % 25;
    std::vector<WeightedPair> pairs;
    CostMatrix dense(rows, cols, 0.0);  // all pairs allowed: the most weight wins
    // The guard avoids a remainder by zero when a side is empty.
    const std::size_t n = rows && cols ? rng() % (2 * (rows + cols)) : 0;
    for (std::size_t k = 0; k < n; ++k) {
      // Small integer weights make ties common; some listed twice, some worth nothing.
      const WeightedPair p{rng() % rows, rng() % cols, static_cast<double>(rng() % 6)};
      pairs.push_back(p);
      // Costs are negated weights, and unlisted pairs stay at 0. The dense solver fills the
      // shorter side completely, but pairs at 0 add nothing, so its least cost is minus the
      // largest weight. The minimum keeps the heavier of two listings: 2 and then 5 leave -5.
      dense(p.row, p.col) = std::min(dense(p.row, p.col), -p.weight);
    }
    const std::vector<std::size_t> match = solve_sparse_matching(rows, cols, pairs);
    ASSERT_EQ(match.size(), rows);
    const Quality best = measure(dense, solve_assignment(dense));
    // Exact comparison is sound here: sums of small integers have no rounding error in a double.
    ASSERT_EQ(matched_weight(cols, pairs, match), -best.cost) << "trial " << trial;
  }
}

TEST(SparseMatching, ReroutesAlongAChainAndRejectsPairsOutOfRange) {
  // The greedy first pair (0,0) must give way: 0-1 and 1-0 are worth 4 together.
  const std::vector<WeightedPair> chain = {{0, 0, 3}, {0, 1, 2}, {1, 0, 2}, {2, 2, -1}};
  // Row 0 first takes column 0 for 3, then moves to column 1 so that row 1 can have column 0, for
  // 2 + 2 = 4. The pair of weight -1 is dropped, which leaves row 2 unassigned.
  EXPECT_EQ(solve_sparse_matching(3, 3, chain), (std::vector<std::size_t>{1, 0, kUnassigned}));
  EXPECT_THROW(solve_sparse_matching(1, 1, {{0, 1, 1.0}}), std::invalid_argument);
}

}  // namespace
