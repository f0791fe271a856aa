/*
 * Finds the heaviest matching of a list of pairs by cleaning the list, splitting it into connected
 * groups and solving each group alone. Range checks come first, then worthless and repeated pairs
 * go, and rows and columns are renumbered from 0 within their group. GroupSolver then adds one row
 * per round, moving earlier matches when that pays, and carries its matching and potentials from
 * round to round. The answers are finally mapped back to the caller's numbering.
 */
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <queue>
#include <stdexcept>
#include <utility>
#include <vector>

#include "assignment/assignment.h"
#include "assignment/disjoint_sets.h"

namespace assignment {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Maximum-weight matching of one connected group by successive shortest augmenting paths
// (costs -weight) with Johnson potentials, stopping when no path gains. Nodes: 0 the source,
// rows 1..rows, columns after them, then the sink.
class GroupSolver {
 public:
  // Expects group-local indices and positive weights, each pair listed once. Rows keep potential
  // 0: with weights 3 and 2 into one column, its potential is -3 and the two edges have reduced
  // costs 0 and 1, never negative.
  GroupSolver(std::size_t rows, std::size_t cols, const std::vector<WeightedPair>& pairs)
      : rows_(rows),
        cols_(cols),
        adjacency_(rows),
        col_of_row_(rows, kNone),
        row_of_col_(cols, kNone),
        weight_of_row_match_(rows, 0.0),
        potential_(rows + cols + 2, 0.0) {
    for (const WeightedPair& p : pairs) adjacency_[p.row].push_back({p.col, p.weight});
    // Valid initial potentials: a column's is its cheapest incoming edge, the sink's the
    // cheapest column's.
    for (const WeightedPair& p : pairs)
      potential_[col_node(p.col)] = std::min(potential_[col_node(p.col)], -p.weight);
    for (std::size_t c = 0; c < cols; ++c)
      potential_[sink()] = std::min(potential_[sink()], potential_[col_node(c)]);
  }

  const std::vector<std::size_t>& solve() {
    // A successful round matches one more row and frees none, so at most rows_ rounds succeed.
    while (augment()) {
    }
    return col_of_row_;
  }

 private:
  static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
  struct Edge {
    std::size_t col;
    double weight;
  };

  std::size_t row_node(std::size_t r) const { return 1 + r; }
  std::size_t col_node(std::size_t c) const { return 1 + rows_ + c; }
  std::size_t sink() const { return 1 + rows_ + cols_; }

  // One Dijkstra search from all unmatched rows to the nearest free column, then the matching is
  // flipped along the path found. Returns false, with the matching untouched, when no free column
  // is reachable or the best path gains nothing.
  bool augment() {
    const std::size_t nodes = sink() + 1;
    std::vector<double> dist(nodes, kInf);
    std::vector<std::size_t> parent(nodes, kNone);
    std::vector<bool> done(nodes, false);
    using Entry = std::pair<double, std::size_t>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
    const auto relax = [&](std::size_t from, std::size_t to, double cost) {
      const double reduced = cost + potential_[from] - potential_[to];
      const double d = dist[from] + std::max(reduced, 0.0);  // rounding may dip below 0
      if (d < dist[to]) {
        dist[to] = d;
        parent[to] = from;
        queue.push({d, to});
      }
    };
    dist[0] = 0.0;
    for (std::size_t r = 0; r < rows_; ++r)
      if (col_of_row_[r] == kNone) relax(0, row_node(r), 0.0);
    while (!queue.empty()) {
      const auto [d, node] = queue.top();
      queue.pop();
      // A node is queued again whenever its distance drops, so outdated entries are skipped here.
      if (done[node] || d > dist[node]) continue;
      done[node] = true;
      if (node == sink()) break;
      if (node <= rows_) {
        const std::size_t r = node - 1;
        // The matched edge is only walked backwards, from column to row, where giving it up costs
        // its weight.
        for (const Edge& e : adjacency_[r])
          if (e.col != col_of_row_[r]) relax(node, col_node(e.col), -e.weight);
      } else {
        const std::size_t c = node - 1 - rows_;
        const std::size_t matched = row_of_col_[c];
        if (matched == kNone)
          relax(node, sink(), 0.0);
        else
          relax(node, row_node(matched), weight_of_row_match_[matched]);
      }
    }
    if (!done[sink()]) return false;
    // Potentials cancel along a path, leaving its true cost. For pairs (0,0) worth 3, (0,1) worth
    // 2 and (1,0) worth 2, the second round finds distance 2 with sink potential -3: gain 1, on
    // top of the first round's 3.
    const double gain = -(dist[sink()] + potential_[sink()] - potential_[0]);
    if (!(gain > 0.0)) return false;
    // The cap keeps reduced costs non-negative around nodes the search had not finished, and keeps
    // potentials finite for nodes it never reached.
    for (std::size_t v = 0; v < nodes; ++v) potential_[v] += std::min(dist[v], dist[sink()]);

    // Walk back: sink <- free column <- row (<- its old column <- row ...) <- source.
    std::size_t c = parent[sink()] - 1 - rows_;
    for (;;) {
      const std::size_t r = parent[col_node(c)] - 1;
      // A matched row is reached only through its own column, so this is the next column on the
      // way back; read it before it is overwritten.
      const std::size_t old_col = col_of_row_[r];
      col_of_row_[r] = c;
      row_of_col_[c] = r;
      for (const Edge& e : adjacency_[r])
        if (e.col == c) weight_of_row_match_[r] = e.weight;
      if (parent[row_node(r)] == 0) break;
      c = old_col;
    }
    return true;
  }

  std::size_t rows_, cols_;
  std::vector<std::vector<Edge>> adjacency_;
  std::vector<std::size_t> col_of_row_;
  std::vector<std::size_t> row_of_col_;
  // Meaningful only for matched rows; it prices undoing the match in later rounds.
  std::vector<double> weight_of_row_match_;
  std::vector<double> potential_;
};

}  // namespace

std::vector<std::size_t> solve_sparse_matching(std::size_t rows, std::size_t cols,
                                               std::vector<WeightedPair> pairs) {
  // Checked before any pair is dropped, so a bad index throws even if its weight is worthless.
  for (const WeightedPair& p : pairs)
    if (p.row >= rows || p.col >= cols)
      throw std::invalid_argument("matching pair outside the rows or columns");
  // Must precede the sort: a NaN weight would break the ordering its comparison promises.
  pairs.erase(std::remove_if(pairs.begin(), pairs.end(),
                             [](const WeightedPair& p) {
                               return !(p.weight > 0.0 && std::isfinite(p.weight));
                             }),
              pairs.end());
  // One entry per pair, the larger weight first so that it is the one kept.
  std::sort(pairs.begin(), pairs.end(), [](const WeightedPair& a, const WeightedPair& b) {
    return a.row != b.row ? a.row < b.row : a.col != b.col ? a.col < b.col : a.weight > b.weight;
  });
  // std::unique keeps the first of equal neighbours: weights 5 and 2 for one pair leave 5.
  pairs.erase(std::unique(pairs.begin(), pairs.end(),
                          [](const WeightedPair& a, const WeightedPair& b) {
                            return a.row == b.row && a.col == b.col;
                          }),
              pairs.end());

  // Rows and columns share one numbering: column c is node rows + c.
  DisjointSets groups(rows + cols);
  for (const WeightedPair& p : pairs) groups.join(p.row, rows + p.col);
  // Pairs by group, with rows and columns renumbered densely within their group.
  std::vector<std::size_t> local(rows + cols, 0);
  std::vector<std::size_t> group_of(rows + cols, std::numeric_limits<std::size_t>::max());
  struct Group {
    std::vector<std::size_t> rows, cols;
    std::vector<WeightedPair> pairs;
  };
  std::vector<Group> group_list;
  // Gives a group its index on first sight, stored at the set's representative. All joins must be
  // done by then, since a later one could change the representative.
  const auto group_index = [&](std::size_t node) {
    const std::size_t root = groups.find(node);
    if (group_of[root] == std::numeric_limits<std::size_t>::max()) {
      group_of[root] = group_list.size();
      group_list.emplace_back();
    }
    return group_of[root];
  };
  std::vector<bool> placed(rows + cols, false);
  for (const WeightedPair& p : pairs) {
    Group& g = group_list[group_index(p.row)];
    if (!placed[p.row]) {
      placed[p.row] = true;
      local[p.row] = g.rows.size();
      g.rows.push_back(p.row);
    }
    if (!placed[rows + p.col]) {
      placed[rows + p.col] = true;
      local[rows + p.col] = g.cols.size();
      g.cols.push_back(p.col);
    }
    g.pairs.push_back({local[p.row], local[rows + p.col], p.weight});
  }

  // A row without a usable pair belongs to no group and keeps kUnassigned.
  std::vector<std::size_t> result(rows, kUnassigned);
  for (const Group& g : group_list) {
    // Copied because solve() returns a reference into a temporary that is gone after this
    // statement.
    const std::vector<std::size_t> matched =
        GroupSolver(g.rows.size(), g.cols.size(), g.pairs).solve();
    for (std::size_t r = 0; r < matched.size(); ++r)
      if (matched[r] != std::numeric_limits<std::size_t>::max())
        result[g.rows[r]] = g.cols[matched[r]];
  }
  return result;
}

}  // namespace assignment
