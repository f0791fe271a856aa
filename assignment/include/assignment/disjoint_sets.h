#pragma once
// Disjoint sets over 0..n-1 (union-find with path halving). A matching problem splits into
// the groups its allowed pairs join, and each group is solved on its own, so a search never
// walks the whole problem.

#include <cstddef>
#include <numeric>
#include <vector>

namespace assignment {

class DisjointSets {
 public:
  explicit DisjointSets(std::size_t n) : parent_(n) {
    std::iota(parent_.begin(), parent_.end(), 0);
  }
  // The representative of x's set.
  std::size_t find(std::size_t x) {
    while (parent_[x] != x) x = parent_[x] = parent_[parent_[x]];
    return x;
  }
  void join(std::size_t a, std::size_t b) { parent_[find(a)] = find(b); }

 private:
  std::vector<std::size_t> parent_;
};

}  // namespace assignment
