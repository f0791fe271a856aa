#include "joint_association.h"

#include <assignment/assignment.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>
#include <unordered_map>

namespace {

// Union-find over detections and tracks: pairs only compete within a group joined by
// gates, so each group is solved on its own and a crowd costs little more than its
// densest cluster.
class Groups {
 public:
  explicit Groups(std::size_t n) : parent_(n) { std::iota(parent_.begin(), parent_.end(), 0); }
  std::size_t root(std::size_t i) {
    while (parent_[i] != i) i = parent_[i] = parent_[parent_[i]];
    return i;
  }
  void join(std::size_t a, std::size_t b) { parent_[root(a)] = root(b); }

 private:
  std::vector<std::size_t> parent_;
};

}  // namespace

std::vector<int> assign_jointly(const std::vector<std::vector<int>>& candidates,
                                const std::vector<std::vector<double>>& distances) {
  const std::size_t detections = std::min(candidates.size(), distances.size());
  std::vector<int> chosen(candidates.size(), kNoTrack);

  // Tracks as columns, numbered in order of first appearance.
  std::unordered_map<int, std::size_t> column_of;
  std::vector<int> id_of_column;
  const auto usable = [&](std::size_t i, std::size_t k) {
    return k < distances[i].size() && std::isfinite(distances[i][k]);
  };
  for (std::size_t i = 0; i < detections; ++i) {
    for (std::size_t k = 0; k < candidates[i].size(); ++k) {
      if (!usable(i, k)) continue;
      if (column_of.emplace(candidates[i][k], id_of_column.size()).second)
        id_of_column.push_back(candidates[i][k]);
    }
  }

  // Node d is detection d, node detections + c is track column c.
  Groups groups(detections + id_of_column.size());
  for (std::size_t i = 0; i < detections; ++i) {
    for (std::size_t k = 0; k < candidates[i].size(); ++k) {
      if (usable(i, k)) groups.join(i, detections + column_of.at(candidates[i][k]));
    }
  }

  std::unordered_map<std::size_t, std::vector<std::size_t>> rows_of_group;
  std::unordered_map<std::size_t, std::vector<std::size_t>> columns_of_group;
  std::vector<std::size_t> group_order;  // first appearance, so the result is reproducible
  for (std::size_t i = 0; i < detections; ++i) {
    if (candidates[i].empty()) continue;
    const std::size_t g = groups.root(i);
    if (rows_of_group.find(g) == rows_of_group.end()) group_order.push_back(g);
    rows_of_group[g].push_back(i);
  }
  for (std::size_t c = 0; c < id_of_column.size(); ++c)
    columns_of_group[groups.root(detections + c)].push_back(c);

  for (const std::size_t g : group_order) {
    const std::vector<std::size_t>& rows = rows_of_group[g];
    const std::vector<std::size_t>& cols = columns_of_group[g];
    if (cols.empty()) continue;
    // A lone pair needs no solver.
    if (rows.size() == 1 && cols.size() == 1) {
      chosen[rows.front()] = id_of_column[cols.front()];
      continue;
    }
    std::unordered_map<std::size_t, std::size_t> local_column;
    for (std::size_t c = 0; c < cols.size(); ++c) local_column[cols[c]] = c;
    assignment::CostMatrix cost(rows.size(), cols.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
      const std::size_t i = rows[r];
      for (std::size_t k = 0; k < candidates[i].size(); ++k) {
        if (!usable(i, k)) continue;
        double& entry = cost(r, local_column.at(column_of.at(candidates[i][k])));
        // Within the solver's range; only a gate beyond it could give more.
        const double distance =
            std::clamp(distances[i][k], -assignment::kMaxAbsCost, assignment::kMaxAbsCost);
        // A track listed twice for one detection keeps its nearer distance.
        entry = std::isfinite(entry) ? std::min(entry, distance) : distance;
      }
    }
    const std::vector<std::size_t> assigned = assignment::solve_assignment(cost);
    for (std::size_t r = 0; r < rows.size(); ++r) {
      if (assigned[r] != assignment::kUnassigned) chosen[rows[r]] = id_of_column[cols[assigned[r]]];
    }
  }
  return chosen;
}
