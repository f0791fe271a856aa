#include "joint_association.h"

#include <assignment/assignment.h>
#include <assignment/disjoint_sets.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace {

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

struct Spair {
  std::size_t row;
  std::size_t col;
  double cost;
};

// Nearest pair first, each row and column used once; ties in the order listed.
std::vector<std::size_t> assign_greedily(std::size_t rows, std::size_t cols,
                                         std::vector<Spair>& pairs) {
  std::stable_sort(pairs.begin(), pairs.end(),
                   [](const Spair& a, const Spair& b) { return a.cost < b.cost; });
  std::vector<std::size_t> assigned(rows, assignment::kUnassigned);
  std::vector<bool> taken(cols, false);
  for (const Spair& p : pairs) {
    if (assigned[p.row] != assignment::kUnassigned || taken[p.col]) continue;
    assigned[p.row] = p.col;
    taken[p.col] = true;
  }
  return assigned;
}

}  // namespace

std::vector<int> assign_jointly(const std::vector<std::vector<int>>& candidates,
                                const std::vector<std::vector<double>>& distances) {
  const std::size_t detections = std::min(candidates.size(), distances.size());
  std::vector<int> chosen(candidates.size(), kNoTrack);
  const auto usable = [&](std::size_t i, std::size_t k) {
    return k < distances[i].size() && std::isfinite(distances[i][k]);
  };

  // Tracks as columns, in increasing id.
  std::vector<int> id_of_column;
  for (std::size_t i = 0; i < detections; ++i) {
    for (std::size_t k = 0; k < candidates[i].size(); ++k)
      if (usable(i, k)) id_of_column.push_back(candidates[i][k]);
  }
  std::sort(id_of_column.begin(), id_of_column.end());
  id_of_column.erase(std::unique(id_of_column.begin(), id_of_column.end()), id_of_column.end());
  const auto column_of = [&](int id) {
    return static_cast<std::size_t>(std::lower_bound(id_of_column.begin(), id_of_column.end(), id) -
                                    id_of_column.begin());
  };

  // Pairs compete only within a group joined by gates, so each group is solved on its own
  // and a crowd costs little more than its densest cluster. Node d is detection d, node
  // detections + c is track column c.
  assignment::DisjointSets groups(detections + id_of_column.size());
  for (std::size_t i = 0; i < detections; ++i) {
    for (std::size_t k = 0; k < candidates[i].size(); ++k)
      if (usable(i, k)) groups.join(i, detections + column_of(candidates[i][k]));
  }

  // Each group's rows and columns, groups in order of their first detection.
  std::vector<std::size_t> group_of_root(detections + id_of_column.size(), kNone);
  std::vector<std::vector<std::size_t>> rows_of_group;
  std::vector<std::vector<std::size_t>> columns_of_group;
  for (std::size_t i = 0; i < detections; ++i) {
    bool gated = false;
    for (std::size_t k = 0; k < candidates[i].size() && !gated; ++k) gated = usable(i, k);
    if (!gated) continue;
    std::size_t& g = group_of_root[groups.find(i)];
    if (g == kNone) {
      g = rows_of_group.size();
      rows_of_group.emplace_back();
      columns_of_group.emplace_back();
    }
    rows_of_group[g].push_back(i);
  }
  for (std::size_t c = 0; c < id_of_column.size(); ++c)
    columns_of_group[group_of_root[groups.find(detections + c)]].push_back(c);

  std::vector<std::size_t> local_column(id_of_column.size(), kNone);
  std::vector<Spair> pairs;
  for (std::size_t g = 0; g < rows_of_group.size(); ++g) {
    const std::vector<std::size_t>& rows = rows_of_group[g];
    const std::vector<std::size_t>& cols = columns_of_group[g];
    // A lone pair needs no solver.
    if (rows.size() == 1 && cols.size() == 1) {
      chosen[rows.front()] = id_of_column[cols.front()];
      continue;
    }
    for (std::size_t c = 0; c < cols.size(); ++c) local_column[cols[c]] = c;
    const bool exact = rows.size() <= kMaxExactGroup && cols.size() <= kMaxExactGroup;
    assignment::CostMatrix cost(exact ? rows.size() : 0, exact ? cols.size() : 0);
    pairs.clear();
    for (std::size_t r = 0; r < rows.size(); ++r) {
      const std::size_t i = rows[r];
      for (std::size_t k = 0; k < candidates[i].size(); ++k) {
        if (!usable(i, k)) continue;
        const std::size_t c = local_column[column_of(candidates[i][k])];
        // Within the solver's range; only a gate beyond it could give more.
        const double distance =
            std::clamp(distances[i][k], -assignment::kMaxAbsCost, assignment::kMaxAbsCost);
        if (!exact) {
          pairs.push_back(Spair{r, c, distance});
          continue;
        }
        double& entry = cost(r, c);
        // A track listed twice for one detection keeps its nearer distance.
        entry = std::isfinite(entry) ? std::min(entry, distance) : distance;
      }
    }
    const std::vector<std::size_t> assigned =
        exact ? assignment::solve_assignment(cost)
              : assign_greedily(rows.size(), cols.size(), pairs);
    for (std::size_t r = 0; r < rows.size(); ++r) {
      if (assigned[r] != assignment::kUnassigned) chosen[rows[r]] = id_of_column[cols[assigned[r]]];
    }
  }
  return chosen;
}
