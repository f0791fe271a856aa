/*
 * Tests solve_assignment on small cost matrices, first against answers worked out by hand, then
 * against exhaustive search on random input. A result holds one column per row, or kUnassigned.
 * For random matrices measure checks the result and reduces it to a pair count and a cost, which
 * are compared with the best that enumerate finds, so a different matching of equal quality also
 * passes.
 */
#include "metrics/assignment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

using metrics::CostMatrix;
using metrics::kUnassigned;
using metrics::solve_assignment;

constexpr double X = CostMatrix::kForbidden;

// The width comes from the first row, so every other row needs at least as many entries. No rows
// gives a 0 x 0 matrix.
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
    // Tests for finiteness rather than for X, because NaN and minus infinity forbid a pair too.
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
  // Every row is decided, so now describes one complete matching.
  if (r == m.rows()) {
    if (now.pairs > best.pairs || (now.pairs == best.pairs && now.cost < best.cost)) best = now;
    return;
  }
  // First the branch that leaves row r out; the loop then tries it with each free, allowed column.
  enumerate(m, r + 1, taken, now, best);
  for (std::size_t c = 0; c < m.cols(); ++c) {
    if (taken[c] || !std::isfinite(m(r, c))) continue;
    taken[c] = true;
    enumerate(m, r + 1, taken, {now.pairs + 1, now.cost + m(r, c)}, best);
    // taken is shared by all branches and must be restored, while now is passed by value and needs
    // no undoing.
    taken[c] = false;
  }
}

TEST(Assignment, HandPickedCases) {
  struct Case {
    const char* what;
    std::vector<std::vector<double>> cost;
    std::vector<std::size_t> expected;
  };
  // In the first case, taking 0.35 would leave row 1 only its forbidden column; {1, 0} makes two
  // pairs at 0.4 + 0.45 = 0.85. In the last, rows 0 and 1 compete for column 0 and the cheaper 0.1
  // wins, while rows 2 and 3 cost 0.3 + 0.2 rather than 0.4 + 0.5.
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

// The result has one entry per row even without columns: 0 x 3 gives an empty vector, 2 x 0 gives
// two unassigned rows.
TEST(Assignment, EmptySides) {
  EXPECT_TRUE(solve_assignment(CostMatrix(0, 0)).empty());
  EXPECT_TRUE(solve_assignment(CostMatrix(0, 3)).empty());
  EXPECT_EQ(solve_assignment(CostMatrix(2, 0)),
            (std::vector<std::size_t>{kUnassigned, kUnassigned}));
}

TEST(Assignment, AgreesWithEnumerationOnRandomMatrices) {
  // The fixed seed repeats the same sequence, so a reported trial number can be run again.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> cost(-1.0, 1.0);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int trial = 0; trial < 2000; ++trial) {
    // Sides run from 0 to 5, which includes empty matrices and keeps enumeration cheap: a full 5 x
    // 5 has 1546 matchings.
    CostMatrix m(rng() % 6, rng() % 6);
    // Drawn anew for each trial, so the matrices range from almost fully allowed to almost fully
    // forbidden.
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
    ASSERT_NEAR(got.cost, best.cost, 1e-9) << "trial " << trial;
  }
}

// The limit itself is accepted with either sign; 1e200 lies beyond it.
TEST(Assignment, RejectsCostsTooLargeToPriceForbiddenPairs) {
  EXPECT_THROW(solve_assignment(matrix({{1e200, X}})), std::invalid_argument);
  EXPECT_NO_THROW(
      solve_assignment(matrix({{metrics::kMaxAbsCost, X}, {X, -metrics::kMaxAbsCost}})));
}

}  // namespace
